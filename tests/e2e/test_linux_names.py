"""Names as a Linux user writes them: dashes inside names, blanks inside one
argument, and paths as long as the command line allows."""

import os
import unittest

from harness import FAILED, CopyTestCase, counted, echoed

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
        self.assertOutput(self.run_copy("a-b", "c", "-q"), b"Invalid option:  `-q'", FAILED)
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
        self.assertOutput(self.run_copy(stdin=b"a b c\n"), PROMPT + b"\r\n" + TOO_MANY + PROMPT,
                          FAILED)
        # With '/' the tail is the arguments joined, as typed.
        self.assertOutput(self.run_copy("a b", "c", env=SLASH), TOO_MANY, FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["a"])


def upper(name):
    return bytes(c - 32 if 0x61 <= c <= 0x7A else c for c in name)


class AnyName(CopyTestCase):
    """Any byte but NUL and '/' may stand in a Linux name, and every such name
    is found, named, copied and echoed as it is."""

    NAMES = [b"a\xffb", b"\xff", b"c\x80d", b"e\nf", b"g\th", b" i", b"j ", b"k\xc3(",
             b"l\rm", b"n\x01o", b"p:q", b"r\xff\xa0s"]

    def bpath(self, name):
        return os.path.join(os.fsencode(self.dir), name)

    def bwrite(self, name, data):
        with open(self.bpath(name), "wb") as f:
            f.write(data)

    def bread(self, name):
        with open(self.bpath(name), "rb") as f:
            return f.read()

    def listing(self, directory):
        return sorted(os.listdir(self.bpath(directory)))

    # Typed, these follow the DOS rules: a trailing dot is dropped and a ';'
    # starts a password part. Found, they are names like any other.
    FOUND = [b"x.", b"p;q", b"r.."]

    def test_found_by_a_wildcard_copied_and_echoed_as_they_are(self):
        names = self.NAMES + self.FOUND
        os.mkdir(self.path("s"))
        for name in names:
            self.bwrite(b"s/" + name, name)
        os.mkdir(self.path("o"))
        result = self.run_copy("s/*.*", "o")
        echoes = b"".join(b"S/" + upper(n) + b"\r\r\n" for n in sorted(names, key=upper))
        self.assertOutput(result, echoes + counted(len(names)))
        self.assertEqual(self.listing(b"o"), sorted(names))
        for name in names:
            self.assertEqual(self.bread(b"o/" + name), name)
            # Made as the source is: a ';' is no password part here.
            self.assertEqual(os.listxattr(self.bpath(b"o/" + name)), [])
        # Into one file each is a source like any other.
        self.assertOutput(self.run_copy("-b", "s/*.*", "all"), echoes + counted(1))
        self.assertEqual(self.read("all"), b"".join(sorted(names, key=upper)))

    def test_named_directly_as_source_and_destination(self):
        os.mkdir(self.path("o"))
        for name in self.NAMES:
            with self.subTest(name=name):
                self.bwrite(name, b"data " + name)
                # "p:q" as written would name drive p:, as a DOS name does.
                typed = b"./" + name if name[1:2] == b":" else name
                self.assertOutput(self.run_copy(typed, b"o/" + name), counted(1))
                self.assertEqual(self.bread(b"o/" + name), b"data " + name)
                self.assertOutput(self.run_copy(b"o/" + name, b"back"), counted(1))
                self.assertEqual(self.read("back"), b"data " + name)
                # Confirmed, it is shown as it is.
                result = self.run_copy("-c", b"o/" + name, "o/x", stdin=b"y")
                self.assertOutput(result, b"O/" + upper(name) + b" (Y/N) ? y\r\n" + counted(1))

    def test_a_long_echo_shows_every_byte(self):
        # The echo goes out in pieces, which may part an escape's two bytes.
        names = [b"b" * k + b"a \xff" * 80 for k in range(3)]
        for name in names:
            self.bwrite(name, b"x")
        os.mkdir(self.path("o"))
        self.assertOutput(self.run_copy("*", "o"),
                          b"".join(upper(n) + b"\r\r\n" for n in sorted(names)) + counted(3))
        self.assertEqual(self.listing(b"o"), sorted(names))

    def test_a_pattern_fills_escaped_bytes_whole(self):
        for name in (b"a\xffb", b"c d", b"e\x80\xff"):
            self.bwrite(name, name)
        os.mkdir(self.path("o"))
        # '?' takes one byte of the source, whatever it is.
        self.assertOutput(self.run_copy("a?b", "o/x??.new"), echoed("A\xffB") + counted(1))
        self.assertEqual(self.bread(b"o/x\xffb.new"), b"a\xffb")
        self.assertOutput(self.run_copy("c?d", "o/? *"), echoed("C D") + counted(1))
        self.assertEqual(self.bread(b"o/c d"), b"c d")
        # A literal 0xFF of the pattern takes the place of one byte, 0x80 here.
        self.assertOutput(self.run_copy("e*", b"o/?\xff*"), echoed("E\x80\xff") + counted(1))
        self.assertEqual(self.listing(b"o"), [b"c d", b"e\xff\xff", b"x\xffb.new"])

    def test_the_prompt_and_the_dos_switch_character_keep_every_byte(self):
        self.bwrite(b"a\xffb", b"ff")
        # At the prompt a blank still separates names.
        result = self.run_copy(stdin=b"a\xffb c\xff\xa0\n")
        self.assertOutput(result, PROMPT + b"\r\n" + counted(1) + PROMPT)
        self.assertEqual(self.bread(b"c\xff\xa0"), b"ff")
        # With '/' the tail is the arguments as typed, 0xFF included.
        os.mkdir(self.path("o"))
        self.assertOutput(self.run_copy(b"a\xffb", "o", env=SLASH), counted(1))
        # A found name's backslash is its own, not the separator.
        self.bwrite(b"d\\e", b"de")
        self.assertOutput(self.run_copy("*.*", "o\\", env=SLASH),
                          echoed("A\xffB") + echoed("C\xff\xa0") + echoed("D\\E") + counted(3))
        self.assertEqual(self.listing(b"o"), [b"a\xffb", b"c\xff\xa0", b"d\\e"])


class Lengths(CopyTestCase):

    def deep_name(self, length):
        """An absolute name of `length` bytes below the test directory, in
        directories of 200-byte names that exist."""
        name = self.dir
        while len(name) + 1 + 200 + 1 < length:
            name = os.path.join(name, "d" * 200)
        os.makedirs(name, exist_ok=True)
        name = os.path.join(name, "n" * (length - len(name) - 1))
        self.assertEqual(len(name), length)
        return name

    def test_a_300_character_path_is_copied(self):
        self.write("a", b"aa")
        source = self.deep_name(300)
        target = source[:-1] + "t"
        for args, made in (([self.path("a"), source], source), ([source, target], target),
                           ([source, "-v"], self.path(os.path.basename(source)))):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), counted(1))
                with open(made, "rb") as f:
                    self.assertEqual(f.read(), b"aa")

    def test_any_name_the_line_holds_fits(self):
        # 4,096 characters with the leading blank: a name of the system's
        # path limit alone, or one beside a short name; with either switch
        # character.
        self.write("a", b"aa")
        target = self.deep_name(4093)
        self.assertOutput(self.run_copy("a", target), counted(1))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"aa")
        self.assertOutput(self.run_copy(target, "b"), counted(1))
        self.assertEqual(self.read("b"), b"aa")
        self.assertOutput(self.run_copy(target, "b", "-v"), b"Command line too long\r\r\n", 255)
        longest = self.deep_name(4095)
        self.write(os.path.relpath(longest, self.dir), b"ll")
        os.mkdir(self.path("o"))
        self.assertOutput(self.run_copy(longest, cwd=self.path("o")), counted(1))
        self.assertEqual(self.read("o/" + os.path.basename(longest)), b"ll")
        slash = longest.replace("/", "\\")
        self.assertOutput(self.run_copy(slash, "b", env=SLASH), b"Command line too long\r\r\n",
                          255)
        self.assertOutput(self.run_copy(slash, env=SLASH, cwd=self.path("o")), counted(1))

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
