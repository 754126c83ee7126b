"""The console on a real terminal: the prompt, line editing and echo, keys,
the break key, and the terminal's settings put back afterwards."""

import os
import shutil
import signal
import subprocess
import sys
import unittest

from harness import BINARY, FAILED, CopyTestCase, clean_env
from pty_session import PtySession

PROMPT = b"Copy:- "
TOO_MANY = b"Invalid number of parameters\r\r\n"


class TerminalTestCase(CopyTestCase):
    def session(self, *args, env=None):
        s = PtySession(*args, cwd=self.dir, env=env)
        self.addCleanup(s.close)
        return s

    def assertScreen(self, session, expected, code):
        got = session.finish()
        self.assertEqual((session.screen, got), (expected, code))
        self.assertEqual(session.termios_now(), session.termios_before,
                         "the terminal's settings were not put back")


class LineEditing(TerminalTestCase):
    # Keys typed at the prompt (the last one Enter) and what the line shows;
    # every line runs "a b c", so the program's answer is the same each time.
    CASES = [
        ("plain", [b"a b c\r"], b"a b c"),
        ("backspace", [b"a b cxy\x7f\x08\r"], b"a b cxy\b \b\b \b"),
        ("kill line", [b"zz\x15a b c\r"], b"zz\b \b\b \ba b c"),
        ("tab erased whole", [b"\t\x7fa b c\r"], b"\t\b \ba b c"),
        ("left arrow erases", [b"a b cd\x1b[D\r"], b"a b cd\b \b"),
        ("too long: the 126th key rings",
         [b"a b c" + b" " * 120 + b"X\r"], b"a b c" + b" " * 120 + b"\a"),
    ]

    def test_typed_line_is_echoed_and_edited(self):
        for name, keys, echo in self.CASES:
            with self.subTest(name):
                s = self.session()
                s.expect(PROMPT)
                for chunk in keys:
                    s.type(chunk)
                s.expect(TOO_MANY + PROMPT)
                s.type(b"\r")
                # Enter echoes only a CR; the program's CR LF is the only line end.
                self.assertScreen(s, PROMPT + echo + b"\r\r\n" + TOO_MANY + PROMPT + b"\r\n", FAILED)

    def test_previous_line_is_recalled(self):
        for name, recall, echo in [("up arrow", b"\x1b[A", b"a b c"),
                                   ("F3", b"\x1bOR", b"a b c"),
                                   ("F3 after a start", b"a \x1bOR", b"a b c"),
                                   ("right arrow, one character", b"\x1b[C\x1b[C", b"a ")]:
            with self.subTest(name):
                s = self.session()
                s.expect(PROMPT)
                s.type(b"a b c\r")
                s.expect(TOO_MANY + PROMPT)
                s.type(recall)
                s.type(b"\x15\r")
                erased = b"\b \b" * len(echo)
                self.assertScreen(
                    s, PROMPT + b"a b c\r\r\n" + TOO_MANY + PROMPT + echo + erased + b"\r\n",
                    FAILED)

    def test_an_empty_line_ends_its_line_on_the_screen(self):
        # The program ends without a line end of its own, so the host ends
        # the line the user typed, or the shell's prompt would overwrite it.
        for keys in (b"\r", b" \t\r"):
            with self.subTest(keys=keys):
                s = self.session()
                s.expect(PROMPT)
                s.type(keys)
                self.assertScreen(s, PROMPT + keys + b"\n", 0)

    def test_ctrl_d_on_an_empty_line_ends(self):
        s = self.session()
        s.expect(PROMPT)
        s.type(b"\x04")
        # The shell's prompt then starts on a line of its own.
        self.assertScreen(s, PROMPT + b"\r\n", 0)


class BreakKey(TerminalTestCase):
    # A Linux program stopped by Ctrl-C dies of SIGINT, so that the shell
    # that runs it stops too.
    def test_ctrl_c_at_the_prompt_ends_by_sigint_and_no_second_prompt(self):
        s = self.session()
        s.expect(PROMPT)
        s.type(b"a b")
        # Ctrl-C flushes what the terminal holds, so the keys must be read first.
        s.expect(PROMPT + b"a b")
        s.type(b"\x03")
        self.assertScreen(s, PROMPT + b"a b^C\r\n", -signal.SIGINT)

    def test_ctrl_c_while_a_key_is_awaited(self):
        self.write("a", b"data")
        s = self.session("-c", "a", "b")
        s.expect(b"A (Y/N) ? ")
        s.type(b"\x03")
        self.assertScreen(s, b"A (Y/N) ? ^C\r\n", -signal.SIGINT)
        self.assertFalse(os.path.exists(self.path("b")))

    def test_ctrl_c_stops_a_shell_loop(self):
        # Ctrl-C comes as SIGINT to the shell and the program alike, or, with
        # no interrupt character set, as a key only the program reads.
        self.write("a", b"data")
        loop = 'for n in 1 2; do "$COPY" %s; done; echo after'
        waits = [("the prompt", "", PROMPT), ("a question", "-c a b", b"A (Y/N) ? ")]
        for shell in ("bash", "dash"):
            if shutil.which(shell) is None:
                continue
            for where, args, shown in waits:
                for as_signal in (True, False):
                    with self.subTest(shell=shell, at=where, signal=as_signal):
                        s = PtySession(cwd=self.dir, env={"COPY": BINARY},
                                       command=[shell, "-c", loop % args],
                                       interrupt_key=as_signal)
                        self.addCleanup(s.close)
                        s.expect(shown)
                        s.type(b"\x03")
                        self.assertScreen(s, shown + b"^C\r\n", -signal.SIGINT)
                        self.assertFalse(os.path.exists(self.path("b")))

    def test_a_fatal_signal_while_reading_puts_the_terminal_back(self):
        for sig in [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT]:
            with self.subTest(signal=sig.name):
                s = self.session()
                s.expect(PROMPT)
                s.wait_reading()
                s.proc.send_signal(sig)
                self.assertScreen(s, PROMPT, -sig)

    def test_sigint_ends_a_read_from_a_pipe(self):
        env = clean_env()
        proc = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                cwd=self.dir, env=env)
        self.addCleanup(proc.stdin.close)
        self.addCleanup(proc.stdout.close)
        # The prompt goes out just before the line input, and the handler is
        # in place long before: a SIGINT from here on is taken at that read,
        # whether it comes before the read begins or while it waits.
        self.assertEqual(proc.stdout.read(len(PROMPT)), PROMPT)
        os.kill(proc.pid, signal.SIGINT)
        self.assertEqual((proc.wait(10), proc.stdout.read()), (-signal.SIGINT, b""))


# A shell's job control, as small as it can be: the program runs as the
# terminal's foreground job; when it stops, the terminal comes back here and
# "stopped" is shown; a line typed then is `fg`.
JOB_CONTROL = r"""
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid)
os.tcsetpgrp(0, pid)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        sys.exit(os.waitstatus_to_exitcode(status))
    os.tcsetpgrp(0, os.getpgrp())
    os.write(1, b"[stopped]\r\n")
    os.read(0, 100)
    os.tcsetpgrp(0, pid)
    os.kill(pid, signal.SIGCONT)
"""


class Suspension(TerminalTestCase):
    def test_ctrl_z_and_fg_draw_the_prompt_and_line_again(self):
        s = PtySession(cwd=self.dir, command=[sys.executable, "-c", JOB_CONTROL, BINARY])
        self.addCleanup(s.close)
        s.expect(PROMPT)
        s.type(b"a b")
        s.expect(PROMPT + b"a b")
        os.write(s.master, b"\x1a")
        s.expect(b"[stopped]\r\n")
        # The shell's own settings while it has the terminal.
        self.assertEqual(s.termios_now(), s.termios_before)
        os.write(s.master, b"\n")  # echoed by the terminal, in the shell's settings
        s.expect(b"\n\r" + PROMPT + b"a b")
        s.type(b" c\r")
        s.expect(TOO_MANY + PROMPT)
        s.type(b"\r")
        self.assertScreen(s, PROMPT + b"a b[stopped]\r\n\n\r" + PROMPT + b"a b c\r\r\n" + TOO_MANY
                          + PROMPT + b"\r\n", FAILED)


class KeysAndDeviceInput(TerminalTestCase):
    def test_confirmation_key(self):
        # A printable key is echoed, Enter and an extended key are not; only
        # y answers yes.
        for key, echo, copied in [(b"y", b"y", True), (b"n", b"n", False),
                                  (b"\r", b"", False), (b"\x1b[A", b"", False)]:
            with self.subTest(key=key):
                self.write("a", b"data")
                if os.path.exists(self.path("b")):
                    os.remove(self.path("b"))
                s = self.session("-c", "a", "b")
                s.expect(b"A (Y/N) ? ")
                s.type(key)
                count = b"       1" if copied else b"       0"
                self.assertScreen(
                    s, b"A (Y/N) ? " + echo + b"\r\n" + count + b" File(s) copied\r\r\n", 0)
                self.assertEqual(os.path.exists(self.path("b")), copied)

    def test_copy_con_typed_with_ctrl_z(self):
        s = self.session("con", "x")
        s.type(b"hello\r")
        s.type(b"\x1a\r")
        self.assertScreen(s, b"hello\r\n^Z\r\n       1 File(s) copied\r\r\n", 0)
        self.assertEqual(self.read("x"), b"hello\r\n\x1a")


if __name__ == "__main__":
    unittest.main()


class LineEndedAtTheEnd(TerminalTestCase):
    # A message that ends without a line end would leave the shell's prompt
    # behind it: on a terminal the line is ended, to a pipe the bytes are the
    # program's own.
    CASES = [(["-h"], b"Invalid option:  `-h'"), (["a=b"], b"Syntax Error")]

    def test_a_message_without_a_line_end(self):
        for args, message in self.CASES:
            with self.subTest(args=args):
                s = self.session(*args)
                self.assertScreen(s, message + b"\r\n", FAILED)
                self.assertOutput(self.run_copy(*args), message, FAILED)

    def test_a_line_already_ended_is_not_ended_again(self):
        self.write("a", b"data")
        self.assertScreen(self.session("a", "b"), b"       1 File(s) copied\r\r\n", 0)


class NamesOnTheTerminal(TerminalTestCase):
    # A name's bytes that would steer the terminal (control characters, and
    # bytes that are no printable character of the locale) show as '?' there,
    # as 'ls' shows them; a pipe is given the bytes as they are.
    UTF8 = {"LC_ALL": "C.UTF-8"}
    CASES = [
        # name, locale, what the terminal shows of it
        (b"b\x1b[2J\x1b[HFAKE PROMPT.txt", UTF8, b"B?[2J?[HFAKE PROMPT.TXT"),
        (b"t\x1b]2;x\x07.txt", UTF8, b"T?]2;X?.TXT"),
        (b"r\x1b[31m.txt", UTF8, b"R?[31M.TXT"),
        (b"tab\tdel\x7f.txt", UTF8, b"TAB?DEL?.TXT"),
        (b"c1\xc2\x9b.txt", UTF8, b"C1??.TXT"),
        (b"bad\xff\xe9.txt", UTF8, b"BAD??.TXT"),
        (b"caf\xc3\xa9 ok.txt", UTF8, b"CAF\xc3\xa9 OK.TXT"),
        (b"caf\xc3\xa9.txt", {"LC_ALL": "C"}, b"CAF??.TXT"),
    ]

    def test_a_names_control_bytes_show_as_question_marks(self):
        for name, env, shown in self.CASES:
            with self.subTest(name=name, env=env):
                shutil.rmtree(self.path("in"), ignore_errors=True)
                os.makedirs(self.path("in"))
                with open(os.path.join(self.dir.encode(), b"in", name), "wb") as f:
                    f.write(b"data")
                # Echoed, and asked about under -c.
                s = self.session("-c", "in/*.txt", "out", env=env)
                s.expect(b" (Y/N) ? ")
                s.type(b"n")
                self.assertScreen(s, b"IN/" + shown + b" (Y/N) ? n\r\n       0 File(s) copied\r\r\n",
                                  0)
                s = self.session("in/*.txt", "nul", env=env)
                self.assertScreen(s, b"IN/" + shown + b"\r\r\n       1 File(s) copied\r\r\n", 0)
                upper = name[:-4].upper() + b".TXT"
                self.assertOutput(self.run_copy("in/*.txt", "nul", env=env),
                                  b"IN/" + upper + b"\r\r\n" + b"       1 File(s) copied\r\r\n")

    def test_a_refused_long_option_shows_its_bytes_so_too(self):
        option = "--\x1b[2J\x1b]2;x\x07"
        self.assertScreen(self.session(option), b"Invalid option:  `--?[2J?]2;x?'\r\r\n", FAILED)
        self.assertOutput(self.run_copy(option),
                          b"Invalid option:  `" + option.encode() + b"'\r\r\n", FAILED)

    def test_a_character_across_two_writes_stays_whole(self):
        # A long name leaves in pieces; a character cut between two is still one.
        os.makedirs(self.path("in"))
        names = [b"a" * k + b"\xc3\xa9.txt" for k in range(124, 134)]
        for name in names:
            with open(os.path.join(self.dir.encode(), b"in", name), "wb") as f:
                f.write(b"x")
        s = self.session("in/*.txt", "nul", env=self.UTF8)
        got = s.finish()
        shown = sorted(line for line in s.screen.split(b"\r\r\n") if line.startswith(b"IN/"))
        self.assertEqual((shown, got),
                         (sorted(b"IN/" + n[:-4].upper() + b".TXT" for n in names), 0))
