"""Drives the built copy binary in a real pseudo-terminal.

The child gets the terminal's slave side as its standard input, output and
error and as its controlling terminal, so Ctrl-C typed on the master side
reaches it as SIGINT. The slave is set to -onlcr first, so the bytes read from
the master are exactly the bytes the program and its echo wrote.

A session may run another command in the terminal (a shell that runs copy),
and may leave the terminal without an interrupt character, so that Ctrl-C
reaches the program as a key instead of a signal.
"""

import fcntl
import os
import re
import select
import signal
import struct
import subprocess
import termios
import time

from harness import BINARY, clean_env


def process_state(pid):
    """The process's state letter (S: asleep, waiting), "?" once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except OSError:
        return "?"


class PtySession:
    def __init__(self, *args, cwd, env=None, command=None, interrupt_key=True, columns=80):
        self.master, self.slave = os.openpty()
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        attrs = termios.tcgetattr(self.slave)
        attrs[1] &= ~termios.ONLCR
        if not interrupt_key:
            attrs[6][termios.VINTR] = b"\0"  # disabled
        termios.tcsetattr(self.slave, termios.TCSANOW, attrs)
        self.termios_before = termios.tcgetattr(self.slave)
        full_env = clean_env()
        full_env.update(env or {})
        self.proc = subprocess.Popen(
            command or [BINARY, *args], stdin=self.slave, stdout=self.slave, stderr=self.slave,
            cwd=cwd, env=full_env, start_new_session=True, preexec_fn=self._take_terminal)
        self.screen = b""

    @staticmethod
    def _take_terminal():
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)

    def _pump(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.master, 4096)
        except OSError:  # the slave side is closed and drained
            return False
        self.screen += data
        return bool(data)

    def expect(self, tail, timeout=10):
        """Reads until the screen ends with `tail`; returns the screen."""
        deadline = time.monotonic() + timeout
        while not self.screen.endswith(tail):
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("screen %r does not end with %r" % (self.screen, tail))
            self._pump(left)
        return self.screen

    def expect_match(self, pattern, start=0, timeout=10):
        """Reads until the screen from `start` holds a match of the regular
        expression; returns the match."""
        deadline = time.monotonic() + timeout
        while True:
            found = re.search(pattern, self.screen[start:])
            if found:
                return found
            left = deadline - time.monotonic()
            if left <= 0:
                raise AssertionError("screen %r holds no %r" % (self.screen, pattern))
            self._pump(left)

    def resize(self, columns):
        """The terminal takes a new width (and the program a SIGWINCH)."""
        fcntl.ioctl(self.slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))

    def stop(self):
        """Stops the program and gathers all it wrote before it stopped."""
        self.proc.send_signal(signal.SIGSTOP)
        # The parent hears of the stop: no polling of the process's state.
        _, status = os.waitpid(self.proc.pid, os.WUNTRACED)
        if not os.WIFSTOPPED(status):
            raise AssertionError("the program ended instead of stopping")
        while self._pump(0):
            pass

    def wait_reading(self, timeout=10):
        """Waits until the program reads the console: the terminal is in its
        console mode and the process sleeps. Keys typed before that would be
        echoed by the terminal itself."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            canonical = termios.tcgetattr(self.slave)[3] & termios.ICANON
            if not canonical and process_state(self.proc.pid) == "S":
                return
            time.sleep(0.01)
        raise AssertionError("the program is not reading; screen %r" % self.screen)

    def type(self, keys, timeout=10):
        """Types the keys once the program reads, and waits until it has read
        them all, so that one read takes them apart from the next."""
        self.wait_reading()
        os.write(self.master, keys)
        deadline = time.monotonic() + timeout
        while self.proc.poll() is None and self._waiting_input() > 0:
            if time.monotonic() > deadline:
                raise AssertionError("the program never read %r; screen %r" % (keys, self.screen))
            # What the program writes as it reads (its echo) wakes this wait.
            self._pump(0.01)

    def _waiting_input(self):
        """The bytes typed that the program has not read yet."""
        return struct.unpack("i", fcntl.ioctl(self.slave, termios.TIOCINQ, b"\0" * 4))[0]

    def finish(self, timeout=10):
        """Waits for the exit; returns the exit code, the whole screen gathered."""
        code = self.proc.wait(timeout)
        while self._pump(0.1):
            pass
        return code

    def termios_now(self):
        return termios.tcgetattr(self.slave)

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        os.close(self.master)
        os.close(self.slave)
