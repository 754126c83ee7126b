#!/usr/bin/env python3
"""Benchmarks of the built copy binary against the Linux tools a user would
pick instead, run on demand (never as tests).

  python3 bench/run.py [--binary build/default/copy] [--rounds 5] [--quick]
                       [--only small,big,...]

Each target is measured as a ratio, copy's median time over the peer's, in one
interleaved run (copy, peer, copy, peer, ...) on a warm page cache, so that a
machine busy with other work slows both alike. One line per target gives the
ratio, the bound and whether it holds. --quick uses smaller sizes.
"""

import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
results = []


def spawn(argv, cwd, shell=False, stderr=None):
    """Runs a command with its output thrown away; returns its seconds."""
    start = time.perf_counter()
    code = subprocess.run(argv, cwd=cwd, shell=shell, stdout=subprocess.DEVNULL,
                          stderr=stderr).returncode
    elapsed = time.perf_counter() - start
    if code != 0:
        raise SystemExit("%s exited %d" % (argv if shell else " ".join(argv), code))
    return elapsed


def peak_kib(argv, cwd):
    """The peak resident size of one run. Anything this interpreter starts
    carries its memory into the child's peak, so GNU time, itself small,
    starts the program and reports the peak (its own small image included)."""
    report_file = os.path.join(cwd, ".peak")
    spawn(["/usr/bin/time", "-f", "%M", "-o", report_file, *argv], cwd)
    with open(report_file) as f:
        kib = int(f.read().split()[-1])
    os.unlink(report_file)
    return kib


def interleaved(rounds, mine, peer, reset=None, runs=None):
    """Median seconds of two zero-argument runners measured in turn, the
    one that goes first changing every round: a big file's run is slower
    first in a round, as the disk still takes in what the round before
    wrote, and a fixed order would charge that to one side alone. `runs`,
    when given, receives each side's list of seconds."""
    a, b = [], []
    for i in range(rounds):
        order = ((mine, a), (peer, b)) if i % 2 == 0 else ((peer, b), (mine, a))
        for runner, times in order:
            if reset:
                reset()
            times.append(runner())
    if runs is not None:
        runs.extend((a, b))
    return statistics.median(a), statistics.median(b)


def spread(runs):
    """The range of each side's runs, for a reader to judge the noise."""
    return "(copy %.2f-%.2f s, peer %.2f-%.2f s)" % (min(runs[0]), max(runs[0]), min(runs[1]),
                                                      max(runs[1]))


def report(name, ratio, bound, detail="", digits=2):
    holds = ratio <= bound
    results.append(holds)
    print("%-44s %6.*f  <= %-5.*f %-4s %s" %
          (name, digits, ratio, digits, bound, "ok" if holds else "FAIL", detail))
    sys.stdout.flush()


def write_file(path, size, byte=None):
    chunk = os.urandom(MIB) if byte is None else bytes([byte]) * MIB
    if byte is None:
        # Random bytes hold 0x1A; ASCII-mode runs want a file without one.
        chunk = chunk.replace(b"\x1a", b"\x1b")
    with open(path, "wb") as f:
        left = size
        while left > 0:
            f.write(chunk[: min(left, MIB)])
            left -= MIB


def rel(path):
    """The program reads a '-' inside a name as a switch: names go relative."""
    return os.path.basename(path)


def expect_files(path, count):
    found = len(os.listdir(path))
    if found != count:
        raise SystemExit("%s holds %d files, not %d" % (path, found, count))


def expect_size(path, size):
    if os.path.getsize(path) != size:
        raise SystemExit("%s holds %d bytes, not %d" % (path, os.path.getsize(path), size))


def relative_names(directory, work):
    """The files of a directory as the commands, run in the work directory,
    name them, the same wherever --dir puts the work."""
    return sorted(os.path.join(os.path.relpath(directory, work), n) for n in os.listdir(directory))


def remove_and_settle(path, pause=0.0):
    """Removes a big output and lets the page cache write out what is dirty,
    so that no run pays for the write-back of the one before. An output
    larger than the kernel lets stay dirty also leaves its write-back's pace
    behind for a moment: a run started at once is throttled less, and runs
    alternate fast and slow in step with the rounds. `pause` lets that pass,
    so every run starts from the same state."""
    if os.path.exists(path):
        os.unlink(path)
    os.sync()
    if pause:
        time.sleep(pause)


def fresh_dir(path):
    shutil.rmtree(path, True)
    os.makedirs(path)


def make_small_dir(work, count):
    """N files of 4 KiB with mixed-case names; their names as cp -p takes them."""
    src = os.path.join(work, "small%d" % count)
    os.makedirs(src)
    body = b"x" * 4096
    for i in range(count):
        name = ("File%05d.Txt" if i % 2 else "file%05d.txt") % i
        with open(os.path.join(src, name), "wb") as f:
            f.write(body)
    return src, relative_names(src, work)


def small_files(binary, work, sets, rounds):
    """Each set's files by wildcard against cp -p, all sizes measured in one
    interleaved run so that the machine's drift between them does not pass
    for growth: {count: (copy's median, cp's median)}."""
    dst = os.path.join(work, "out")
    times = {count: ([], []) for count in sets}
    for i in range(rounds):
        for count, (src, names) in sets.items():
            runs = [(0, [binary, rel(src) + "/*.*", rel(dst)]), (1, ["cp", "-p", *names, rel(dst)])]
            # Who goes first changes every round, as in interleaved().
            for side, command in runs if i % 2 == 0 else runs[::-1]:
                fresh_dir(dst)
                times[count][side].append(spawn(command, work))
                expect_files(dst, count)
    shutil.rmtree(dst, True)
    return {count: (statistics.median(a), statistics.median(b)) for count, (a, b) in times.items()}


def calls_by_name(argv, cwd):
    """The system calls of one run, {name: count}, as strace -c counts them."""
    report_file = os.path.join(cwd, ".calls")
    spawn(["strace", "-c", "-o", report_file, *argv], cwd)
    calls = {}
    with open(report_file) as f:
        for line in f:
            # % time, seconds, usecs/call, calls, errors (blank when none), name
            fields = line.split()
            if len(fields) >= 5 and fields[0][0].isdigit() and fields[-1] != "total":
                calls[fields[-1]] = int(fields[3])
    os.unlink(report_file)
    return calls


def user_instructions(argv, cwd):
    """The instructions one run executes in user space, {"all": count}, as
    callgrind counts them (the dynamic loader's and the libraries' too)."""
    out_file = os.path.join(cwd, ".callgrind")
    spawn(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out_file, *argv], cwd,
          stderr=subprocess.DEVNULL)
    with open(out_file) as f:
        total = next(int(line.split()[1]) for line in f if line.startswith(("summary:", "totals:")))
    os.unlink(out_file)
    return {"all": total}


def bench_counts(binary, work, sets, n):
    """Calls and user instructions a file, copy's and cp -p's, beside the
    times: they move with the code alone, where the times move with the
    machine too."""
    dst = os.path.join(work, "out")
    commands = {
        "copy": lambda count: [binary, rel(sets[count][0]) + "/*.*", rel(dst)],
        "cp -p": lambda count: ["cp", "-p", *sets[count][1], rel(dst)],
    }

    def per_file(measure, side):
        """What one more file costs a side: `measure` of its run over n
        files less that over one, which holds the start-up and the fixed
        costs of a command, shared out over the files between them."""
        counted = []
        for count in (1, n):
            fresh_dir(dst)
            counted.append(measure(commands[side](count), work))
            expect_files(dst, count)
        few, many = counted
        return {key: (many.get(key, 0) - few.get(key, 0)) / (n - 1) for key in set(few) | set(many)}

    if shutil.which("strace"):
        calls = {side: per_file(calls_by_name, side) for side in commands}
        report("small: calls a file (strace -c)", sum(calls["copy"].values()), 13,
               "(cp -p %.1f)" % sum(calls["cp -p"].values()), digits=1)
        for side, by_name in calls.items():
            shown = sorted(((count, name) for name, count in by_name.items() if count >= 0.05),
                           reverse=True)
            print("    %-6s %s" % (side + ":", ", ".join("%s %.1f" % (name, c) for c, name in shown)))
    else:
        print("small: calls a file not measured: strace is not installed")
    if shutil.which("valgrind"):
        mine, peer = (per_file(user_instructions, side)["all"] for side in commands)
        report("small: user instructions a file (callgrind)", mine, 9000, "(cp -p %.0f)" % peer,
               digits=0)
    else:
        print("small: user instructions a file not measured: valgrind is not installed")
    shutil.rmtree(dst, True)


def small_dirs(binary, work, dirs, each, rounds):
    """`dirs` directories of `each` files, one command per directory."""
    tree = os.path.join(work, "tree")
    body = b"y" * 4096
    lists = []
    for d in range(dirs):
        src = os.path.join(tree, "d%d" % d)
        os.makedirs(src)
        for i in range(each):
            with open(os.path.join(src, "Name%05d.Dat" % i), "wb") as f:
                f.write(body)
        lists.append(relative_names(src, work))
    out = os.path.join(work, "outs")

    def reset():
        shutil.rmtree(out, True)
        for d in range(dirs):
            os.makedirs(os.path.join(out, "o%d" % d))

    def mine():
        return sum(
            spawn([binary, "tree/d%d/*.*" % d, "outs/o%d" % d], work)
            for d in range(dirs))

    def peer():
        return sum(spawn(["cp", "-p", *lists[d], "outs/o%d" % d], work) for d in range(dirs))

    result = interleaved(rounds, mine, peer, reset)
    expect_files(os.path.join(out, "o0"), each)
    shutil.rmtree(tree, True)
    shutil.rmtree(out, True)
    return result


def bench_small(binary, work, args):
    n = args.files
    # Each doubling of the directory, up to four times the count, may cost
    # copy no more than it costs cp -p, and a tenth of the time once over: a
    # part that grows faster than the files shows here long before it shows
    # in the ratio.
    counts = (n // 2, n, 2 * n, 4 * n)
    sets = {count: make_small_dir(work, count) for count in (1,) + counts}
    timed = small_files(binary, work, {count: sets[count] for count in counts}, args.rounds)
    mine, peer = timed[n]
    # The program must be ahead of cp -p, with its sharing locks kept.
    report("small: %d x 4 KiB vs cp -p" % n, mine / peer, 1.0,
           "(%.0f us/file vs %.0f)" % (mine / n * 1e6, peer / n * 1e6))
    for smaller, larger in zip(counts, counts[1:]):
        growth = timed[larger][0] / timed[smaller][0]
        peer_growth = timed[larger][1] / timed[smaller][1]
        report("small: growth %d -> %d files" % (smaller, larger), growth, peer_growth + 0.1,
               "(cp -p %.2f)" % peer_growth)
    bench_counts(binary, work, sets, n)
    for src, _ in sets.values():
        shutil.rmtree(src, True)
    d_mine, d_peer = small_dirs(binary, work, 10, n // 10, args.rounds)
    report("small: 10 dirs x %d vs cp -p" % (n // 10), d_mine / d_peer, 1.0)


def bench_big(binary, work, args):
    # A 4 GiB output comes near the most the kernel lets stay dirty on a
    # machine of some 20 GiB: while other work takes memory the limit falls
    # under it, and a run waits on the disk for its last part, three times
    # as long. The spread shown beside the ratio tells such a run.
    sizes = [args.big_mib]
    if args.huge_mib:
        sizes.append(args.huge_mib)
    for mib in sizes:
        src = os.path.join(work, "big")
        write_file(src, mib * MIB)
        out = os.path.join(work, "big.out")
        runs = []
        mine, peer = interleaved(
            args.rounds,
            lambda: spawn([binary, "-b", rel(src), rel(out)], work),
            lambda: spawn(["cp", src, out], work),
            reset=lambda: remove_and_settle(out, 4.0 if mib > args.big_mib else 0.0),
            runs=runs,
        )
        expect_size(out, mib * MIB)
        report("big: %d MiB binary vs cp" % mib, mine / peer, 1.05, spread(runs))
        os.unlink(src)
        os.path.exists(out) and os.unlink(out)

    parts = [os.path.join(work, p) for p in "abc"]
    for p in parts:
        write_file(p, args.part_mib * MIB)
    out = os.path.join(work, "joined")
    runs = []
    mine, peer = interleaved(
        args.rounds,
        lambda: spawn([binary, "-b", "a+b+c", rel(out)], work),
        lambda: spawn("cat a b c > %s" % out, work, shell=True),
        reset=lambda: remove_and_settle(out),
        runs=runs,
    )
    expect_size(out, 3 * args.part_mib * MIB)
    report("big: a+b+c (3 x %d MiB) vs cat" % args.part_mib, mine / peer, 1.05, spread(runs))
    for p in parts + [out]:
        os.unlink(p)


def bench_ascii(binary, work, args):
    src = os.path.join(work, "text")
    write_file(src, args.big_mib * MIB)
    out = os.path.join(work, "text.out")

    def copy_checked(switch, size):
        """A run in one mode, its output checked at once: which mode ran
        last changes with the count of rounds."""
        def run():
            seconds = spawn([binary, switch, rel(src), rel(out)], work)
            expect_size(out, size)
            return seconds
        return run

    # The ASCII copy ends the text it writes with a 0x1A.
    mine, peer = interleaved(
        args.rounds,
        copy_checked("-a", args.big_mib * MIB + 1),
        copy_checked("-b", args.big_mib * MIB),
        reset=lambda: remove_and_settle(out),
    )
    report("ascii: %d MiB -a vs -b" % args.big_mib, mine / peer, 1.1)
    os.unlink(src)
    os.path.exists(out) and os.unlink(out)


def drop_from_cache(path):
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def bench_verify(binary, work, args):
    src = os.path.join(work, "v")
    write_file(src, args.verify_mib * MIB)
    out = os.path.join(work, "v.out")

    def peer():
        t = spawn(["cp", src, out], work)
        t += spawn(["sync"], work)
        start = time.perf_counter()
        drop_from_cache(out)
        t += time.perf_counter() - start
        return t + spawn(["cmp", src, out], work)

    mine, peer_time = interleaved(
        args.rounds,
        lambda: spawn([binary, "-b", "-v", rel(src), rel(out)], work),
        peer,
        reset=lambda: remove_and_settle(out),
    )
    expect_size(out, args.verify_mib * MIB)
    report("verify: %d MiB -b -v vs cp+sync+cmp" % args.verify_mib, mine / peer_time, 1.3)
    os.unlink(src)
    os.path.exists(out) and os.unlink(out)


def bench_startup(binary, work, args):
    src = os.path.join(work, "tiny")
    with open(src, "wb") as f:
        f.write(b"tiny\n")
    out = os.path.join(work, "tiny.out")
    runs = args.startup_runs

    def many(argv):
        return lambda: sum(spawn(argv, work) for _ in range(runs))

    mine, peer = interleaved(args.rounds, many([binary, rel(src), rel(out)]), many(["cp", src, out]))
    report("start-up: copy a b x%d vs cp" % runs, mine / peer, 1.0,
           "(%.2f ms vs %.2f)" % (mine / runs * 1e3, peer / runs * 1e3))


def bench_memory(binary, work, args):
    n = args.memory_files
    src = os.path.join(work, "many")
    os.makedirs(src)
    for i in range(n):
        with open(os.path.join(src, "M%05d.bin" % i), "wb") as f:
            f.write(b"m" * 64)
    dst = os.path.join(work, "many.out")
    fresh_dir(dst)
    mine = peak_kib([binary, rel(src) + "/*.*", rel(dst)], work)
    fresh_dir(dst)
    peer = peak_kib(["cp", "-p", *relative_names(src, work), rel(dst)], work)
    report("memory: peak KiB at %d files vs cp -p" % n, mine / peer, 1.0, "(%d KiB vs %d)" % (mine, peer))
    report("memory: peak at %d files under 4 MiB" % n, mine / 4096, 1.0, "(%d KiB)" % mine)
    half = n // 2
    for i in range(half, n):
        os.unlink(os.path.join(src, "M%05d.bin" % i))
    fresh_dir(dst)
    mine_half = peak_kib([binary, rel(src) + "/*.*", rel(dst)], work)
    # What the listings of the directories take is allowed (a name and a few
    # words each, for the source and for the destination: about 60 bytes a
    # file); nothing else may grow with the count.
    per_file = (mine - mine_half) * 1024 / (n - half)
    report("memory: bytes a file beyond %d files" % half, per_file, 128, digits=0)
    shutil.rmtree(src, True)
    shutil.rmtree(dst, True)
    # Whatever the size, in the kernel's pass and through the read-ahead
    # buffer alike.
    big = os.path.join(work, "mbig")
    write_file(big, args.big_mib * MIB)
    for switches in (["-b"], ["-a"], ["-b", "-v"]):
        mine_big = peak_kib([binary, *switches, rel(big), rel(big) + ".out"], work)
        report("memory: peak at %d MiB %s under 4 MiB" % (args.big_mib, " ".join(switches)),
               mine_big / 4096, 1.0, "(%d KiB)" % mine_big)
        remove_and_settle(big + ".out")
    os.unlink(big)


BENCHES = {
    "small": bench_small,
    "big": bench_big,
    "ascii": bench_ascii,
    "verify": bench_verify,
    "startup": bench_startup,
    "memory": bench_memory,
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", default=os.path.join(here, "..", "build", "default", "copy"))
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--quick", action="store_true", help="smaller sizes, for a first look")
    parser.add_argument("--only", default=",".join(BENCHES), help="comma-separated: " + ",".join(BENCHES))
    parser.add_argument("--dir", default=None, help="where to make the files (an ext4 directory)")
    args = parser.parse_args()
    quick = args.quick
    args.files = 4000 if quick else 20000
    args.big_mib = 256 if quick else 1024
    args.huge_mib = 0 if quick else 4096
    args.part_mib = 100 if quick else 300
    args.verify_mib = 128 if quick else 1024
    args.startup_runs = 50 if quick else 200
    args.memory_files = 8000 if quick else 40000
    # cp -p takes 80,000 names in one argument list, which the kernel allows
    # as large as a quarter of the stack's limit: every command run gets a
    # limit that lets the list in.
    soft, hard = resource.getrlimit(resource.RLIMIT_STACK)
    wanted = 64 * MIB if hard == resource.RLIM_INFINITY else min(64 * MIB, hard)
    if soft != resource.RLIM_INFINITY and soft < wanted:
        resource.setrlimit(resource.RLIMIT_STACK, (wanted, hard))
    binary = os.path.abspath(args.binary)
    if not os.access(binary, os.X_OK):
        raise SystemExit("no binary at %s: build the default preset first" % binary)
    print("%-44s %6s  %-8s %s" % ("target", "ratio", "bound", "holds"))
    for name in args.only.split(","):
        work = tempfile.mkdtemp(prefix="copybench_", dir=args.dir)
        try:
            BENCHES[name](binary, work, args)
        finally:
            shutil.rmtree(work, True)
    print("%d of %d targets hold" % (sum(results), len(results)))
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main())
