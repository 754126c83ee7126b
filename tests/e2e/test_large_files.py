"""Files of 2 GB and more on the built binary: every position up to 4 GB - 1
is one DOS can address; a file whose end lies beyond is never appended to."""

import os
import signal
import subprocess
import time

from harness import BINARY, FAILED, CopyTestCase, Result, clean_env, counted, echoed

CHUNK = 59904  # one buffer-full of the copy command

DENIED = b"Access denied\r\n"


class LargeFiles(CopyTestCase):

    def sparse(self, name, size, head):
        """A file of `size` bytes, all holes but `head` at its start."""
        full = self.write(name, head)
        os.truncate(full, size)
        os.utime(full, (1e9, 1e9))
        return full

    def head_and_tail(self, name, count):
        with open(self.path(name), "rb") as f:
            head = f.read(count)
            f.seek(-count, os.SEEK_END)
            return head, f.read(count)

    def holey(self, name, size, pieces):
        """A sparse file of `size` bytes: data at each (offset, length) of
        `pieces`, holes elsewhere; returns its bytes."""
        data = bytearray(size)
        with open(self.write(name, b""), "r+b") as f:
            f.truncate(size)
            for at, length in pieces:
                piece = bytes((at + i * 7) % 251 + 1 for i in range(length))
                f.seek(at)
                f.write(piece)
                data[at:at + length] = piece
        os.utime(self.path(name), (1e9, 1e9))
        return bytes(data)

    def allocated(self, name):
        return os.stat(self.path(name)).st_blocks * 512

    def test_holes_are_kept(self):
        # Several holes, one at the start and one at the end of the first
        # file; the second starts and ends with data. A plain copy keeps the
        # date, a joined one is one file of both; the bytes read back alike.
        mib = 1 << 20
        first = self.holey("first", 40 * mib + 3,
                           [(3 * mib, 100000), (9 * mib + 7, 3000), (20 * mib, 3 * CHUNK)])
        second = self.holey("second", 30 * mib, [(0, 5000), (12 * mib, 2 * mib),
                                                 (30 * mib - 4096, 4096)])
        for name, data in (("first", first), ("second", second)):
            with self.subTest(name=name):
                self.assertOutput(self.run_copy("-b", name, "out"), counted(1))
                self.assertTrue(self.read("out") == data, "the bytes copied differ")
                self.assertEqual(os.stat(self.path("out")).st_mtime, 1e9)
                self.assertLess(self.allocated("out"), len(data) // 4)
        self.assertOutput(self.run_copy("-b", "first+second", "joined"),
                          echoed("FIRST") + echoed("SECOND") + counted(1))
        self.assertTrue(self.read("joined") == first + second, "the joined bytes differ")
        self.assertLess(self.allocated("joined"), (len(first) + len(second)) // 4)

    def test_appending_past_two_gigabytes(self):
        self.sparse("log", 1 << 31, b"LOG")
        self.write("small", b"NEW")
        self.assertOutput(self.run_copy("-b", "log+small"),
                          echoed("LOG") + echoed("SMALL") + counted(1))
        self.assertEqual(os.path.getsize(self.path("log")), (1 << 31) + 3)
        self.assertEqual(self.head_and_tail("log", 3), (b"LOG", b"NEW"))

    def test_reopening_past_two_gigabytes(self):
        # A copy from A: to B: reopens its destination after every chunk and
        # moves to its end; the copy is written out for real, 2 GB of it.
        st = os.statvfs(self.dir)
        if st.f_bavail * st.f_frsize < 4 << 30:
            self.skipTest("less than 4 GB free for a 2 GB copy")
        for drive in ("a", "b"):
            os.mkdir(self.path(drive))
        size = (1 << 31) + 200000
        self.sparse("a/s", size, b"HEAD")
        drives = {"VELTRIX_DRIVES": "a=%s,b=%s" % (self.path("a"), self.path("b"))}
        self.assertOutput(self.run_copy("-b", "a:s", "b:s", env=drives, timeout=120), counted(1))
        self.assertEqual(os.path.getsize(self.path("b/s")), size)
        self.assertEqual(self.head_and_tail("b/s", 4), (b"HEAD", b"\0" * 4))

    def test_file_ending_past_the_last_position_is_left_alone(self):
        self.write("small", b"NEW")
        for size in (1 << 32, (1 << 32) + 1):
            for args in (["big+small"], ["-b", "big+small"]):
                with self.subTest(size=size, args=args):
                    full = self.sparse("big", size, b"HEAD")
                    self.assertOutput(self.run_copy(*args),
                                      echoed("BIG") + DENIED + counted(0), FAILED)
                    st = os.stat(full)
                    self.assertEqual((st.st_size, st.st_mtime), (size, 1e9))
                    self.assertEqual(self.head_and_tail("big", 4)[0], b"HEAD")

    def test_a_break_stops_a_copy_between_two_chunks(self):
        # The host moves the chunks in large pieces (inside the kernel in
        # binary mode, which the signal cuts short anywhere); the copy still
        # stops on a chunk's edge, soon, with every byte before it in place.
        # Every byte of the source is data: holes would be skipped at once.
        size = 1 << 30
        source = self.path("big")
        filler = b"." * ((1 << 20) - 12)
        with open(source, "wb") as f:
            for at in range(0, size, 1 << 20):
                f.write(b"%012d" % at + filler)
        env = clean_env()
        # Where the filesystem shares the data of a copy (reflinks), the
        # kernel's copy of a whole gigabyte is over at once: no break can
        # come inside it.
        self.write("probe", b"p")
        shares = subprocess.run(["cp", "--reflink=always", "probe", "probe.copy"], cwd=self.dir,
                                stderr=subprocess.DEVNULL).returncode == 0
        for mode in ("-b", "-a"):
            with self.subTest(mode=mode):
                if mode == "-b" and shares:
                    self.skipTest("this filesystem shares the data of a copy")
                out = self.path("out")
                if os.path.exists(out):
                    os.unlink(out)
                proc = subprocess.Popen([BINARY, mode, "big", "out"], cwd=self.dir, env=env,
                                        stdout=subprocess.PIPE)
                deadline = time.time() + 20
                while not os.path.exists(out) or os.path.getsize(out) == 0:
                    self.assertLess(time.time(), deadline, "the copy never started")
                    time.sleep(0.001)
                proc.send_signal(signal.SIGINT)
                stdout, _ = proc.communicate(timeout=30)
                self.assertOutput(Result(stdout, proc.returncode), b"", -signal.SIGINT)
                copied = os.path.getsize(out)
                self.assertEqual(copied % CHUNK, 0)
                self.assertLess(copied, size // 2)
                with open(source, "rb") as f:
                    self.assertTrue(f.read(copied) == self.read("out"), "the bytes copied differ")
