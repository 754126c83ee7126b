"""Runs the built copy binary on real files in a fresh temporary directory."""

import contextlib
import ctypes
import fcntl
import os
import select
import shutil
import subprocess
import tempfile
import termios
import time
import unittest

BINARY = os.environ.get("COPY_BINARY") or os.path.join(
    os.path.dirname(__file__), "..", "..", "build", "default", "copy")


def clean_env():
    """This environment without the program's own settings, which a
    developer's shell may hold."""
    return {k: v for k, v in os.environ.items() if not k.startswith("VELTRIX_")}


# The exit status of a run that reported a failure (VELTRIX_STATUS=0 gives 0).
FAILED = 2


def counted(files):
    """The count line that ends every command past its analysis."""
    return b"%8d File(s) copied\r\r\n" % files


def echoed(name):
    """A file name echoed on a line of its own."""
    return name.encode("latin-1") + b"\r\r\n"


def wait_for_entry(directory, name, timeout=20):
    """Blocks until `name` exists in `directory`: woken by the directory's
    own change (inotify), not by a clock."""
    libc = ctypes.CDLL(None, use_errno=True)
    in_create, in_moved_to = 0x100, 0x80
    fd = libc.inotify_init1(os.O_CLOEXEC)
    if fd < 0:
        raise OSError(ctypes.get_errno(), "inotify_init1")
    try:
        if libc.inotify_add_watch(fd, os.fsencode(directory), in_create | in_moved_to) < 0:
            raise OSError(ctypes.get_errno(), "inotify_add_watch")
        deadline = time.monotonic() + timeout
        # Looked at once the watch is on, so that no change falls between.
        while not os.path.exists(os.path.join(directory, name)):
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([fd], [], [], left)[0]:
                return False
            os.read(fd, 4096)
        return True
    finally:
        os.close(fd)


def user_xattrs_work(directory):
    """Whether the filesystem of `directory` keeps user extended attributes."""
    probe = os.path.join(directory, ".xattr-probe")
    open(probe, "wb").close()
    try:
        os.setxattr(probe, "user.probe", b"1")
        return True
    except OSError:
        return False
    finally:
        os.unlink(probe)


class Stalled:
    """A copy held up by a full printer: its process, its result and what the
    printer got."""
    process = None
    result = None
    received = b""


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
        full_env = clean_env()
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

    @contextlib.contextmanager
    def copy_stalled_on_printer(self, *args):
        """Runs `copy ARGS prn` with the printer a pipe that nobody reads, and
        yields once the pipe is full: the copy then waits with its source
        open, as another user's copy would. Afterwards the pipe is drained
        and the copy's result and the printer's bytes are in the Stalled."""
        fifo = self.path("printer")
        os.mkfifo(fifo)
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        env = clean_env()
        env["VELTRIX_PRN"] = fifo
        first = subprocess.Popen([BINARY, *args, "prn"], cwd=self.dir, env=env,
                                 stdout=subprocess.PIPE)
        stalled = Stalled()
        stalled.process = first
        try:
            # The pipe is full once what waits in it stops growing.
            deadline = time.time() + 20
            last, still = -1, 0
            while still < 3:
                if time.time() > deadline:
                    self.fail("the first copy never filled the printer")
                time.sleep(0.1)
                waiting = int.from_bytes(
                    fcntl.ioctl(reader, termios.FIONREAD, b"\0\0\0\0"), "little")
                still = still + 1 if waiting == last and waiting > 0 else 0
                last = waiting
            yield stalled
        finally:
            os.set_blocking(reader, True)
            chunks = []
            while True:
                chunk = os.read(reader, 65536)
                if not chunk:
                    break
                chunks.append(chunk)
            os.close(reader)
            out, _ = first.communicate(timeout=30)
            stalled.received = b"".join(chunks)
            stalled.result = Result(out, first.returncode)
