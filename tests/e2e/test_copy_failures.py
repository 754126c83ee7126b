"""Copies the built binary refuses or cannot finish: every source keeps its
bytes and stamp, and no file appears that the command did not name."""

import contextlib
import os
import select
import subprocess
import time

from harness import BINARY, FAILED, CopyTestCase, clean_env, counted, echoed, wait_for_entry

SELF = b"File cannot be copied onto itself\r\r\n"
LOST = b"Content of destination lost before copy\r\r\n"
NOT_FOUND = b"File not found\r\n"
DISK_FULL = b"\r\r\nDisk full\r\r\n"
CONFLICT = b"File Sharing Conflict\r\n"
BIG = b"0123456789abcdef" * 8000  # two buffer-fulls and more, no 0x1A


class LoseNothing(CopyTestCase):
    """Each test lays out files, runs commands, and compares the whole tree
    with what it was, allowing only the files the command named to differ."""

    def small_disk(self, name, size):
        """A tmpfs of `size` at `name`, unmounted after the test; skips where none can be made."""
        mount = self.path(name)
        os.mkdir(mount)
        done = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=" + size, "tmpfs", mount],
                              stderr=subprocess.PIPE)
        if done.returncode != 0:
            self.skipTest("cannot mount a small tmpfs here: "
                          + done.stderr.decode(errors="replace").strip())
        self.addCleanup(subprocess.run, ["umount", "-l", mount])
        return mount

    def snapshot(self, root=None):
        """Every file under root: its bytes, modification time and mode."""
        root = root or self.dir
        tree = {}
        for directory, subdirs, files in os.walk(root):
            for name in subdirs + files:
                full = os.path.join(directory, name)
                st = os.lstat(full)
                data = None
                if os.path.isfile(full):
                    with open(full, "rb") as f:
                        data = f.read()
                tree[os.path.relpath(full, root)] = (data, st.st_mtime_ns, st.st_mode)
        return tree

    def assertTreeKept(self, before, after, changed=()):
        """The same files as before, identical, except those in `changed`,
        which may differ or be new."""
        self.assertEqual(sorted(set(after) - set(changed)), sorted(set(before) - set(changed)))
        for name, entry in before.items():
            if name in changed or os.path.isdir(self.path(name)):
                continue
            with self.subTest(kept=name):
                self.assertEqual(after[name], entry)

    def check(self, args, output, changed=(), code=FAILED, **run):
        """Runs a command, which fails unless `code` says otherwise."""
        before = self.snapshot()
        with self.subTest(args=args):
            self.assertOutput(self.run_copy(*args, **run), output, code)
            self.assertTreeKept(before, self.snapshot(), changed)

    def setUp(self):
        super().setUp()
        old = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        for name, data in (("a", b"aa\x1a!"), ("b", b"bb\x1a?"), ("big", BIG),
                           ("one.txt", b"1"), ("two.txt", b"2")):
            self.write(name, data)
            os.utime(self.path(name), (old, old))

    def test_self_copy(self):
        env = {"VELTRIX_DRIVES": "d=" + self.dir}
        self.check(["a"], SELF + counted(0))
        self.check(["a", "a"], SELF + counted(0))
        self.check(["a+"], SELF + counted(0))
        # Another spelling of a file still open as the source must not
        # truncate it.
        self.check(["./big", "big"], SELF + counted(0))
        os.symlink("big", self.path("alias"))
        self.check(["-b", "big", "alias"], SELF + counted(0))
        self.check(["big", "d:big"], SELF + counted(0), env=env)
        self.check(["*.txt", "d:"], echoed("ONE.TXT") + SELF + counted(0), env=env)

    def test_content_lost_before_copy(self):
        # The destination is named, so it is the one file that changes.
        self.check(["b+a", "a"], echoed("B") + echoed("A") + LOST + counted(1), changed=["a"])
        self.assertEqual(self.read("a"), b"bb\x1a")
        self.check(["one.txt+*.all", "*.all"], echoed("ONE.TXT") + echoed("ONE.ALL") + LOST
                   + counted(1), changed=["one.all"])
        self.assertEqual(self.read("one.all"), b"1\x1a")

    def test_missing_source(self):
        os.mkdir(self.path("d"))
        self.check(["x", "b"], NOT_FOUND + counted(0))
        self.check(["*.xyz", "d"], echoed("*.XYZ") + NOT_FOUND + counted(0))
        # A name in a missing directory is taken for a directory of its own.
        self.check(["nodir/x", "c"], echoed("NODIR/X/*.*") + b"Invalid directory\r\n" + counted(0))
        # A joined copy keeps what it had when a later source is missing.
        self.check(["a+x", "c"], echoed("A") + echoed("X") + NOT_FOUND + counted(1),
                   changed=["c"])
        self.assertEqual(self.read("c"), b"aa\x1a")

    def test_destination_cannot_be_created(self):
        self.write("ro", b"locked")
        os.chmod(self.path("ro"), 0o444)
        denied = b"Access denied\r\n" + counted(0)
        self.check(["a", "ro"], denied)
        self.check(["-b", "big", "ro"], denied)
        self.check(["a+b", "ro"], echoed("A") + denied)
        self.check(["*.txt", "ro"], echoed("ONE.TXT") + denied)
        self.check(["a", "nodir/b"], b"Invalid directory\r\n" + counted(0))
        self.check(["*.txt", "nodir/"], echoed("ONE.TXT") + b"Invalid directory\r\n" + counted(0))

    def test_disk_full(self):
        mount = self.small_disk("small", "64k")
        small = {"VELTRIX_DRIVES": "d=" + mount}
        self.check(["-b", "big", "d:"], DISK_FULL + counted(0), env=small)
        self.check(["a+big", "d:x"], echoed("A") + echoed("BIG") + DISK_FULL + counted(0),
                   env=small)
        self.write("fits.txt", b"f" * 20000)
        self.write("huge.txt", BIG)
        self.check(["-b", "*.txt", "d:"], echoed("FITS.TXT") + echoed("HUGE.TXT") + DISK_FULL
                   + counted(1), changed=["small/fits.txt"], env=small)
        self.assertEqual(self.read("small/fits.txt"), b"f" * 20000)
        os.remove(self.path("small/fits.txt"))
        # At the prompt, the command after a full disk still appends to its
        # destination.
        prompt = b"Copy:- "
        self.check([], prompt + b"\r\n" + DISK_FULL + counted(0) + prompt + b"\r\n"
                   + echoed("A") + echoed("B") + counted(1) + prompt, changed=["a"],
                   stdin=b"-b big d:\na+b\n", env=small)
        self.assertEqual(self.read("a"), b"aabb\x1a")
        # A file appended to on the full disk keeps what it held.
        self.write("small/z", b"zz")
        self.check(["-b", "z+../big"], echoed("Z") + echoed("../BIG") + DISK_FULL + counted(0),
                   changed=["small/z"], cwd=mount)
        self.assertEqual(self.read("small/z")[:2], b"zz")

    def test_disk_full_within_one_filesystem(self):
        # Source and destination on one filesystem: the host moves the chunks
        # after the first in large pieces (inside the kernel in binary mode),
        # and a full disk must still read as one.
        mount = self.small_disk("one", "320k")
        source = BIG + BIG[:72000]
        self.write("one/src", source)
        for mode in ("-b", "-a"):
            with self.subTest(mode=mode):
                self.check([mode, "src", "dst"], DISK_FULL + counted(0), cwd=mount)
                self.write("one/z", b"zz")
                self.check([mode, "z+src"], echoed("Z") + echoed("SRC") + DISK_FULL + counted(0),
                           changed=["one/z"], cwd=mount)
                appended = self.read("one/z")
                self.assertEqual(appended[:2], b"zz")
                self.assertEqual(appended[2:], source[:len(appended) - 2])
                self.assertGreater(len(appended), 100000)
        # Room for it all: every byte arrives.
        os.remove(self.path("one/z"))
        self.write("one/src", BIG + BIG[:3000])
        self.check(["-b", "src", "dst"], counted(1), changed=["one/dst"], code=0, cwd=mount)
        self.assertEqual(self.read("one/dst"), BIG + BIG[:3000])

    def test_holes_on_a_small_disk(self):
        # A sparse file fits where its size would not, on the disk and from
        # another one; with more data than room, the disk is full as ever.
        mount = self.small_disk("holes", "320k")
        small = {"VELTRIX_DRIVES": "d=" + mount}
        for data, fits, sources in ((20000, True, ("holey", "holes/holey")),
                                    (400000, False, ("holey",))):
            for source in sources:
                with self.subTest(data=data, source=source):
                    with open(self.path(source), "wb") as f:
                        f.truncate(8 << 20)
                        for at in (1 << 20, 5 << 20):
                            f.seek(at)
                            f.write(b"x" * (data // 2))
                    if fits:
                        self.check(["-b", source, "d:copy"], counted(1), changed=["holes/copy"],
                                   code=0, env=small)
                        with open(self.path(source), "rb") as f:
                            self.assertTrue(f.read() == self.read("holes/copy"))
                    else:
                        self.check(["-b", source, "d:copy"], DISK_FULL + counted(0), env=small)
                    os.remove(self.path(source))
                    if fits:
                        os.remove(self.path("holes/copy"))

    def test_stamp_that_cannot_be_renewed(self):
        self.write("ro.txt", b"locked")
        os.chmod(self.path("ro.txt"), 0o444)
        self.check(["*.txt+,,"], echoed("ONE.TXT") + echoed("RO.TXT") + b"Access denied\r\n"
                   + echoed("TWO.TXT") + counted(2), changed=["one.txt", "two.txt"])
        self.assertEqual((self.read("one.txt"), self.read("two.txt")), (b"1", b"2"))

    def test_binary_device_source(self):
        self.check(["-b", "con", "x"], b"Cannot do binary reads from a device\r\r\n" + counted(0),
                   stdin=b"typed\x1a")
        # From a source's /b on, binary mode: the joined copy goes on without it.
        self.check(["a+con", "-b", "x"], echoed("A") + echoed("CON")
                   + b"Cannot do binary reads from a device\r\r\n" + counted(1),
                   changed=["x"], stdin=b"typed\x1a")
        self.assertEqual(self.read("x"), b"aa")

    def test_a_failed_copy_removes_only_its_own_file(self):
        # While the copy from con waits for more input, its destination's
        # directory is renamed and another program makes a file of the same
        # name in a new one; the disk then fills. The program's own partial
        # goes, from where it lies now; the other program's file stays.
        mount = self.small_disk("small", "64k")
        os.mkdir(os.path.join(mount, "d"))
        proc = subprocess.Popen([BINARY, "con", "d/f"], cwd=mount, env=clean_env(),
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        self.addCleanup(proc.kill)
        proc.stdin.write(b"first line\r\n")
        proc.stdin.flush()
        self.assertTrue(wait_for_entry(os.path.join(mount, "d"), "f"),
                        "the copy never made its destination")
        os.rename(os.path.join(mount, "d"), os.path.join(mount, "moved"))
        self.write("small/d/f", b"theirs")
        out, _ = proc.communicate(b"x" * 200000, timeout=30)
        self.assertEqual(out, DISK_FULL + counted(0))
        self.assertEqual(self.read("small/d/f"), b"theirs")
        self.assertEqual(os.listdir(os.path.join(mount, "moved")), [])

    def test_declined_file(self):
        # Declined is no failure.
        self.check(["a", "b", "-c"], b"A (Y/N) ? n\r\n" + counted(0), code=0, stdin=b"n")
        self.check(["*.txt", "all", "-c"],
                   b"ONE.TXT (Y/N) ? n\r\nTWO.TXT (Y/N) ? n\r\n" + counted(0), code=0,
                   stdin=b"nn")
        self.check(["-b", "big", "c", "-c"], b"BIG (Y/N) ? \r\n" + counted(0), code=0,
                   stdin=b"\r")

    def test_sharing_conflict(self):
        # A first copy that stalls on a full printer holds big open as its
        # source, deny-write, as another user's copy would.
        with self.copy_stalled_on_printer("-b", "big") as first:
            self.check(["-b", "a", "big"], CONFLICT + counted(0))
            # Appending to it: the refused stamp stops the destination.
            self.check(["big+a"], echoed("BIG") + CONFLICT + counted(0))
        self.assertOutput(first.result, counted(1))
        self.assertEqual(self.read("big"), BIG)


class AppendedDestination(CopyTestCase):
    """A destination that is its own first source keeps what it held, however
    other instances hold it."""

    def start(self, *args):
        env = clean_env()
        proc = subprocess.Popen([BINARY, *args], cwd=self.dir, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE)
        self.addCleanup(proc.kill)
        return proc

    def read_until(self, proc, expected):
        """What proc prints until it has printed `expected`."""
        out = b""
        deadline = time.time() + 20
        while expected not in out:
            if time.time() > deadline:
                self.fail("copy never printed %r, only %r" % (expected, out))
            ready, _, _ = select.select([proc.stdout], [], [], 0.1)
            if ready:
                chunk = os.read(proc.stdout.fileno(), 4096)
                if not chunk:
                    self.fail("copy ended after %r" % out)
                out += chunk
        return out

    def test_held_log_is_never_made_anew(self):
        self.write("log", b"OLD\n")
        first = self.start("log+con")
        self.read_until(first, echoed("CON"))  # log is open for appending now
        second = self.start("log+con")
        out = self.read_until(second, echoed("CON"))
        # The first one finishes while the second refuses the log or, before
        # this was mended, waited for its text to make the log anew.
        with contextlib.suppress(subprocess.TimeoutExpired):
            second.wait(timeout=3)
        first.stdin.write(b"first\x1a")
        first.stdin.close()
        first.wait(timeout=20)
        with contextlib.suppress(BrokenPipeError):
            second.stdin.write(b"second\x1a")
            second.stdin.close()
        out += second.stdout.read()
        second.wait(timeout=20)
        refused = (echoed("LOG") + CONFLICT + echoed("CON") + CONFLICT + counted(0),
                   b"OLD\nfirst\x1a")
        # Slow enough to meet the log free, it appends to it instead.
        appended = (echoed("LOG") + CONFLICT + echoed("CON") + counted(1),
                    b"OLD\nfirstsecond\x1a")
        self.assertIn((out, self.read("log")), [refused, appended])

    def test_parallel_appends_keep_the_head(self):
        head = b"HEAD OF THE LOG\n" * 5000
        self.write("log", head)
        parts = {}
        for n in range(8):
            parts[n] = (b"part %d\n" % n) * (9000 + n)
            self.write("part%d" % n, parts[n])
        procs = [self.start("-b", "log+part%d" % n) for n in range(8)]
        appended = []
        for n, proc in enumerate(procs):
            out, _ = proc.communicate(timeout=60)
            with self.subTest(part=n, output=out):
                if out.endswith(counted(1)):
                    # Its first open of the log may have met another's.
                    self.assertIn(out, [echoed("LOG") + lead + echoed("PART%d" % n) + counted(1)
                                        for lead in (b"", CONFLICT)])
                    appended.append(n)
                else:
                    self.assertTrue(out.endswith(counted(0)))
                    self.assertIn(CONFLICT, out)
        log = self.read("log")
        self.assertEqual(log[:len(head)], head)
        rest = log[len(head):]
        # What follows the head is the appended parts, each whole, in some order.
        found = []
        while rest:
            n = next((n for n in appended if n not in found and rest.startswith(parts[n])), None)
            self.assertIsNotNone(n, "unexpected bytes after %d parts: %r" % (len(found), rest[:40]))
            found.append(n)
            rest = rest[len(parts[n]):]
        self.assertEqual(sorted(found), sorted(appended))
