"""Names as a Linux user writes them: dashes inside names, blanks inside one
argument, and paths as long as the command line allows."""

import os
import unittest

from harness import CopyTestCase, counted, echoed

PROMPT = b"Copy:- "
TOO_MANY = b"Invalid number of parameters\r\r\n"
SLASH = {"VELTRIX_SWITCHAR": "/"}


class Dashes(CopyTestCase):

    def test_a_dash_inside_a_name_is_part_of_it(self):
        self.write("my-notes.txt", b"notes")
        self.write("jean-luc/a-b", b"deep")
        os.mkdir(self.path("out-dir"))
        cases = [
            (["my-notes.txt", "out-dir/x"], "out-dir/x", b"notes"),
            ([self.path("jean-luc/a-b"), "y-z"], "y-z", b"deep"),
            # A switch still stands behind a blank, or right behind another.
            (["-b", "my-notes.txt", "c-d", "-a-v"], "c-d", b"notes\x1a"),
        ]
        for args, made, data in cases:
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), counted(1))
                self.assertEqual(self.read(made), data)

    def test_a_working_directory_with_a_dash(self):
        self.write("work-dir/a", b"aa")
        self.assertOutput(self.run_copy("a", "b", cwd=self.path("work-dir")), counted(1))
        self.assertEqual(self.read("work-dir/b"), b"aa")

    def test_a_dash_at_the_prompt_follows_the_same_rule(self):
        self.write("a-b", b"ab")
        result = self.run_copy(stdin=b"a-b c-d\n")
        self.assertOutput(result, PROMPT + b"\r\n" + counted(1) + PROMPT)
        self.assertEqual(self.read("c-d"), b"ab")

    def test_an_unknown_switch_behind_a_blank_is_still_refused(self):
        self.write("a-b", b"ab")
        self.assertOutput(self.run_copy("a-b", "c", "-q"), b"Invalid option:  `-q'")
        self.assertFalse(os.path.exists(self.path("c")))


class Blanks(CopyTestCase):

    def test_an_argument_with_blanks_names_one_file(self):
        self.write("My Docs/report 1.txt", b"report")
        self.assertOutput(self.run_copy("My Docs/report 1.txt", "out.txt"), counted(1))
        self.assertEqual(self.read("out.txt"), b"report")
        # The destination may hold blanks too, and so may a wildcard.
        self.assertOutput(self.run_copy("out.txt", "My Docs/copy 2"), counted(1))
        self.assertEqual(self.read("My Docs/copy 2"), b"report")

    def test_echo_and_confirmation_show_the_blank(self):
        self.write("My Docs/a 1.txt", b"1")
        self.write("My Docs/b 2.txt", b"2")
        os.mkdir(self.path("d"))
        result = self.run_copy("My Docs/*.txt", "d")
        self.assertOutput(result, echoed("MY DOCS/A 1.TXT") + echoed("MY DOCS/B 2.TXT")
                          + counted(2))
        result = self.run_copy("-c", "My Docs/a 1.txt", "d/x y", stdin=b"y")
        self.assertOutput(result, b"MY DOCS/A 1.TXT (Y/N) ? y\r\n" + counted(1))
        self.assertEqual(self.read("d/x y"), b"1")

    def test_typed_lines_and_the_dos_switch_character_split_at_blanks(self):
        self.write("a", b"aa")
        # At the prompt a blank separates names, as always.
        self.assertOutput(self.run_copy(stdin=b"a b c\n"), PROMPT + b"\r\n" + TOO_MANY + PROMPT)
        # With '/' the tail is the arguments joined, as typed.
        self.assertOutput(self.run_copy("a b", "c", env=SLASH), TOO_MANY)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a"])


class Lengths(CopyTestCase):

    def test_any_name_the_line_holds_fits(self):
        # 126 characters are all the tail leaves for one name beside "x".
        self.write("a", b"aa")
        deep = "d" * 60 + "/" + "e" * 30
        os.makedirs(self.path(deep))
        target = os.path.join(self.dir, deep, "n" * (122 - len(self.dir) - len(deep)))
        self.assertGreater(len(target), 90)
        self.assertOutput(self.run_copy("a", target), counted(1))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"aa")
        self.assertOutput(self.run_copy(target, "b"), counted(1))
        self.assertEqual(self.read("b"), b"aa")

    def test_a_long_linux_name_below_a_long_directory_fits(self):
        # The buffers hold the longest typed directory with the longest Linux
        # name below it, so a match is never too long to copy.
        long_dir = "d" * 115
        long_name = "n" * 251 + ".txt"
        self.write(long_dir + "/" + long_name, b"long")
        os.mkdir(self.path("out"))
        self.assertOutput(self.run_copy(long_dir + "/*.txt", "out"),
                          echoed(long_dir.upper() + "/" + long_name.upper()) + counted(1))
        self.assertEqual(self.read("out/" + long_name), b"long")

    def test_a_match_beyond_the_longest_linux_path_is_reported(self):
        # Below a working directory 3.9 KB deep a 204-character name is past
        # what a Linux path holds: the wildcard still meets it, says why it
        # is not copied, and counts it as a failure.
        deep = self.dir
        while len(deep) < 3900:
            deep = os.path.join(deep, "d" * 200)
            os.mkdir(deep)
        long_name = "c" * 200 + ".txt"
        deep_fd = os.open(deep, os.O_RDONLY)
        for name, data in (("a.txt", "a"), ("b.txt", "b"), (long_name, "long")):
            fd = os.open(name, os.O_WRONLY | os.O_CREAT, 0o644, dir_fd=deep_fd)
            os.write(fd, data.encode())
            os.close(fd)
        os.close(deep_fd)
        self.assertGreater(len(deep) + 1 + len(long_name), 4096)
        os.mkdir(self.path("out"))
        result = self.run_copy("*.txt", self.path("out") + "/", cwd=deep,
                               env={"VELTRIX_STATUS": "1"})
        self.assertOutput(result, echoed("A.TXT") + echoed("B.TXT") + echoed(long_name.upper())
                          + b"Invalid directory\r\n" + counted(2), code=2)
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["a.txt", "b.txt"])


if __name__ == "__main__":
    unittest.main()
