"""Runs the built copy binary on real files in a fresh temporary directory."""

import os
import shutil
import subprocess
import tempfile
import unittest

BINARY = os.environ.get("COPY_BINARY") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "default", "copy")


def counted(files):
    """The count line that ends every command past its analysis."""
    return b"%8d File(s) copied\r\r\n" % files


def echoed(name):
    """A file name echoed on a line of its own."""
    return name.encode("latin-1") + b"\r\r\n"


class Result:
    def __init__(self, stdout, code):
        self.stdout = stdout
        self.code = code

    def __repr__(self):
        return "exit %d, output %r" % (self.code, self.stdout)


class CopyTestCase(unittest.TestCase):
    """Each test runs in its own empty directory, removed afterwards."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="copy-e2e-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        if isinstance(data, str):
            data = data.encode("latin-1")
        full = self.path(name)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data)
        return full

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def run_copy(self, *args, stdin=b"", env=None, cwd=None, timeout=30):
        """Runs copy with these arguments; stdin is bytes fed through a pipe."""
        full_env = dict(os.environ)
        for key in list(full_env):
            if key.startswith("VELTRIX_"):
                del full_env[key]
        if env:
            full_env.update(env)
        proc = subprocess.run([BINARY, *args], input=stdin, stdout=subprocess.PIPE,
                              cwd=cwd or self.dir, env=full_env, timeout=timeout)
        return Result(proc.stdout, proc.returncode)

    def assertOutput(self, result, expected, code=0):
        """Compares the whole standard output and the exit code."""
        if isinstance(expected, str):
            expected = expected.encode("latin-1")
        self.assertEqual((result.stdout, result.code), (expected, code))
