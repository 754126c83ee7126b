"""The copy command on real files: the forms of a line, its refusals, and the
worked outcomes of the walk, with '-' switches and '/' paths."""

import os
import time
import unittest

from harness import FAILED, CopyTestCase, counted, echoed

SELF = b"File cannot be copied onto itself\r\r\n"
LOST = b"Content of destination lost before copy\r\r\n"
NOT_FOUND = b"File not found\r\n"


class Refusals(CopyTestCase):
    """Lines refused in their analysis: one message, no count line, exit 0,
    and no file touched."""

    def test_refused_lines(self):
        cases = [
            (["-q", "a", "b"], b"Invalid option:  `-q'"),
            (["a", "b", "-x"], b"Invalid option:  `-x'"),
            (["a=b"], b"Syntax Error"),
            (["a", "b", "c"], b"Invalid number of parameters\r\r\n"),
            (["a", "/" + "n" * 90, "b"], b"Invalid number of parameters\r\r\n"),
        ]
        for args, output in cases:
            with self.subTest(args=args):
                self.write("a", b"aa")
                before = os.stat(self.path("a"))
                self.assertOutput(self.run_copy(*args), output, FAILED)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a"])
                self.assertEqual(self.read("a"), b"aa")
                self.assertEqual(os.stat(self.path("a")).st_mtime_ns, before.st_mtime_ns)


class Forms(CopyTestCase):
    """What each form of a line makes of its names, shown in the files."""

    A = b"aa\x1a!"
    B = b"bb\x1a?"

    def setUp(self):
        super().setUp()
        self.write("a", self.A)
        self.write("b", self.B)

    def test_forms(self):
        both = echoed("A") + echoed("B") + counted(1)
        cases = [
            (["a", "c"], "c", self.A, counted(1)),
            (["a,c"], "c", self.A, counted(1)),
            (["a", "c,"], "c", self.A, counted(1)),
            (["-a", "-b", "a", "c"], "c", self.A, counted(1)),
            (["-b", "-a", "a", "c"], "c", b"aa\x1a", counted(1)),
            (["-B", "a", "c", "-A"], "c", self.A + b"\x1a", counted(1)),
            (["a+b", "c"], "c", b"aabb\x1a", both),
            (["a+b+c"], "c", b"aabb\x1a", both),
            (["a+b", "c", "-b"], "c", b"aabb", both),
            (["-b", "a+b", "c"], "c", self.A + self.B, both),
            (["a+b"], "a", b"aabb\x1a", both),
            (["a+b", "-b"], "a", b"aabb", both),
        ]
        for args, dest, data, output in cases:
            with self.subTest(args=args):
                self.write("a", self.A)
                if os.path.exists(self.path("c")):
                    os.remove(self.path("c"))
                self.assertOutput(self.run_copy(*args), output, 0)
                self.assertEqual(self.read(dest), data)
                self.assertEqual(self.read("b"), self.B)

    def test_own_destination_is_refused(self):
        for args in (["a"], ["a+"], ["a,"], ["a", "a"], ["c:a", "a"]):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), SELF + counted(0), FAILED)
                self.assertEqual(self.read("a"), self.A)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a", "b"])

    def test_a_name_alone_comes_into_the_current_directory(self):
        self.write("sub/s.txt", b"ss")
        self.assertOutput(self.run_copy("sub/s.txt"), counted(1), 0)
        self.assertEqual(self.read("s.txt"), b"ss")

    def test_plus_comma_comma_renews_the_stamp(self):
        old = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        os.utime(self.path("a"), (old, old))
        self.assertOutput(self.run_copy("a+,,"), echoed("A") + counted(1), 0)
        self.assertEqual(self.read("a"), self.A)
        self.assertLess(abs(os.stat(self.path("a")).st_mtime - time.time()), 60)

    def test_a_control_character_is_a_names_byte_or_ends_a_dos_line(self):
        # With '-' an argument is one name, whatever bytes it holds.
        self.assertOutput(self.run_copy("a", "c\x1a"), counted(1), 0)
        self.assertEqual(self.read("c\x1a"), self.A)
        # With '/' the line is the system's, which ends at the control character.
        self.assertOutput(self.run_copy("a", "c\x1a", "d", env={"VELTRIX_SWITCHAR": "/"}),
                          counted(1), 0)
        self.assertEqual(self.read("c"), self.A)
        self.assertFalse(os.path.exists(self.path("d")))


class Walk(CopyTestCase):
    """The worked outcomes of the walk over real directories."""

    def test_plain_copy_keeps_date_and_attributes(self):
        stamp = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        self.write("a", b"a\x1aa")
        os.utime(self.path("a"), (stamp, stamp))
        os.chmod(self.path("a"), 0o444)
        os.mkdir(self.path("d"))
        self.assertOutput(self.run_copy("a", "b"), counted(1), 0)
        self.assertOutput(self.run_copy("a", "d"), counted(1), 0)
        for copy in ("b", "d/a"):
            with self.subTest(copy=copy):
                self.assertEqual(self.read(copy), b"a\x1aa")
                self.assertEqual(os.stat(self.path(copy)).st_mtime, stamp)
                # Read-only, as the source is.
                self.assertEqual(os.stat(self.path(copy)).st_mode & 0o222, 0)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a", "b", "d"])

    def test_a_directory_into_one_file_is_joined(self):
        # Each file replacing the one before under one name would leave only
        # the last; the files are joined as '*.*' would join them.
        self.write("sub/s.txt", b"ss")
        self.write("sub/t.txt", b"tt")
        self.assertOutput(self.run_copy("sub", "all"),
                          echoed("SUB/S.TXT") + echoed("SUB/T.TXT") + counted(1), 0)
        self.assertEqual(self.read("all"), b"sstt\x1a")

    def test_wildcard_into_a_directory_and_onto_itself(self):
        self.write("one.txt", b"1")
        self.write("two.txt", b"2")
        self.write("three.lst", b"3")
        os.mkdir(self.path("d"))
        self.assertOutput(self.run_copy("*.txt", "d"),
                          echoed("ONE.TXT") + echoed("TWO.TXT") + counted(2), 0)
        self.assertEqual(sorted(os.listdir(self.path("d"))), ["one.txt", "two.txt"])
        self.assertOutput(self.run_copy("*.txt", "c:"), echoed("ONE.TXT") + SELF + counted(0),
                          FAILED)
        self.assertEqual(self.read("one.txt"), b"1")

    def test_wildcard_to_a_mapped_drive(self):
        stamp = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        self.write("one.txt", b"1\x1a1")
        self.write("two.txt", b"2")
        self.write("three.lst", b"3")
        os.utime(self.path("one.txt"), (stamp, stamp))
        os.chmod(self.path("two.txt"), 0o444)
        os.mkdir(self.path("dd"))
        env = {"VELTRIX_DRIVES": "d=" + self.path("dd")}
        self.assertOutput(self.run_copy("*.txt", "d:", env=env),
                          echoed("ONE.TXT") + echoed("TWO.TXT") + counted(2), 0)
        self.assertEqual(sorted(os.listdir(self.path("dd"))), ["one.txt", "two.txt"])
        self.assertEqual(self.read("dd/one.txt"), b"1\x1a1")
        self.assertEqual(os.stat(self.path("dd/one.txt")).st_mtime, stamp)
        self.assertEqual(os.stat(self.path("dd/two.txt")).st_mode & 0o222, 0)

    def test_wildcard_to_a_drive_that_is_the_current_directory(self):
        # d: reaches the very files of the working directory, as the current
        # drive would: the first one is its own destination.
        self.write("one.txt", b"1\x1a1")
        self.write("two.txt", b"2")
        env = {"VELTRIX_DRIVES": "d=" + self.dir}
        self.assertOutput(self.run_copy("*.txt", "d:", env=env),
                          echoed("ONE.TXT") + SELF + counted(0), FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["one.txt", "two.txt"])
        self.assertEqual(self.read("one.txt"), b"1\x1a1")

    def test_no_match(self):
        os.mkdir(self.path("dd"))
        env = {"VELTRIX_DRIVES": "d=" + self.path("dd")}
        self.assertOutput(self.run_copy("*.xyz", "d:", env=env),
                          echoed("*.XYZ") + NOT_FOUND + counted(0), FAILED)
        self.assertEqual(os.listdir(self.path("dd")), [])

    def test_directory_or_file_on_another_drive_into_the_current_one(self):
        self.write("elsewhere/x/a.txt", b"A")
        self.write("elsewhere/x/b.txt", b"B")
        os.mkdir(self.path("here"))
        env = {"VELTRIX_DRIVES": "d=" + self.path("elsewhere")}
        self.assertOutput(self.run_copy("d:/x", env=env, cwd=self.path("here")),
                          echoed("D:/X/A.TXT") + echoed("D:/X/B.TXT") + counted(2), 0)
        self.assertEqual(sorted(os.listdir(self.path("here"))), ["a.txt", "b.txt"])
        os.mkdir(self.path("there"))
        self.assertOutput(self.run_copy("d:/x/a.txt", env=env, cwd=self.path("there")),
                          counted(1), 0)
        self.assertEqual(os.listdir(self.path("there")), ["a.txt"])
        self.assertEqual(self.read("there/a.txt"), b"A")

    def test_concatenation_takes_no_stamp(self):
        old = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        self.write("a", b"aa\x1a!")
        self.write("b", b"bb\x1a?")
        for name in ("a", "b"):
            os.utime(self.path(name), (old, old))
        os.chmod(self.path("a"), 0o444)
        self.assertOutput(self.run_copy("a+b", "c"), echoed("A") + echoed("B") + counted(1), 0)
        self.assertEqual(self.read("c"), b"aabb\x1a")
        self.assertLess(abs(os.stat(self.path("c")).st_mtime - time.time()), 60)
        self.assertNotEqual(os.stat(self.path("c")).st_mode & 0o222, 0)

    def test_append_renews_the_date_and_keeps_what_lies_beyond(self):
        old = time.mktime((2001, 3, 7, 13, 45, 58, 0, 0, -1))
        self.write("a", b"aa\x1a!!!!!!")
        self.write("b", b"bb\x1a?")
        os.utime(self.path("a"), (old, old))
        self.assertOutput(self.run_copy("a+b"), echoed("A") + echoed("B") + counted(1), 0)
        self.assertEqual(self.read("a"), b"aabb\x1a!!!!")
        self.assertLess(abs(os.stat(self.path("a")).st_mtime - time.time()), 60)
        self.assertEqual(self.read("b"), b"bb\x1a?")
        # Without a 0x1A the new text goes at the end.
        self.write("p", b"pp")
        self.assertOutput(self.run_copy("p+b"), echoed("P") + echoed("B") + counted(1), 0)
        self.assertEqual(self.read("p"), b"ppbb\x1a")

    def test_wildcard_sources_into_one_file(self):
        self.write("n1.txt", b"t1\x1ax")
        self.write("n2.txt", b"t2")
        self.write("n1.lst", b"l1")
        self.write("n2.lst", b"l2\x1ay")
        self.assertOutput(self.run_copy("*.txt+*.lst", "x.all"),
                          echoed("N1.TXT") + echoed("N2.TXT") + echoed("N1.LST")
                          + echoed("N2.LST") + counted(1), 0)
        self.assertEqual(self.read("x.all"), b"t1t2l1l2\x1a")

    def test_destination_repeated_as_later_source(self):
        self.write("a", b"old a")
        self.write("b", b"bb\x1ab")
        self.assertOutput(self.run_copy("b+a", "a"), echoed("B") + echoed("A") + LOST + counted(1),
                          FAILED)
        self.assertEqual(self.read("a"), b"bb\x1a")

    def test_further_sources_reach_every_matched_file(self):
        for n in ("n1", "n2"):
            self.write(n + ".txt", "t" + n)
            self.write(n + ".lst", "l" + n)
            self.write(n + ".bak", "b" + n)
        expected = b"".join(echoed(n.upper() + ext) for n in ("n1", "n2")
                            for ext in (".TXT", ".LST", ".BAK"))
        self.assertOutput(self.run_copy("*.txt+*.lst+*.bak", "*.all"), expected + counted(2), 0)
        self.assertEqual(self.read("n1.all"), b"tn1ln1bn1\x1a")
        self.assertEqual(self.read("n2.all"), b"tn2ln2bn2\x1a")

    def test_further_source_missing(self):
        self.write("n1.txt", b"t1")
        self.write("n2.txt", b"t2")
        self.write("n2.lst", b"l2")
        self.assertOutput(self.run_copy("*.txt+*.lst", "*.all"),
                          echoed("N1.TXT") + echoed("N1.LST") + NOT_FOUND + echoed("N2.TXT")
                          + echoed("N2.LST") + counted(2), FAILED)
        self.assertEqual(self.read("n1.all"), b"t1\x1a")
        self.assertEqual(self.read("n2.all"), b"t2l2\x1a")

    def test_console_source(self):
        result = self.run_copy("con", "x", stdin=b"typed\r\n\x1aafter")
        self.assertOutput(result, counted(1), 0)
        self.assertEqual(self.read("x"), b"typed\r\n\x1a")
        self.assertLess(abs(os.stat(self.path("x")).st_mtime - time.time()), 60)
        self.assertOutput(self.run_copy("-b", "con", "y", stdin=b"typed\x1a"),
                          b"Cannot do binary reads from a device\r\r\n" + counted(0), FAILED)
        self.assertFalse(os.path.exists(self.path("y")))

    def test_printer_destination(self):
        self.write("a", b"text\x1ajunk")
        env = {"VELTRIX_PRN": self.path("printer")}
        self.assertOutput(self.run_copy("a", "prn", env=env), counted(1), 0)
        self.assertEqual(self.read("printer"), b"text")
        self.assertOutput(self.run_copy("a", "prn", "-a", env=env), counted(1), 0)
        self.assertEqual(self.read("printer"), b"texttext\x1a")

    def test_verified_copy(self):
        self.write("a", b"x" * 70000)
        self.assertOutput(self.run_copy("a", "b", "-v"), counted(1), 0)
        self.assertEqual(self.read("b"), b"x" * 70000)

    def test_confirmation_through_a_pipe(self):
        self.write("one.txt", b"1")
        self.write("two.txt", b"2")
        os.mkdir(self.path("d"))
        result = self.run_copy("*.txt", "d", "-c", stdin=b"ny")
        self.assertOutput(result, b"ONE.TXT (Y/N) ? n\r\nTWO.TXT (Y/N) ? y\r\n" + counted(1), 0)
        self.assertEqual(os.listdir(self.path("d")), ["two.txt"])


if __name__ == "__main__":
    unittest.main()
