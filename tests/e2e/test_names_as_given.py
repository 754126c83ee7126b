"""A Linux name stays the name it is: an empty argument, a found file named
like a device, a trailing dot, a lone dash and a typed line near its limit
are each read as what the user gave, never by a DOS rule they did not ask
for."""

import os
import unittest

from harness import FAILED, CopyTestCase, counted

NOT_FOUND = b"File not found\r\n"
PROMPT = b"Copy:- "
SLASH = {"VELTRIX_SWITCHAR": "/"}


class EmptyArguments(CopyTestCase):
    """An empty argument is a name that cannot be found: it never joins,
    drops or moves another argument, and never starts the prompt."""

    def test_an_empty_argument_is_never_found_and_moves_nothing(self):
        self.write("backup/f.txt", b"new")
        self.write("f.txt", b"old")
        cases = [
            # Lost, it made backup/ the source and the current directory the
            # destination: f.txt replaced by the older backup.
            ([b"", b"backup/"], {}),
            ([b"", b"backup/"], SLASH),
            ([b"backup/f.txt", b""], {}),
            ([b"-b", b"", b"backup/f.txt"], {}),
            # Two of them make a command, not an empty line: no prompt.
            ([b"", b""], {}),
            ([b"", b""], SLASH),
        ]
        for args, env in cases:
            with self.subTest(args=args, env=env):
                self.assertOutput(self.run_copy(*args, env=env), NOT_FOUND + counted(0), FAILED)
                self.assertEqual(self.read("f.txt"), b"old")
                self.assertEqual(sorted(os.listdir(self.dir)), ["backup", "f.txt"])


class FilesNamedLikeDevices(CopyTestCase):
    """A file a search finds is a file, and so is a destination named after
    it; a device is only what the user typed as one."""

    def setUp(self):
        super().setUp()
        self.write("s/con", b"file con")
        self.write("s/nul", b"file nul")
        self.write("s/Prn", b"file prn")
        os.mkdir(self.path("o"))

    def assertFiles(self, directory, names):
        self.assertEqual(sorted(os.listdir(self.path(directory))), sorted(names))
        for name in names:
            self.assertEqual(self.read(directory + "/" + name), b"file " + name.lower().encode())

    def test_found_files_are_read_and_written_as_files(self):
        # Taken for the device, con read what was piped in ("Cannot do binary
        # reads from a device" without -a) and nul's data went nowhere.
        for mode in ("-a", "-b"):
            with self.subTest(mode=mode):
                result = self.run_copy(mode, "*", "../o/", cwd=self.path("s"), stdin=b"typed\n")
                self.assertOutput(result, b"CON\r\r\nNUL\r\r\nPRN\r\r\n" + counted(3))
                ascii_end = b"\x1a" if mode == "-a" else b""
                for name in ("con", "nul", "Prn"):
                    self.assertEqual(self.read("o/" + name),
                                     b"file " + name.lower().encode() + ascii_end)

    def test_a_destination_named_after_a_source_is_a_file(self):
        # The implied destination is the source's own name, here a file.
        result = self.run_copy("../s/*", cwd=self.path("o"), stdin=b"typed\n")
        self.assertOutput(result, b"../S/CON\r\r\n../S/NUL\r\r\n../S/PRN\r\r\n" + counted(3))
        self.assertFiles("o", ["con", "nul", "Prn"])
        for name in ("con", "nul", "Prn"):
            os.unlink(self.path("o/" + name))
        self.assertOutput(self.run_copy("../s/nul", cwd=self.path("o")), counted(1))
        self.assertFiles("o", ["nul"])
        # So is a pattern destination's.
        self.assertOutput(self.run_copy("-c", "s/c*", "o/*.x", stdin=b"y"),
                          b"S/CON (Y/N) ? y\r\n" + counted(1))
        self.assertEqual(self.read("o/con.x"), b"file con")

    def test_a_device_typed_is_still_the_device(self):
        self.write("a", b"to the screen")
        self.assertOutput(self.run_copy("a", "CON"), b"to the screen" + counted(1))
        self.assertOutput(self.run_copy("-b", "s/nul", "nul"), counted(1))
        self.assertEqual(sorted(os.listdir(self.dir)), ["a", "o", "s"])


class TrailingDots(CopyTestCase):
    """A name typed with a trailing dot reaches the file spelled so first;
    only a name that reaches none drops the dot, as a DOS name does."""

    def test_an_existing_file_spelled_with_its_dot_is_reached_first(self):
        self.write("trail.", b"dotted")
        self.write("trail", b"plain")
        os.mkdir(self.path("out"))
        cases = [
            (["trail.", "out/"], "out/trail."),
            (["trail.", "x"], "x"),
            (["TRAIL.", "y"], "y"),
            # Onto an existing file of that spelling, too.
            (["x", "trail."], "trail."),
        ]
        for args, made in cases:
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), counted(1))
                self.assertEqual(self.read(made), b"dotted")
        self.assertEqual(self.read("trail"), b"plain")

    def test_a_new_name_and_a_pattern_keep_the_dos_rule(self):
        self.write("only", b"only")
        self.write("a.txt", b"a")
        # No file "only." exists: the dot is dropped, and a new name too.
        self.assertOutput(self.run_copy("only.", "new."), counted(1))
        self.assertEqual(self.read("new"), b"only")
        os.mkdir(self.path("out"))
        # "*." matches the names without an extension.
        self.assertOutput(self.run_copy("*.", "out"),
                          b"NEW\r\r\nONLY\r\r\n" + counted(2))
        self.assertEqual(sorted(os.listdir(self.path("out"))), ["new", "only"])


class LoneDash(CopyTestCase):
    """With '-' as the switch character a lone '-' is a switch without its
    letter: refused, with nothing done; ./- names a file of that name."""

    INVALID = b"Invalid option:  `-'"

    def test_a_lone_dash_is_refused_and_nothing_is_done(self):
        self.write("sub/n.txt", b"n")
        self.write("sub/n.txt-", b"another")
        self.write("b.txt", b"b")
        # It joined its neighbour (sub/n.txt- copied), or left b.txt alone
        # to be copied onto itself.
        for args in (["sub/n.txt", "-"], ["-", "b.txt"], ["-b", "-", "sub/n.txt", "x"]):
            with self.subTest(args=args):
                self.assertOutput(self.run_copy(*args), self.INVALID, FAILED)
                self.assertEqual(sorted(os.listdir(self.dir)), ["b.txt", "sub"])
        # Nor does a dash with no letter behind it: c-1 was made.
        self.assertOutput(self.run_copy("b.txt", "c", "-1"), b"Invalid option:  `-1'", FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["b.txt", "sub"])
        result = self.run_copy(stdin=b"sub/n.txt -\n- b.txt\n")
        self.assertOutput(result, PROMPT + b"\r\n" + self.INVALID + PROMPT + b"\r\n" +
                          self.INVALID + PROMPT, FAILED)
        self.assertEqual(sorted(os.listdir(self.dir)), ["b.txt", "sub"])

    def test_dot_slash_dash_names_the_file(self):
        self.write("-", b"dash")
        self.assertOutput(self.run_copy("./-", "x"), counted(1))
        self.assertEqual(self.read("x"), b"dash")
        self.assertOutput(self.run_copy("x", "./-"), counted(1))
        # With '/' a lone '-' is a name like any other.
        self.assertOutput(self.run_copy("-", "y", env=SLASH), counted(1))
        self.assertEqual(self.read("y"), b"dash")


class TypedLineAtItsLimit(CopyTestCase):
    """Every byte of a line typed at the prompt is escaped, however near the
    line is to its 125 characters: a 0xFF never joins the next byte into an
    escape of another character."""

    def bpath(self, name):
        return os.path.join(os.fsencode(self.dir), name)

    def bwrite(self, name, data):
        with open(self.bpath(name), "wb") as f:
            f.write(data)

    def test_a_full_line_keeps_every_byte(self):
        self.bwrite(b"\xff\xe9", b"right")
        self.write("i", b"wrong")
        self.write("src", b"src")
        os.mkdir(self.path("d"))
        cases = [
            # 0xFF 0xE9 read as an escaped "i", which another file is named.
            (b"\xff\xe9", b"out", b"out", b"right"),
            # d 0xFF 0xAF x read as "d/x", in a directory never named.
            (b"src", b"d\xff\xafx", b"d\xff\xafx", b"src"),
            (b"\xff\xe9", b"o\xff", b"o\xff", b"right"),
        ]
        for source, dest, made, data in cases:
            with self.subTest(source=source, dest=dest):
                line = source + b" " * (125 - len(source) - len(dest)) + dest
                self.assertEqual(len(line), 125)
                result = self.run_copy(stdin=line + b"\n")
                self.assertOutput(result, PROMPT + b"\r\n" + counted(1) + PROMPT)
                with open(self.bpath(made), "rb") as f:
                    self.assertEqual(f.read(), data)
        self.assertEqual(os.listdir(self.path("d")), [])


class TwinsKeepTheirSpelling(CopyTestCase):
    """Names alike but for case (README, ReadMe) each reach their own file,
    typed or found: the spelling travels with the name, so nothing is read
    twice, refused as itself or written over its twin."""

    def setUp(self):
        super().setUp()
        self.write("README", b"U")
        self.write("ReadMe", b"M")

    def test_joined_twins_are_each_read(self):
        self.write("readme", b"L")
        os.mkdir(self.path("out"))
        for args, made, data in (
                (["-b", "README+ReadMe", "out/j"], "out/j", b"UM"),
                (["-b", "readme+ReadMe+README", "out/k"], "out/k", b"LMU")):
            with self.subTest(args=args):
                result = self.run_copy(*args)
                self.assertOutput(result, b"README\r\r\n" * (len(data)) + counted(1))
                self.assertEqual(self.read(made), data)

    def test_a_twin_is_another_file(self):
        # The first source is the destination, and its twin is appended.
        self.assertOutput(self.run_copy("-b", "ReadMe+README"),
                          b"README\r\r\nREADME\r\r\n" + counted(1))
        self.assertEqual((self.read("ReadMe"), self.read("README")), (b"MU", b"U"))
        self.assertOutput(self.run_copy("ReadMe", "README"), counted(1))
        self.assertEqual(self.read("README"), b"MU")

    def test_a_pattern_destination_takes_each_source_spelling(self):
        os.mkdir(self.path("o"))
        self.assertOutput(self.run_copy("-b", "*", "o/*.bak"),
                          b"README\r\r\nREADME\r\r\n" + counted(2))
        self.assertEqual(sorted(os.listdir(self.path("o"))), ["README.bak", "ReadMe.bak"])
        self.assertEqual((self.read("o/README.bak"), self.read("o/ReadMe.bak")), (b"U", b"M"))


if __name__ == "__main__":
    unittest.main()
