"""The manual page: it renders without warnings and is installed with the binary."""

import gzip
import os
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY

PAGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "copy.1")


def build_directory():
    """The build tree the binary was built in: the nearest CMakeCache.txt above it."""
    here = os.path.dirname(os.path.abspath(BINARY))
    while True:
        if os.path.exists(os.path.join(here, "CMakeCache.txt")):
            return here
        parent = os.path.dirname(here)
        if parent == here:
            return None
        here = parent


class ManualPage(unittest.TestCase):

    def test_renders_without_warnings(self):
        if shutil.which("man") is None:
            self.skipTest("man is not installed")
        env = dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
        proc = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", PAGE],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                              timeout=60)
        self.assertEqual((proc.returncode, proc.stderr), (0, b""))
        self.assertIn(b"VELTRIX_DRIVES", proc.stdout)

    def test_installed_as_section_one(self):
        build = build_directory()
        if build is None:
            self.skipTest("the binary lies in no CMake build tree")
        if shutil.which("cmake") is None:
            self.skipTest("cmake is not installed")
        prefix = tempfile.mkdtemp(prefix="copy-install-")
        self.addCleanup(shutil.rmtree, prefix, True)
        proc = subprocess.run(["cmake", "--install", build, "--prefix", prefix],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stdout.decode("utf-8", "replace"))
        # Compressed where the build found gzip, as Debian keeps manual pages.
        installed = os.path.join(prefix, "share", "man", "man1", "copy.1")
        opener = open
        if shutil.which("gzip") is not None:
            installed += ".gz"
            opener = gzip.open
        with opener(installed, "rb") as got, open(PAGE, "rb") as want:
            self.assertEqual(got.read(), want.read())


if __name__ == "__main__":
    unittest.main()
