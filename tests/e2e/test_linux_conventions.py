"""What a Linux user expects of any command: --help, --version, an exit
status a script can test, and progress on long work."""

import os
import re
import select
import signal
import subprocess
import threading
import time
import unittest

from harness import BINARY, FAILED, CopyTestCase, Result, clean_env, counted, echoed
from pty_session import PtySession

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
                     b"VELTRIX_SWITCHAR", b"VELTRIX_STATUS", b"VELTRIX_PROGRESS"]:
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


class LongOptions(CopyTestCase):
    """With '-' an argument that starts with "--" is an option, never a name."""

    def test_an_unknown_one_is_refused_and_nothing_is_done(self):
        self.write("a", b"data")
        for args in [["--bogus"], ["--"], ["a", "--", "b"], ["a", "b", "--help"],
                     ["--version", "a"], ["a", "--v"]]:
            with self.subTest(args=args):
                refusal = b"Invalid option:  `%s'\r\r\n" % next(
                    a for a in args if a.startswith("--")).encode()
                self.assertOutput(self.run_copy(*args), refusal, FAILED)
                self.assertOutput(self.run_copy(*args, env={"VELTRIX_STATUS": "0"}), refusal, 0)
                self.assertEqual(sorted(os.listdir(self.dir)), ["a"])

    def test_a_file_of_such_a_name_is_named_by_its_path(self):
        self.write("--name", b"data")
        self.assertOutput(self.run_copy("./--name", "b"), counted(1))
        self.assertEqual(self.read("b"), b"data")

    def test_with_the_slash_it_is_a_name(self):
        self.write("--name", b"data")
        self.assertOutput(self.run_copy("--name", "b", env={"VELTRIX_SWITCHAR": "/"}),
                          counted(1))
        self.assertEqual(self.read("b"), b"data")


class Status(CopyTestCase):

    def test_a_failure_is_the_exit_code_unless_the_setting_says_0(self):
        self.write("a", b"aa")
        off = {"VELTRIX_STATUS": "0"}
        cases = [
            (["a", "b"], None, b"", 0),
            (["missing", "x"], None, b"", 2),
            (["a", "b", "c"], None, b"", 2),
            (["a", "a"], None, b"", 2),
            ([], None, b"missing x\na c\n", 2),
            ([], None, b"a d\n", 0),
            (["missing", "x"], {"VELTRIX_STATUS": "1"}, b"", 2),
            (["missing", "x"], {"VELTRIX_STATUS": " 0 "}, b"", 0),
            # With 0 the outcome never changes the exit code.
            (["missing", "x"], off, b"", 0),
            ([], off, b"missing x\na c\n", 0),
            (["-q", "a", "b"], off, b"", 0),
        ]
        for args, env, stdin, code in cases:
            with self.subTest(args=args, env=env, stdin=stdin):
                self.assertEqual(self.run_copy(*args, env=env, stdin=stdin).code, code)


class Terminal:
    """What a terminal shows after bytes: lines of text folded onto rows of
    its width, written over after a carriage return, cleared by ESC[K (to
    the end of the row) and ESC[J (to the end of the screen). A terminal
    that narrows folds its lines anew and keeps the cursor where it was in
    their text, as most terminals do."""

    def __init__(self, width=80):
        self.width, self.lines, self.row, self.at = width, [[]], 0, 0

    def _row_start(self):
        # Right after the last column the cursor is still on that row.
        at = self.at - 1 if self.at > 0 and self.at % self.width == 0 else self.at
        return at // self.width * self.width

    def feed(self, data):
        i = 0
        while i < len(data):
            line = self.lines[self.row]
            if data.startswith(b"\x1b[K", i):
                end = self._row_start() + self.width
                line[self.at:end] = [b" "] * max(0, min(end, len(line)) - self.at)
                if end >= len(line):
                    del line[self.at:]
                i += 3
                continue
            if data.startswith(b"\x1b[J", i):
                del line[self.at:]
                del self.lines[self.row + 1:]
                i += 3
                continue
            ch = data[i:i + 1]
            i += 1
            if ch == b"\r":
                self.at = self._row_start()
            elif ch == b"\n":
                self.row += 1
                self.at = 0
                if self.row == len(self.lines):
                    self.lines.append([])
            else:
                line.extend([b" "] * (self.at + 1 - len(line)))
                line[self.at] = ch
                self.at += 1
        return self

    def shown(self):
        return [b"".join(line) for line in self.lines]


def rendered(data, width=80):
    return Terminal(width).feed(data).shown()


class Progress(CopyTestCase):
    """A copy held up by a printer that drains slowly takes about two
    seconds; the progress line shows on the terminal's standard error
    meanwhile and is gone afterwards."""

    SIZE = 600 * 1024

    def slow_printer(self, name="big.dat"):
        fifo = self.path("printer")
        os.mkfifo(fifo)
        got = []

        def drain():
            with open(fifo, "rb") as f:
                while True:
                    chunk = f.read(32 * 1024)
                    if not chunk:
                        return
                    got.append(len(chunk))
                    time.sleep(0.1)

        reader = threading.Thread(target=drain)
        reader.start()
        self.addCleanup(reader.join, 30)
        self.write(name, b"x" * self.SIZE)
        return {"VELTRIX_PRN": fifo}, reader, got

    def copy_in_terminal(self, extra_env=None, name="big.dat", columns=80):
        env, reader, got = self.slow_printer(name)
        env["TERM"] = "xterm"
        env.update(extra_env or {})
        session = PtySession("-b", name, "prn", cwd=self.dir, env=env, columns=columns)
        self.addCleanup(session.close)
        code = session.finish(timeout=60)
        reader.join(30)
        self.assertEqual(sum(got), self.SIZE)
        return code, session.screen

    def test_drawn_while_it_runs_and_gone_afterwards(self):
        code, screen = self.copy_in_terminal()
        self.assertEqual(code, 0)
        self.assertRegex(screen, rb"\rbig\.dat  [0-9.]+ KiB  [0-9]+%  [0-9.]+ [KM]?i?B/s\x1b\[J\r")
        self.assertEqual(rendered(screen), rendered(counted(1)))

    def test_fits_a_narrow_terminal_by_cutting_the_name_in_its_middle(self):
        # Thirty characters two columns wide, on a screen of fifty; each byte
        # that is no character in the locale shows as '?'.
        cjk = "".join(chr(0x4E00 + i) for i in range(30))
        cases = [(cjk + ".dat", "C.UTF-8", cjk + ".dat"),
                 (cjk + ".dat", "C", "?" * 90 + ".dat")]
        for name, locale, shown_name in cases:
            with self.subTest(name=name, locale=locale):
                code, screen = self.copy_in_terminal({"LC_ALL": locale}, name=name, columns=50)
                self.assertEqual(code, 0)
                drawn = [line for line in re.findall(rb"\r([^\r]*?)\x1b\[J", screen) if line]
                self.assertTrue(drawn, screen)
                for line in drawn:
                    text = line.decode("utf-8")  # never cut inside a character
                    shown = re.fullmatch(
                        r"(.*)\.\.\.(.*)  [0-9.]+ KiB  [0-9]+%  [0-9.]+ [KM]?i?B/s", text)
                    self.assertTrue(shown, text)
                    head, tail = shown.groups()
                    self.assertTrue(shown_name.startswith(head) and shown_name.endswith(tail), text)
                    columns = sum(2 if ord(ch) >= 0x4E00 else 1 for ch in text)
                    self.assertLessEqual(columns, 49, text)
                    self.assertGreaterEqual(columns, 47, text)
                self.assertEqual(rendered(screen), rendered(counted(1)))
                os.unlink(self.path(name))
                os.unlink(self.path("printer"))

    # A number of the line without its unit.
    BARE_NUMBER = rb"(?<![0-9.])[0-9][0-9.]*(?![0-9.])(?! (B|KiB|MiB|GiB|TiB)(/s)?(  |$)|%(  |$))"

    def drawn_lines(self, screen):
        return [line for line in re.findall(rb"\r([^\r\x1b]*)\x1b\[[JK]", screen) if line]

    def test_every_number_keeps_its_unit_in_a_narrow_terminal(self):
        for columns in (24, 16, 10):
            with self.subTest(columns=columns):
                if os.path.exists(self.path("printer")):
                    os.unlink(self.path("printer"))
                code, screen = self.copy_in_terminal(columns=columns)
                self.assertEqual(code, 0)
                drawn = self.drawn_lines(screen)
                self.assertTrue(drawn, screen)
                for line in drawn:
                    self.assertLessEqual(len(line), columns - 1, line)
                    self.assertIsNone(re.search(self.BARE_NUMBER, line), line)
                self.assertEqual(rendered(screen, columns), rendered(counted(1), columns))

    def test_follows_a_narrowing_terminal_and_leaves_no_line_behind(self):
        env, reader, got = self.slow_printer()
        env["TERM"] = "xterm"
        s = PtySession("-b", "big.dat", "prn", cwd=self.dir, env=env, columns=30)
        self.addCleanup(s.close)
        s.expect_match(rb"\r[^\r\x1b]+\x1b\[")
        # Stopped, so that every byte drawn at 30 columns is known to come
        # before the terminal narrows.
        s.stop()
        before = len(s.screen)
        s.resize(22)
        s.proc.send_signal(signal.SIGCONT)
        self.assertEqual(s.finish(timeout=60), 0)
        reader.join(30)
        self.assertEqual(sum(got), self.SIZE)
        for line in self.drawn_lines(s.screen[before:]):
            self.assertLessEqual(len(line), 21, line)
        terminal = Terminal(30).feed(s.screen[:before])
        terminal.width = 22
        self.assertEqual(terminal.feed(s.screen[before:]).shown(), rendered(counted(1), 22))

    def test_none_on_a_dumb_terminal(self):
        code, screen = self.copy_in_terminal({"TERM": "dumb"})
        self.assertEqual((code, screen), (0, counted(1)))

    def test_none_when_turned_off(self):
        code, screen = self.copy_in_terminal({"VELTRIX_PROGRESS": "0"})
        self.assertEqual((code, screen), (0, counted(1)))

    def test_none_when_standard_error_is_no_terminal(self):
        env, _, _ = self.slow_printer()
        full = clean_env()
        full.update(env)
        proc = subprocess.run([BINARY, "-b", "big.dat", "prn"], cwd=self.dir, env=full,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((proc.returncode, proc.stdout, proc.stderr), (0, counted(1), b""))


class OutputToAFileOrPipe(CopyTestCase):
    """Shown in blocks, as any program's output to a file or pipe, and still
    whole and in order."""

    def test_whole_and_in_order(self):
        # More names than one block holds.
        names = ["F%05d.TXT" % i for i in range(400)]
        for name in names:
            self.write("many/" + name.lower(), b"x")
        os.mkdir(self.path("out"))
        self.assertOutput(self.run_copy("many/*.txt", "out"),
                          b"".join(echoed("MANY/" + n) for n in names) + counted(400))
        # Copied to con, each file's bytes follow its name.
        self.write("a.txt", b"one\n")
        self.write("b.txt", b"two\n")
        self.assertOutput(self.run_copy("-b", "?.txt", "con"),
                          echoed("A.TXT") + b"one\n" + echoed("B.TXT") + b"two\n" + counted(1))

    def test_shown_before_a_wait_on_a_device(self):
        # Each file a chunk: the second fills the printer, and the copy waits.
        for name in ("a.dat", "b.dat"):
            self.write(name, b"0123456789abcdef\n" * 3400)
        names = echoed("A.DAT") + echoed("B.DAT")
        with self.copy_stalled_on_printer("?.dat") as stalled:
            shown = b""
            deadline = time.time() + 20
            while shown != names and time.time() < deadline:
                ready, _, _ = select.select([stalled.process.stdout], [], [], 0.1)
                if ready:
                    shown += os.read(stalled.process.stdout.fileno(), 4096)
            stalled.process.send_signal(signal.SIGINT)
            stalled.process.wait(timeout=10)
        self.assertOutput(Result(shown + stalled.result.stdout, stalled.result.code), names, -signal.SIGINT)
        self.assertEqual(shown, names)

    def test_every_file_made_is_named_when_a_signal_ends_the_copy(self):
        count = 3000  # all their names fit in a pipe unread
        for i in range(count):
            self.write("many/f%05d.txt" % i, b"x")
        os.mkdir(self.path("out"))
        proc = subprocess.Popen([BINARY, "many/*.txt", "out"], cwd=self.dir, env=clean_env(),
                                stdout=subprocess.PIPE)
        self.addCleanup(proc.stdout.close)
        # Stopped while busy, far enough in that some names went out and
        # others are held.
        deadline = time.time() + 20
        while len(os.listdir(self.path("out"))) < count // 8 and time.time() < deadline:
            time.sleep(0.001)
        proc.send_signal(signal.SIGSTOP)
        made = len(os.listdir(self.path("out")))
        if made == count:
            self.skipTest("the copy ended before it could be stopped")
        proc.send_signal(signal.SIGTERM)
        proc.send_signal(signal.SIGCONT)
        out = proc.stdout.read()
        self.assertEqual(proc.wait(10), -signal.SIGTERM)
        names = [echoed("MANY/F%05d.TXT" % i) for i in range(count)]
        shown = out.count(b"\r\r\n")
        self.assertEqual(out, b"".join(names[:shown]))
        self.assertGreaterEqual(shown, made)


if __name__ == "__main__":
    unittest.main()


class OutputThatFails(CopyTestCase):
    """Standard output that does not take what is written is a failure, as
    for any Linux command; VELTRIX_STATUS=0 keeps the system's codes."""

    def run_into(self, stdout, *args, env=None, ignore_pipe=False):
        full_env = clean_env()
        full_env.update(env or {})
        return subprocess.Popen(
            [BINARY, *args], cwd=self.dir, env=full_env, stdout=stdout, stderr=subprocess.PIPE,
            preexec_fn=(lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignore_pipe
            else None)

    def test_a_reader_gone_ends_the_copy_by_sigpipe(self):
        # As 'copy -b big con | head -c10'.
        data = bytes(range(256)) * 20000
        self.write("big", data)
        for env, ignore_pipe, code in [(None, False, -signal.SIGPIPE),
                                       ({"VELTRIX_STATUS": "0"}, False, 0),
                                       # A parent that ignores SIGPIPE is told by the status.
                                       (None, True, FAILED)]:
            with self.subTest(env=env, ignore_pipe=ignore_pipe):
                proc = self.run_into(subprocess.PIPE, "-b", "big", "con", env=env,
                                     ignore_pipe=ignore_pipe)
                head = proc.stdout.read(10)
                proc.stdout.close()
                self.assertEqual((head, proc.wait(30), proc.stderr.read()), (data[:10], code, b""))
                proc.stderr.close()

    def test_a_full_disk_for_the_messages_fails_the_run(self):
        self.write("a", b"data")
        for env, code in [(None, FAILED), ({"VELTRIX_STATUS": "0"}, 0)]:
            with self.subTest(env=env), open("/dev/full", "wb") as full:
                proc = self.run_into(full, "a", "b", env=env)
                self.assertEqual((proc.wait(30), proc.stderr.read()), (code, b""))
                proc.stderr.close()
                self.assertEqual(self.read("b"), b"data")

    def test_help_and_version_that_cannot_be_written_fail(self):
        for option in ("--help", "--version"):
            with self.subTest(option=option), open("/dev/full", "wb") as full:
                proc = self.run_into(full, option)
                self.assertEqual((proc.wait(30), proc.stderr.read()),
                                 (1, b"copy: write error: No space left on device\n"))
                proc.stderr.close()
