"""A Linux name stays the name it is: an empty argument, a found file named
like a device, a trailing dot, a lone dash and a typed line near its limit
are each read as what the user gave, never by a DOS rule they did not ask
for."""

import os
import unittest

from harness import CopyTestCase, counted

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
                self.assertOutput(self.run_copy(*args, env=env), NOT_FOUND + counted(0))
                self.assertEqual(self.read("f.txt"), b"old")
                self.assertEqual(sorted(os.listdir(self.dir)), ["backup", "f.txt"])


if __name__ == "__main__":
    unittest.main()
