"""The command loop through pipes: the prompt, the end of input, the host
release, the command tail and the line input's limits."""

import os
import signal
import subprocess
import unittest

from harness import BINARY, FAILED, CopyTestCase, clean_env

PROMPT = b"Copy:- "
TOO_MANY = b"Invalid number of parameters\r\r\n"


class Loop(CopyTestCase):
    def test_end_of_input_and_blank_lines_end_the_loop(self):
        for stdin in [b"", b"\n", b" \t \n", b" \t \r\n", b"\n\na b c\n"]:
            with self.subTest(stdin=stdin):
                self.assertOutput(self.run_copy(stdin=stdin), PROMPT, 0)

    def test_lines_are_run_until_the_end_of_input(self):
        # The last line needs no LF; a CR before an LF is not part of the line.
        self.assertOutput(self.run_copy(stdin=b"a b c\r\n  a b c"),
                          PROMPT + b"\r\n" + TOO_MANY + PROMPT + b"\r\n" + TOO_MANY + PROMPT,
                          FAILED)

    def test_host_release(self):
        refused = b"Incorrect version of DOS\r\r\n"
        for release, output, code in [("0x145f", refused, 255), ("0x1460", PROMPT, 0),
                                      ("0x1660", PROMPT, 0), ("0x1658", refused, 255),
                                      ("5216", PROMPT, 0), ("0x1460x", refused, 255),
                                      ("", refused, 255), ("0x10000", refused, 255),
                                      # Blanks around the value count for nothing.
                                      (" 0x1460", PROMPT, 0), ("0x1460 ", PROMPT, 0),
                                      ("\t0x145f ", refused, 255), ("0x14 60", refused, 255)]:
            with self.subTest(release=release):
                self.assertOutput(self.run_copy(env={"VELTRIX_RELEASE": release}), output, code)

    def test_tail_runs_one_command(self):
        self.assertOutput(self.run_copy("a", "b", "c", stdin=b"a b c\n"), TOO_MANY, FAILED)

    def test_a_tail_that_does_not_fit_is_refused_whole(self):
        # 4,096 characters with the leading blank fit, with either switch
        # character; one more would be cut.
        fits = ["a", "b", "c" * 4091]
        too_long = b"Command line too long\r\r\n"
        for env in ({}, {"VELTRIX_SWITCHAR": "/"}):
            with self.subTest(env=env):
                self.assertOutput(self.run_copy(*fits, env=env), TOO_MANY, FAILED)
                self.assertOutput(self.run_copy(*fits[:2], fits[2] + "c", env=env), too_long, 255)
                # Bytes that travel escaped count once.
                self.assertOutput(self.run_copy("a b", "c", "d" * 4089, env=env), TOO_MANY, FAILED)
        # With '/' a CR would end the tail early.
        self.assertOutput(self.run_copy("a\rb", env={"VELTRIX_SWITCHAR": "/"}),
                          b"Carriage return in command line\r\r\n", 255)

    def test_a_long_line_is_cut_to_125_characters(self):
        # Cut after 125 characters, "a b c" is "a b" with blanks, and the rest
        # of the line is dropped rather than read as the next line.
        self.write("a", b"data")
        line = b"a b" + b" " * 122 + b" c" + b"d" * 73
        self.assertEqual(len(line), 200)
        result = self.run_copy(stdin=line + b"\n")
        self.assertOutput(result, PROMPT + b"\r\n       1 File(s) copied\r\r\n" + PROMPT, 0)
        self.assertEqual(self.read("b"), b"data")

    def test_line_input_and_the_device_con_share_standard_input(self):
        # The line input reads ahead; what it read beyond its line is con's.
        result = self.run_copy(stdin=b"con x\nhello\nworld")
        self.assertOutput(result, PROMPT + b"\r\n       1 File(s) copied\r\r\n" + PROMPT, 0)
        self.assertEqual(self.read("x"), b"hello\nworld\x1a")

    def test_signals_the_parent_ignores_stay_ignored(self):
        # As under nohup, or a background job of a shell script.
        def ignore():
            for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
                signal.signal(sig, signal.SIG_IGN)

        env = clean_env()
        proc = subprocess.Popen([BINARY], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                cwd=self.dir, env=env, preexec_fn=ignore)
        self.addCleanup(proc.stdout.close)
        self.assertEqual(proc.stdout.read(len(PROMPT)), PROMPT)
        # The prompt follows the handlers' set-up; an ignored signal is
        # dropped as it is sent, and one the program caught would be taken
        # before its read could see the end of input.
        with open("/proc/%d/status" % proc.pid) as f:
            ignored = int(next(l for l in f if l.startswith("SigIgn:")).split()[1], 16)
        for sig in (signal.SIGHUP, signal.SIGINT, signal.SIGTERM):
            self.assertTrue(ignored & (1 << (sig - 1)), sig.name)
            os.kill(proc.pid, sig)
        proc.stdin.close()
        self.assertEqual((proc.wait(10), proc.stdout.read()), (0, b""))

    def test_a_closed_output_pipe_is_not_a_crash(self):
        # The reader is gone before the program writes its prompt: the prompt
        # reads no line, and the program ends by SIGPIPE, as other Linux
        # commands do; or, with the system's exit code, runs every line.
        with open(self.path("a"), "wb") as f:
            f.write(b"aa")
        lines = b"".join(b"a b%d\n" % n for n in range(3))
        for status, code, made in ((None, -signal.SIGPIPE, []), ("0", 0, ["b0", "b1", "b2"])):
            env = clean_env()
            if status is not None:
                env["VELTRIX_STATUS"] = status
            read_end, write_end = os.pipe()
            os.close(read_end)
            try:
                proc = subprocess.run([BINARY], input=lines, stdout=write_end,
                                      cwd=self.dir, env=env, timeout=30)
            finally:
                os.close(write_end)
            self.assertEqual((proc.returncode, sorted(os.listdir(self.dir))), (code, ["a"] + made),
                             status)


if __name__ == "__main__":
    unittest.main()
