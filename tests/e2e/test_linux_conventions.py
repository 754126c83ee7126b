"""What a Linux user expects of any command: --help, --version, an exit
status a script can test, and progress on long work."""

import os
import re
import unittest

from harness import CopyTestCase

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION (\S+)", f.read()).group(1)


class HelpAndVersion(CopyTestCase):

    def test_help_prints_the_usage(self):
        result = self.run_copy("--help")
        self.assertEqual(result.code, 0)
        self.assertTrue(result.stdout.startswith(b"Usage: copy [switches] source [destination]\n"))
        self.assertTrue(result.stdout.endswith(b"See copy(1): man copy\n"))
        for word in [b"-v ", b"-s ", b"-z ", b"-c ", b"-a ", b"-b ", b"VELTRIX_DRIVES",
                     b"VELTRIX_SWITCHAR"]:
            self.assertIn(word, result.stdout)
        self.assertNotIn(b"\r", result.stdout)

    def test_version_is_the_projects(self):
        self.assertOutput(self.run_copy("--version"),
                          b"copy (Veltrix) %s\n" % project_version().encode())

    def test_only_alone_and_only_with_the_dash(self):
        for args, env in [(["--help", "x"], None), (["--help"], {"VELTRIX_SWITCHAR": "/"}),
                          (["--version"], {"VELTRIX_SWITCHAR": "/"})]:
            with self.subTest(args=args, env=env):
                result = self.run_copy(*args, env=env)
                self.assertNotIn(b"Usage", result.stdout)
                self.assertNotIn(b"Veltrix", result.stdout)


if __name__ == "__main__":
    unittest.main()
