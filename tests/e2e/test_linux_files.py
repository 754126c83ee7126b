"""The Linux host's file side through the built binary: names, drives,
attributes, dates, sharing between two running copies, and the devices."""

import os
import signal
import subprocess
import time
import unittest

from harness import BINARY, FAILED, CopyTestCase, counted, echoed, user_xattrs_work


def local_time(*fields):
    return int(time.mktime(tuple(fields) + (0, 0, -1)))


class LinuxFiles(CopyTestCase):
    def skip_unless_runnable_by(self, as_user):
        try:
            subprocess.run([BINARY, "--version"], cwd=self.dir, stdout=subprocess.DEVNULL,
                           preexec_fn=as_user, timeout=30)
        except PermissionError:
            self.skipTest("the build lies where another user cannot run it")

    def test_mixed_case_names(self):
        self.write("Docs/ReadMe.TXT", "readme")
        self.write("Docs/Notes.Txt", "notes")
        os.mkdir(self.path("Out"))
        result = self.run_copy("docs/*.txt", "out")
        self.assertOutput(result, b"DOCS/NOTES.TXT\r\r\nDOCS/README.TXT\r\r\n" + counted(2))
        # New files keep the spelling the search found, in the directory found.
        self.assertEqual(sorted(os.listdir(self.path("Out"))), ["Notes.Txt", "ReadMe.TXT"])
        self.assertEqual(self.read("Out/ReadMe.TXT"), b"readme")
        # A name given on the command line is lower-cased with the line.
        self.assertOutput(self.run_copy("-b", "DOCS/README.TXT", "Single"), counted(1))
        self.assertEqual(self.read("single"), b"readme")

    def test_case_twins_both_arrive(self):
        self.write("Makefile", "make")
        self.write("README", "upper")
        self.write("readme", "lower")
        # An earlier copy under the spelling the program asks for is one twin's only.
        self.write("sub/readme", "stale")
        self.assertOutput(self.run_copy("*.*", "sub"),
                          b"MAKEFILE\r\r\nREADME\r\r\nREADME\r\r\n" + counted(3))
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["Makefile", "README", "readme"])
        self.assertEqual((self.read("sub/README"), self.read("sub/readme")), (b"upper", b"lower"))
        # Again over the copies: each replaces its own twin.
        self.write("README", "upper 2")
        self.assertOutput(self.run_copy("*.*", "sub"),
                          b"MAKEFILE\r\r\nREADME\r\r\nREADME\r\r\n" + counted(3))
        self.assertEqual(sorted(os.listdir(self.path("sub"))), ["Makefile", "README", "readme"])
        self.assertEqual((self.read("sub/README"), self.read("sub/readme")), (b"upper 2", b"lower"))

    def test_a_typed_name_reaches_only_its_own_twin(self):
        # README and ReadMe, and no readme: each is reached only as typed,
        # on the command line and at the prompt alike.
        def fixture():
            for name in os.listdir(self.dir):
                os.unlink(self.path(name))
            self.write("README", "upper")
            self.write("ReadMe", "mixed")
            self.write("n", "new")

        def twins():
            return self.read("README"), self.read("ReadMe")

        fixture()
        self.assertOutput(self.run_copy("n", "ReadMe"), counted(1))
        self.assertEqual(twins(), (b"upper", b"new"))
        fixture()
        self.assertOutput(self.run_copy("ReadMe", "x"), counted(1))
        self.assertEqual(self.read("x"), b"mixed")
        result = self.run_copy(stdin=b"README y\n")
        self.assertOutput(result, b"Copy:- \r\n" + counted(1) + b"Copy:- ")
        self.assertEqual(self.read("y"), b"upper")
        # Spelled like neither: no source, and as a destination a new file.
        self.assertOutput(self.run_copy("Readme", "w"), b"File not found\r\n" + counted(0), FAILED)
        self.assertFalse(os.path.exists(self.path("w")))
        self.assertOutput(self.run_copy("n", "Readme"), counted(1))
        self.assertOutput(self.run_copy("n", "readme"), counted(1))
        self.assertEqual(twins(), (b"upper", b"mixed"))
        self.assertEqual((self.read("Readme"), self.read("readme")), (b"new", b"new"))
        # A wildcard's match is reached as found, beside a twin typed on the line.
        self.assertOutput(self.run_copy("-b", "ReadMe+read*", "all"),
                          echoed("README") * 5 + counted(1))
        self.assertEqual(self.read("all"), b"mixed" + b"upper" + b"mixed" + b"new" + b"new")
        # Into another directory of twins, the name typed for the destination.
        self.write("sub/README", "sub upper")
        self.write("sub/ReadMe", "sub mixed")
        self.assertOutput(self.run_copy("ReadMe", "sub/readme"), counted(1))
        self.assertEqual([self.read("sub/" + n) for n in ("README", "ReadMe", "readme")],
                         [b"sub upper", b"sub mixed", b"mixed"])

    def test_mapped_second_drive(self):
        self.write("x.txt", "x")
        os.mkdir(self.path("dd"))
        env = {"VELTRIX_DRIVES": "d=" + self.path("dd")}
        self.assertOutput(self.run_copy("-b", "x.txt", "d:", env=env), counted(1))
        self.assertEqual(self.read("dd/x.txt"), b"x")
        self.assertOutput(self.run_copy("-b", "d:/../../x.txt", "back", env=env), counted(1))
        self.assertEqual(self.read("back"), b"x")
        self.assertOutput(self.run_copy("-b", "x.txt", "q:y", env=env),
                          b"Invalid drive specification\r\n" + counted(0), FAILED)

    def test_dot_files_only_with_s(self):
        self.write(".profile", "dot")
        self.write("plain", "plain")
        os.mkdir(self.path("out"))
        self.assertOutput(self.run_copy("*.*", "out"), b"PLAIN\r\r\n" + counted(1))
        self.assertEqual(os.listdir(self.path("out")), ["plain"])
        self.assertOutput(self.run_copy("-s", "*.*", "out"),
                          b".PROFILE\r\r\nPLAIN\r\r\n" + counted(2))
        self.assertEqual(self.read("out/.profile"), b"dot")

    def test_dos_attributes_round_trip(self):
        if not user_xattrs_work(self.dir):
            self.skipTest("no user extended attributes here")
        forms = [
            ("h.txt", b"0x22", b"0x22"),  # the hexadecimal text: hidden
            # A file server's record, version 4, after an empty text: system.
            ("s.txt", b"\0\0\4\0\4\0\0\0\x11\0\0\0\x24\0\0\0" + bytes(16), b"0x24"),
            # A version 3 record after a text; the record is the fuller account.
            ("t.txt", b"0x20\0\0\3\0\3\0\0\0\1\0\0\0\x26\0\0\0" + bytes(8), b"0x26"),
        ]
        os.mkdir(self.path("out"))
        os.mkdir(self.path("back"))
        for name, value, text in forms:
            with self.subTest(name=name):
                self.write(name, name)
                os.setxattr(self.path(name), "user.DOSATTRIB", value)
                # Hidden and system files are not found without -s, even by name.
                self.assertOutput(self.run_copy(name, "out"), b"File not found\r\n" + counted(0),
                                  FAILED)
                self.assertOutput(self.run_copy("-s", name, "out"), counted(1))
                self.assertEqual(os.getxattr(self.path("out/" + name), "user.DOSATTRIB"), text)
                # What the copy wrote reads back as the same bits.
                self.assertOutput(self.run_copy("-s", "out/" + name, "back"), counted(1))
                self.assertEqual(os.getxattr(self.path("back/" + name), "user.DOSATTRIB"), text)
                self.assertEqual(self.read("back/" + name), name.encode())

    def test_read_only_copies(self):
        self.write("ro", "locked")
        os.chmod(self.path("ro"), 0o444)
        self.write("other", "other")
        self.assertOutput(self.run_copy("-b", "ro", "copy"), counted(1))
        self.assertEqual(os.stat(self.path("copy")).st_mode & 0o222, 0)
        # A read-only destination refuses, root or not, and keeps its bytes.
        self.assertOutput(self.run_copy("-b", "other", "copy"),
                          b"Access denied\r\n" + counted(0), FAILED)
        self.assertEqual(self.read("copy"), b"locked")

    @unittest.skipUnless(os.geteuid() == 0, "needs root to run as another user")
    def test_read_only_as_the_permission_class_of_another_user_says(self):
        # The user 1234, of group 1234 and also of group 5678, copies onto
        # files of these owners and modes.
        cases = [
            ((1234, 0), 0o644, True),
            ((1234, 0), 0o466, False),  # the owner's class withholds writing
            ((0, 1234), 0o664, True),   # its own group
            ((0, 5678), 0o664, True),   # a further group
            ((0, 5678), 0o646, False),
            ((0, 0), 0o646, True),      # anyone
            ((0, 0), 0o664, False),
        ]
        os.chmod(self.dir, 0o755)
        self.write("src", "new")

        def as_user():
            os.setgroups([5678])
            os.setgid(1234)
            os.setuid(1234)

        self.skip_unless_runnable_by(as_user)
        for (owner, group), mode, writable in cases:
            with self.subTest(owner=owner, group=group, mode=oct(mode)):
                dest = self.write("dest", "old")
                os.chown(dest, owner, group)
                os.chmod(dest, mode)
                proc = subprocess.run([BINARY, "-b", "src", "dest"], cwd=self.dir,
                                      stdout=subprocess.PIPE, preexec_fn=as_user, timeout=30)
                expected = counted(1) if writable else b"Access denied\r\n" + counted(0)
                self.assertEqual(proc.stdout, expected)
                self.assertEqual(self.read("dest"), b"new" if writable else b"old")
                os.unlink(dest)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to make another user's file")
    def test_a_destination_that_cannot_be_narrowed_is_refused(self):
        # The user 1234 may write another user's files 'pub' and 'team' but
        # not change their modes. Its private secret would stay open to all
        # in 'pub': refused before a byte is cut or written. 'team' lets in
        # no reader the secret's bits leave out; only its write bits could
        # not be narrowed, and the copy goes ahead.
        os.chmod(self.dir, 0o755)
        self.write("secret", "SECRET")
        os.chown(self.path("secret"), 1234, 1234)

        def as_user():
            os.setgroups([])
            os.setgid(1234)
            os.setuid(1234)

        self.skip_unless_runnable_by(as_user)
        for source_mode, dest, dest_mode, output, kept in (
                (0o600, "pub", 0o666, b"Access denied\r\n" + counted(0), True),
                (0o640, "pub", 0o646, b"Access denied\r\n" + counted(0), True),
                (0o644, "team", 0o666, counted(1), False)):
            with self.subTest(source=oct(source_mode), dest=oct(dest_mode)):
                os.chmod(self.path("secret"), source_mode)
                self.write(dest, "public")
                os.chown(self.path(dest), 4321, 4321)
                os.chmod(self.path(dest), dest_mode)
                proc = subprocess.run([BINARY, "-b", "secret", dest], cwd=self.dir,
                                      stdout=subprocess.PIPE, preexec_fn=as_user, timeout=30)
                self.assertEqual(proc.stdout, output)
                self.assertEqual(self.read(dest), b"public" if kept else b"SECRET")
                self.assertEqual(os.stat(self.path(dest)).st_mode & 0o7777, dest_mode)

    @unittest.skipUnless(os.geteuid() == 0, "needs root to read as another user")
    def test_a_private_source_never_shows_through_a_wider_destination(self):
        # 'pub' is open to everyone; the copy of the private 'secret' is
        # stopped once its first bytes are in, and the user 1234 tries to
        # read it there.
        secret = b"SECRET!\n" * (8 << 20)
        self.write("secret", secret)
        os.chmod(self.path("secret"), 0o600)
        os.chmod(self.dir, 0o755)

        def as_user():
            os.setgid(1234)
            os.setuid(1234)

        def read_as_user():
            return subprocess.run(
                ["python3", "-c", "import sys\ntry:\n sys.stdout.buffer.write("
                 "open(sys.argv[1], 'rb').read())\nexcept OSError:\n pass",
                 self.path("pub")], stdout=subprocess.PIPE, preexec_fn=as_user,
                timeout=30).stdout

        for attempt in range(5):
            self.write("pub", "public")
            os.chmod(self.path("pub"), 0o666)
            proc = subprocess.Popen([BINARY, "-b", "secret", "pub"], cwd=self.dir,
                                    stdout=subprocess.PIPE)
            deadline = time.time() + 20
            while os.stat(self.path("pub")).st_size in (0, 6) and time.time() < deadline:
                if proc.poll() is not None:
                    break
            proc.send_signal(signal.SIGSTOP)
            stopped = proc.poll() is None and os.stat(self.path("pub")).st_size < len(secret)
            seen = read_as_user() if stopped else b""
            proc.send_signal(signal.SIGCONT)
            out, _ = proc.communicate(timeout=30)
            self.assertEqual(out, counted(1))
            self.assertNotIn(b"SECRET", seen)
            if stopped:
                break
        else:
            self.skipTest("the copy ended before it could be stopped")
        self.assertEqual(self.read("pub"), secret)
        self.assertEqual(os.stat(self.path("pub")).st_mode & 0o7777, 0o600)
        self.assertEqual(read_as_user(), b"")

    def test_dos_dates(self):
        # A whole copy takes its source's own date, to the nanosecond: in the
        # hour that summer time repeats as it ends (02:30 CEST, which a DOS
        # record cannot tell from the 02:30 CET an hour later), and in years
        # a DOS record cannot hold. The zone is a rule, needing no tzdata.
        berlin = {"TZ": "CET-1CEST,M3.5.0,M10.5.0/3"}
        for name, when in (("fall_back", 1603585800 * 10**9),
                           ("odd_second", local_time(2001, 3, 7, 13, 45, 59) * 10**9 + 123456789),
                           ("epoch", 0), ("before_1980", 315000000 * 10**9 + 1),
                           ("after_2107", 4354819200 * 10**9 + 999999999)):
            with self.subTest(name=name):
                self.write(name, "n")
                os.utime(self.path(name), ns=(when, when))
                self.assertOutput(self.run_copy("-b", name, name + ".2", env=berlin), counted(1))
                self.assertEqual(os.stat(self.path(name + ".2")).st_mtime_ns, when)

    def test_sharing_between_two_running_copies(self):
        big = b"0123456789abcdef\n" * 12000  # more than one buffer-full
        self.write("big", big)
        self.write("small", "small")
        # The first copy stalls on the full printer with its source open
        # deny-write; the source is far longer than the pipe holds.
        with self.copy_stalled_on_printer("big") as first:
            self.assertOutput(self.run_copy("-b", "small", "big"),
                              b"File Sharing Conflict\r\n" + counted(0), FAILED)
            self.assertEqual(self.read("big"), big)
            # Readers share the file.
            self.assertOutput(self.run_copy("-b", "big", "big2"), counted(1))
            self.assertEqual(self.read("big2"), big)
        self.assertOutput(first.result, counted(1))
        self.assertEqual(first.received, big)

    def test_nul_device(self):
        self.write("a", "data")
        self.assertOutput(self.run_copy("a", "nul"), counted(1))
        self.assertOutput(self.run_copy("nul", "empty"), counted(1))
        self.assertEqual(self.read("empty"), b"\x1a")

    def test_printer_and_serial_line(self):
        self.write("a", "first\r\n")
        self.write("b", "second\r\n")
        self.write("line", "from the line\r\n\x1aafter the end")
        env = {"VELTRIX_PRN": self.path("printer"), "VELTRIX_AUX": self.path("line")}
        # The printer file is made and then appended to, under either name.
        self.assertOutput(self.run_copy("a", "prn", env=env), counted(1))
        self.assertOutput(self.run_copy("b", "lpt1:", env=env), counted(1))
        self.assertEqual(self.read("printer"), b"first\r\nsecond\r\n")
        # The serial line reads in ASCII mode, to its end-of-file character.
        self.assertOutput(self.run_copy("aux", "got", env=env), counted(1))
        self.assertEqual(self.read("got"), b"from the line\r\n\x1a")
        self.assertOutput(self.run_copy("a", "com1", env=env), counted(1))
        self.assertEqual(self.read("line"), b"from the line\r\n\x1aafter the endfirst\r\n")

    def test_devices_not_set_up_are_refused(self):
        self.write("a", "data")
        for args in (("a", "prn"), ("a", "lpt1"), ("a", "aux"), ("a", "com1"), ("aux", "x")):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), b"Access denied\r\n" + counted(0), FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a"])

    def test_password_parts(self):
        self.write("x.txt", "x")
        self.write("a;b", "kept")
        os.mkdir(self.path("out"))
        # The part from the ';' is dropped from a source, a pattern and a new name.
        self.assertOutput(self.run_copy("x.txt;pw", "y.txt"), counted(1))
        self.assertEqual(self.read("y.txt"), b"x")
        self.assertOutput(self.run_copy("*.txt;pw", "out"),
                          b"X.TXT;PW\r\r\nY.TXT;PW\r\r\n" + counted(2))
        self.assertOutput(self.run_copy("x.txt", "out/z.txt;secret"), counted(1))
        # A file whose whole name holds the ';' is that file, and its copy keeps it.
        self.assertOutput(self.run_copy("a;b", "out"), counted(1))
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["a;b", "x.txt", "y.txt", "z.txt"])
        self.assertEqual((self.read("out/a;b"), self.read("out/z.txt")), (b"kept", b"x"))
        self.assertOutput(self.run_copy("missing;pw", "out"), b"File not found\r\n" + counted(0),
                          FAILED)

    def test_verify(self):
        data = bytes(range(256)) * 500
        self.write("a", data)
        self.assertOutput(self.run_copy("-v", "-b", "a", "b"), counted(1))
        self.assertEqual(self.read("b"), data)

    def test_con_through_a_pipe(self):
        # The bytes up to a Ctrl-Z, or to the end of the input, then one Ctrl-Z.
        for typed, kept in ((b"line one\r\nline two\x1aafter", b"line one\r\nline two\x1a"),
                            (b"no end mark\n", b"no end mark\n\x1a"),
                            (b"", b"\x1a")):
            with self.subTest(typed=typed):
                self.assertOutput(self.run_copy("con", "typed", stdin=typed), counted(1))
                self.assertEqual(self.read("typed"), kept)

if __name__ == "__main__":
    unittest.main()
