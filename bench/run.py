#!/usr/bin/env python3
"""Benchmarks of the built copy binary, run on demand (never as tests).

  python3 bench/run.py [--binary build/default/copy] [--files 20000] [--megabytes 256]

many_files: a wildcard copy of N small files with mixed-case names into a
directory; its time must grow linearly with N (it is printed for N/4, N/2 and
N so that a quadratic scan shows at a glance).
big_file: one large file copied in binary mode, in megabytes per second.
"""

import argparse
import os
import shutil
import subprocess
import tempfile
import time


def run(binary, args, cwd):
    start = time.perf_counter()
    proc = subprocess.run([binary, *args], cwd=cwd, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if proc.returncode != 0:
        raise SystemExit("copy %s exited %d" % (" ".join(args), proc.returncode))
    return elapsed


def many_files(binary, count):
    work = tempfile.mkdtemp(prefix="copy-bench-")
    try:
        src = os.path.join(work, "src")
        os.makedirs(src)
        os.makedirs(os.path.join(work, "dst"))
        for i in range(count):
            name = ("File%05d.Txt" if i % 2 else "file%05d.txt") % i
            with open(os.path.join(src, name), "wb") as f:
                f.write(b"x" * 64)
        return run(binary, ["src/*.*", "dst"], work)
    finally:
        shutil.rmtree(work, True)


def big_file(binary, megabytes):
    work = tempfile.mkdtemp(prefix="copy-bench-")
    try:
        with open(os.path.join(work, "big"), "wb") as f:
            chunk = os.urandom(1 << 20)
            for _ in range(megabytes):
                f.write(chunk)
        elapsed = run(binary, ["-b", "big", "big.out"], work)
        return megabytes / elapsed
    finally:
        shutil.rmtree(work, True)


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "default", "copy"))
    parser.add_argument("--files", type=int, default=20000)
    parser.add_argument("--megabytes", type=int, default=256)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    for n in (args.files // 4, args.files // 2, args.files):
        seconds = many_files(binary, n)
        print("many_files %6d files: %7.2f s  (%6.1f us per file)" % (n, seconds, seconds / n * 1e6))
    print("big_file %d MB: %.0f MB/s" % (args.megabytes, big_file(binary, args.megabytes)))


if __name__ == "__main__":
    main()
