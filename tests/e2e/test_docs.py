"""The manual page: it renders without warnings and is installed with the binary."""

import gzip
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

from harness import BINARY, FAILED, CopyTestCase, clean_env, counted, echoed
from pty_session import PtySession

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


def rendered_page(width=80):
    """The page as man shows it at that width, or None without man."""
    if shutil.which("man") is None:
        return None
    env = dict(os.environ, MANWIDTH=str(width), LC_ALL="C.UTF-8", MANPAGER="cat", PAGER="cat")
    proc = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", PAGE], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=60, check=True)
    # Words joined by the page's spacing, whatever the width.
    return proc.stdout.decode("utf-8")


def said(page, text):
    """Whether the rendered page says `text`, however its lines are filled."""
    flat = re.sub(r"\s+", " ", page.replace("\u2010\n", ""))
    return re.sub(r"\s+", " ", text) in flat


class PageClaims(CopyTestCase):
    """What the page says, held against the binary."""

    def page(self):
        page = rendered_page()
        if page is None:
            self.skipTest("man is not installed")
        return page

    def test_fits_80_columns_and_groff_finds_nothing(self):
        lines = [line for line in self.page().split("\n") if len(line) > 80]
        self.assertEqual(lines, [])
        if shutil.which("groff") is not None:
            proc = subprocess.run(["groff", "-ww", "-man", "-z", PAGE], stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, timeout=60)
            self.assertEqual((proc.returncode, proc.stderr), (0, b""))

    def test_a_found_name_holding_wildcards_is_copied(self):
        page = self.page()
        self.assertTrue(said(page, "is found by a wildcard and copied like any other"))
        self.assertFalse(said(page, "a name holding * or ?"))
        for name, data in (("a*b.txt", b"star"), ("c?d.txt", b"mark")):
            self.write(name, data)
        os.mkdir(self.path("out"))
        self.assertOutput(self.run_copy("*.txt", "out"),
                          echoed("A*B.TXT") + echoed("C?D.TXT") + counted(2))
        self.assertOutput(self.run_copy("*.txt", "out/*.bak"),
                          echoed("A*B.TXT") + echoed("C?D.TXT") + counted(2))
        self.assertEqual(sorted(os.listdir(self.path("out"))),
                         ["a*b.bak", "a*b.txt", "c?d.bak", "c?d.txt"])
        self.assertEqual(self.read("out/a*b.bak"), b"star")

    def test_line_ends_and_the_scripts_tr(self):
        page = self.page()
        self.assertTrue(said(page, "the count line and each name shown end in CR CR LF"))
        self.write("a.txt", b"x")
        self.assertOutput(self.run_copy("missing", "x"), b"File not found\r\n" + counted(0), FAILED)
        self.assertOutput(self.run_copy("?.txt", "b.txt"), echoed("A.TXT") + counted(1))
        # The page's script, with and without the tr that drops the CRs.
        script = re.search(r"copy -b data\.bin /backup/ \| tr -d '\\r' \|\s+grep -qx ' \*1 File\(s\) "
                           r"copied' \|\| echo failed", page)
        self.assertIsNotNone(script, "the page's script is not there")
        script = re.sub(r"\s+", " ", script.group(0)).replace("/backup/", "backup/")
        self.write("data.bin", b"data")
        os.mkdir(self.path("backup"))
        env = clean_env()
        env["PATH"] = os.path.dirname(os.path.abspath(BINARY)) + os.pathsep + env.get("PATH", "")
        if os.path.basename(BINARY) != "copy":
            self.skipTest("the binary is not called copy")
        for text, out in ((script, b""), (script.replace("tr -d '\\r' | ", ""), b"failed\n")):
            with self.subTest(script=text):
                proc = subprocess.run(["sh", "-c", text], cwd=self.dir, env=env,
                                      stdout=subprocess.PIPE, timeout=30)
                self.assertEqual(proc.stdout, out)

    def test_a_parent_that_ignores_sigint(self):
        page = self.page()
        self.assertTrue(said(page, "SIGINT stays ignored: it does not stop the program"))
        self.assertFalse(said(page, "nohup"))
        ignoring = [sys.executable, "-c", "import os, signal, sys; "
                    "signal.signal(signal.SIGINT, signal.SIG_IGN); os.execv(sys.argv[1], sys.argv[1:])",
                    BINARY]
        # SIGINT itself changes nothing: the next line is read and run.
        proc = subprocess.Popen(ignoring, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                cwd=self.dir, env=clean_env())
        self.addCleanup(proc.stdout.close)
        self.assertEqual(proc.stdout.read(7), b"Copy:- ")
        os.kill(proc.pid, signal.SIGINT)  # an ignored signal is dropped as it is sent
        out, _ = proc.communicate(b"missing x\n", timeout=30)
        self.assertEqual((out, proc.returncode), (b"\r\nFile not found\r\n" + counted(0) + b"Copy:- ", FAILED))
        # The terminal's Ctrl-C is that SIGINT; read as a key, it ends with 1.
        for interrupt_key, keys, screen, code in [
                (True, [b"\x03", b"\r"], b"Copy:- \r\n", 0),
                (False, [b"\x03"], b"Copy:- ^C\r\n", 1)]:
            with self.subTest(interrupt_key=interrupt_key):
                s = PtySession(cwd=self.dir, command=ignoring, interrupt_key=interrupt_key)
                self.addCleanup(s.close)
                s.expect(b"Copy:- ")
                for key in keys:
                    s.type(key)
                self.assertEqual((s.finish(), s.screen), (code, screen))


if __name__ == "__main__":
    unittest.main()
