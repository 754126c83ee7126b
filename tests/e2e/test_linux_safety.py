"""What the Linux host must never do to a user's files: widen who may read
them, let two running copies mix their bytes in one file, fall back to the
root when the working directory is gone, die of a file-size limit, ignore
the break key, or stop a walk without a word."""

import os
import shutil
import signal
import socket
import subprocess
import time

from harness import BINARY, FAILED, CopyTestCase, Result, counted

DISK_FULL = b"\r\r\nDisk full\r\r\n"
CONFLICT = b"File Sharing Conflict\r\n"
COPY = os.path.abspath(BINARY)


class LinuxSafety(CopyTestCase):

    def run_as(self, *args, shell=None, enter=None, stdin=b"", env=None, pass_fds=()):
        """Runs copy with these arguments and no VELTRIX_ settings but `env`:
        through the shell line `shell`, which starts it as "$0" "$@", or
        with `enter` run in the child first (it picks the directory)."""
        argv = [COPY, *args] if shell is None else ["sh", "-c", shell, COPY, *args]
        proc = subprocess.run(argv, cwd=None if enter else self.dir, input=stdin,
                              stdout=subprocess.PIPE, preexec_fn=enter, pass_fds=pass_fds,
                              env={"PATH": os.environ["PATH"], **(env or {})}, timeout=30)
        return Result(proc.stdout, proc.returncode)

    def test_file_size_limit_is_a_full_disk(self):
        big = b"0123456789abcdef" * 8000
        self.write("big", big)
        self.write("log", "HEAD\n")
        # 100 blocks of 512 bytes: the limit falls inside the first chunk.
        limited = 'ulimit -f 100 && exec "$0" "$@"'
        for args, output, kept in ((["-b", "big", "keep"], DISK_FULL + counted(0), None),
                                   (["-b", "log+big"], b"LOG\r\r\nBIG\r\r\n" + DISK_FULL
                                    + counted(0), b"HEAD\n")):
            with self.subTest(args=args):
                self.assertOutput(self.run_as(*args, shell=limited), output, FAILED)
                if kept is None:
                    self.assertFalse(os.path.exists(self.path("keep")))
                else:
                    self.assertTrue(self.read("log").startswith(kept))
        self.assertEqual(self.read("big"), big)

    def test_blanks_around_settings_count_for_nothing(self):
        self.write("a", "data\r\n")
        os.mkdir(self.path("dd"))
        env = {"VELTRIX_DRIVES": " d=%s " % self.path("dd"),
               "VELTRIX_PRN": " %s\t" % self.path("printer"),
               "VELTRIX_SWITCHAR": " / "}
        self.assertOutput(self.run_copy("a", "d:\\b", env=env), counted(1))
        self.assertOutput(self.run_copy("a", "prn", env=env), counted(1))
        self.assertEqual((self.read("dd/b"), self.read("printer")), (b"data\r\n", b"data\r\n"))

    def test_one_break_ends_a_copy_held_by_the_printer(self):
        self.write("big", b"0123456789abcdef\n" * 12000)
        with self.copy_stalled_on_printer("big") as stalled:
            stalled.process.send_signal(signal.SIGINT)
            stalled.process.wait(timeout=10)
        self.assertOutput(stalled.result, b"", -signal.SIGINT)

    def test_a_lost_working_directory_is_never_the_root(self):
        # C: is a directory of the test's own, so a fall back to its root
        # shows as a file there.
        self.write("root/src", "data")
        env = {"VELTRIX_DRIVES": "c=" + self.path("root")}
        # Deeper than a path can say, made one level at a time.
        deep_fd = os.open(self.path("root"), os.O_RDONLY)
        for _ in range(24):
            os.mkdir("d" * 200, dir_fd=deep_fd)
            inner = os.open("d" * 200, os.O_RDONLY, dir_fd=deep_fd)
            os.close(deep_fd)
            deep_fd = inner
        self.addCleanup(os.close, deep_fd)

        def removed():
            os.mkdir(self.path("root/gone"))
            os.chdir(self.path("root/gone"))
            os.rmdir(self.path("root/gone"))

        invalid = b"Invalid directory\r\n" + counted(0)
        for where, enter in (("removed", removed), ("too deep", lambda: os.fchdir(deep_fd))):
            def run(*args):
                return self.run_as(*args, enter=enter, env=env, pass_fds=(deep_fd,))

            with self.subTest(where=where):
                self.assertOutput(run("/src", "out"), invalid, FAILED)
                # A source that cannot be looked at is searched as a directory.
                self.assertOutput(run("src", "/out"), b"SRC/*.*\r\r\n" + invalid, FAILED)
                self.assertEqual(sorted(os.listdir(self.path("root"))), ["d" * 200, "src"])
                # Absolute names keep working.
                self.assertOutput(run("/src", "/kept"), counted(1))
                self.assertEqual(self.read("root/kept"), b"data")
                os.unlink(self.path("root/kept"))

    def test_two_writers_never_mix_in_one_file(self):
        self.write("small", "small")
        writer = subprocess.Popen([COPY, "con", "x"], cwd=self.dir,
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                  env={"PATH": os.environ["PATH"]})
        writer.stdin.write(b"first line\n")
        writer.stdin.flush()
        deadline = time.time() + 20
        while not os.path.exists(self.path("x")) or os.path.getsize(self.path("x")) == 0:
            self.assertLess(time.time(), deadline, "the first copy never wrote x")
            time.sleep(0.05)
        # The second copy is refused before it cuts the file.
        self.assertOutput(self.run_copy("-b", "small", "x"), CONFLICT + counted(0), FAILED)
        self.assertEqual(self.read("x"), b"first line\n")
        out, _ = writer.communicate(b"second line\n", timeout=30)
        self.assertOutput(Result(out, writer.returncode), counted(1))
        self.assertEqual(self.read("x"), b"first line\nsecond line\n\x1a")

    def test_eight_copies_onto_one_name(self):
        sources = {}
        for n in range(8):
            sources["p%d" % n] = (b"%d" % n) * (300000 + 7919 * n)
            self.write("p%d" % n, sources["p%d" % n])
        for round in range(3):
            with self.subTest(round=round):
                runs = {name: subprocess.Popen([COPY, "-b", name, "out"],
                                               cwd=self.dir, stdout=subprocess.PIPE,
                                               env={"PATH": os.environ["PATH"]})
                        for name in sources}
                took = []
                for name, proc in runs.items():
                    out, _ = proc.communicate(timeout=60)
                    self.assertIn(out, (counted(1), CONFLICT + counted(0)))
                    if out == counted(1):
                        took.append(name)
                if took:
                    out = self.read("out")
                    self.assertTrue(any(out == sources[name] for name in took),
                                    "out (%d bytes, %r...%r) is none of %s"
                                    % (len(out), out[:8], out[-8:], took))
                if os.path.exists(self.path("out")):
                    os.unlink(self.path("out"))

    def test_permissions_never_widen(self):
        def mode(name):
            return os.stat(self.path(name)).st_mode & 0o7777


        cases = [
            # source mode, umask, command, destination mode
            (0o600, 0o022, ["-b", "src", "dst"], 0o600),   # private stays private
            (0o755, 0o022, ["-b", "src", "dst"], 0o755),   # execute bits carried
            (0o666, 0o027, ["-b", "src", "dst"], 0o640),   # less the umask
            (0o4755, 0o022, ["-b", "src", "dst"], 0o755),  # set-id bits are not
            (0o444, 0o022, ["-b", "src", "dst"], 0o444),   # read-only
            # A file from con is a new file of its own; a joined file is no
            # wider than its narrowest source.
            (0o600, 0o022, ["-b", "src+other", "dst"], 0o600),
            (0o640, 0o022, ["-b", "src+other", "dst"], 0o640),
            (0o600, 0o002, ["con", "dst"], 0o664),
        ]
        if os.geteuid() == 0:
            cases.append((0o000, 0o022, ["-b", "src", "dst"], 0o000))
        self.write("other", "other")
        for source_mode, umask, args, expected in cases:
            for existing in (False, True):
                with self.subTest(source=oct(source_mode), args=args, existing=existing):
                    self.write("src", "private")
                    os.chmod(self.path("src"), source_mode)
                    if existing:
                        # A file replaced whole takes the source's bits too.
                        self.write("dst", "old")
                        os.chmod(self.path("dst"), 0o666 if args[1] == "src" else expected)
                    result = self.run_as(*args, shell='umask %o && exec "$0" "$@"' % umask,
                                         stdin=b"typed")
                    try:
                        self.assertEqual(result.stdout[-len(counted(1)):], counted(1))
                        self.assertEqual(oct(mode("dst")), oct(expected))
                    finally:
                        for name in ("src", "dst"):
                            if os.path.exists(self.path(name)):
                                os.unlink(self.path(name))
        # Between drives A: and B: the destination is closed and opened again
        # between chunks; it still ends with the source's bits.
        self.write("fa/big", b"x" * 200000)
        os.chmod(self.path("fa/big"), 0o750)
        os.mkdir(self.path("fb"))
        env = {"VELTRIX_DRIVES": "a=%s,b=%s" % (self.path("fa"), self.path("fb"))}
        for args, output, made, expected in (
                (["-b", "a:big", "b:big"], counted(1), "fb/big", 0o750),
                (["-b", "a:big+a:big", "b:two"], b"A:BIG\r\r\nA:BIG\r\r\n" + counted(1), "fb/two",
                 0o640)):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args, env=env), output)
                self.assertEqual(oct(mode(made)), oct(expected))
        # Private files found by a pattern and joined stay private.
        for name in ("p600.a", "p600.b"):
            self.write(name, name)
            os.chmod(self.path(name), 0o600)
        self.assertOutput(self.run_copy("p600.*", "joined.txt"),
                          b"P600.A\r\r\nP600.B\r\r\n" + counted(1))
        self.assertEqual(oct(mode("joined.txt")), oct(0o600))
        # A umask that withholds the owner's write does not keep the program
        # from opening its own file again; the copy stays private.
        result = self.run_as("-b", "a:big", "b:private", shell='umask 277 && exec "$0" "$@"',
                             env=env)
        self.assertEqual(result.stdout, counted(1))
        self.assertEqual(self.read("fb/private"), self.read("fa/big"))
        self.assertEqual(mode("fb/private") & 0o077, 0)

    def test_a_found_name_with_a_wildcard_character_keeps_it(self):
        names = ["a.txt", "b*.txt", "c?.txt", "d.txt"]
        for name in names:
            self.write("s/" + name, name)
        os.mkdir(self.path("o"))
        self.assertOutput(self.run_copy("s/*.txt", "o"),
                          b"S/A.TXT\r\r\nS/B*.TXT\r\r\nS/C?.TXT\r\r\nS/D.TXT\r\r\n" + counted(4))
        self.assertEqual(sorted(os.listdir(self.path("o"))), names)
        self.assertEqual(self.read("o/c?.txt"), b"c?.txt")
        # Into one file it is a source like any other.
        self.assertOutput(self.run_copy("-b", "s/b*.txt", "one"), b"S/B*.TXT\r\r\n" + counted(1))
        self.assertEqual(self.read("one"), b"b*.txt")

    def test_special_files_are_refused_by_name(self):
        self.write("a", "data")
        os.mkfifo(self.path("fifo"))
        server = socket.socket(socket.AF_UNIX)
        self.addCleanup(server.close)
        server.bind(self.path("sock"))
        refused = b"Access denied\r\n" + counted(0)
        for args in (["fifo", "x"], ["sock", "x"], ["/dev/zero", "x"], ["-b", "a", "fifo"],
                     ["a", "sock"]):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args, timeout=10), refused, FAILED)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a", "fifo", "sock"])

    def test_con_output_that_goes_nowhere_fails_the_copy(self):
        # Nothing the program writes can be seen, so the exit status that the
        # system asks for tells whether the copy to con was taken as done.
        self.write("a", "data\r\n")
        self.write("big", b"a line of text\r\n" * 20000)
        status = {"VELTRIX_STATUS": "1"}
        for args in (["a", "con"], ["-b", "big", "con"], ["big+a", "con"]):
            with self.subTest(args=args):
                self.assertOutput(self.run_as(*args, shell='exec "$0" "$@" >/dev/full',
                                              env=status), b"", 2)
        # A pipe whose reader is gone, as behind 'head -c1', ends the program
        # by SIGPIPE, as it ends other Linux commands.
        reader, writer = os.pipe()
        os.close(reader)
        proc = subprocess.run([COPY, "big", "con"], cwd=self.dir, stdout=writer,
                              env={"PATH": os.environ["PATH"], **status}, timeout=30)
        os.close(writer)
        self.assertEqual(proc.returncode, -signal.SIGPIPE)
        self.assertOutput(self.run_as("a", "con", env=status), b"data\r\n" + counted(1))

    def test_short_of_memory_at_every_step(self):
        # Under an address-space limit raised a step at a time, from the
        # least that starts the program to one where all of it fits, every
        # run ends with a message or a count: no abort, the sources and
        # what was not copied as they were, and every counted file whole.
        def limited(kib, *args):
            return subprocess.run(["sh", "-c", 'ulimit -v %d && exec "$0" "$@"' % kib, COPY,
                                   *args], cwd=self.dir, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, env={"PATH": os.environ["PATH"]},
                                  timeout=30)

        # A build under the address sanitizer needs far more than any limit.
        if limited(65536, "--version").returncode != 0:
            self.skipTest("the build needs more address space than a limit leaves it")
        base = next(kib for kib in range(1024, 65536, 32)
                    if limited(kib, "--version").returncode == 0)
        source = bytes(b for b in range(256) if b != 0x1A) * 800  # several buffer-fulls
        self.write("src", source)
        for name in ("a.dat", "b.dat", "c.dat"):
            self.write(name, name * 5000)
        commands = (["-v", "src", "out"], ["-v", "*.dat", "d"], ["src+a.dat", "out"])
        complete = 0
        kib = base
        while complete < 4 and kib < base + 8192:
            complete += 1
            for args in commands:
                self.write("out", "old")
                shutil.rmtree(self.path("d"), ignore_errors=True)
                os.mkdir(self.path("d"))
                proc = limited(kib, *args)
                with self.subTest(limit=kib, args=args):
                    self.assertTrue(self.read("src") == source)
                    out = proc.stdout
                    if proc.returncode == 255:  # no room to start: refused before anything
                        self.assertEqual((out, proc.stderr), (b"Insufficient Memory\r\r\n", b""))
                        self.assertEqual(self.read("out"), b"old")
                        complete = 0
                        continue
                    # A file that memory stopped is a failure.
                    failed = b"Insufficient Memory" in out
                    self.assertEqual((proc.returncode, proc.stderr), (FAILED if failed else 0, b""),
                                     proc.stdout)
                    if out == b"Insufficient Memory":  # no transfer buffer: nothing done
                        self.assertEqual(self.read("out"), b"old")
                        complete = 0
                        continue
                    self.assertTrue(out.endswith(b" File(s) copied\r\r\n"), out)
                    count = int(out[-26:-18])
                    if args[-1] == "out":
                        made = self.read("out") if os.path.exists(self.path("out")) else None
                        wanted = source if args[0] == "-v" else source + b"a.dat" * 5000 + \
                            b"\x1a"
                        # Counted whole, or not counted and gone or never touched.
                        kept = made in (b"old", None) and count == 0
                        self.assertTrue(made == wanted and count == 1 or kept, out)
                    else:
                        made = sorted(os.listdir(self.path("d")))
                        self.assertEqual(len(made), count, out)
                        for name in made:
                            self.assertTrue(self.read("d/" + name) == self.read(name), name)
                    if count != (3 if args[-1] == "d" else 1):
                        complete = 0
            kib += 8
        self.assertEqual(complete, 4, "no limit let every command through")

    def test_closed_standard_handles(self):
        # A closed standard input is a con that cannot be read, not an empty one.
        self.assertOutput(self.run_as("con", "x", shell='exec "$0" "$@" <&-'),
                          b"Physical Media Error\r\n" + counted(0), FAILED)
        self.assertFalse(os.path.exists(self.path("x")))
        # With standard output closed, what would be shown goes nowhere, and
        # never into a file the copy has open.
        self.write("one.txt", "one")
        self.write("two.txt", "two")
        os.mkdir(self.path("d"))
        for redirect in (">&-", "<&- >&-"):
            closed = 'exec "$0" "$@" ' + redirect
            with self.subTest(redirect=redirect):
                # The second name is shown while the joined file is open.
                self.assertOutput(self.run_as("-b", "one.txt+two.txt", "j", shell=closed), b"")
                self.assertEqual(self.read("j"), b"onetwo")
                self.assertOutput(self.run_as("-b", "*.txt", "d", shell=closed), b"")
                self.assertEqual((self.read("d/one.txt"), self.read("d/two.txt")),
                                 (b"one", b"two"))
                # Files are still copied and counted; data for the missing
                # console is not, as with a full one.
                status = {"VELTRIX_STATUS": "1"}
                self.assertOutput(self.run_as("one.txt", "k", shell=closed, env=status), b"")
                self.assertEqual(self.read("k"), b"one")
                for args in (["one.txt", "con"], ["one.txt+two.txt", "con"]):
                    self.assertOutput(self.run_as(*args, shell=closed, env=status), b"", 2)
