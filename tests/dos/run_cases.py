"""The command cases of tests/cases through COPY.EXE in the DOS emulator, every
case in its own directory and all of them in one emulator start. The other
hosts run the same table, so every case the emulator can host must give the
same output, exit code and files here.

The table is written for '-' as the switch character and '/' as the path
separator; DOS has '/' and '\\', so both are changed over in the tail and in
the expected output.
"""

import os
import re
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cases"))

import emulator  # noqa: E402
from caselib import (FIXTURE_TIME, PROMPT, add_case_tests,  # noqa: E402
                     dash_in_a_name, expected_tree, strip_echo)
from emulator import make_files, tree  # noqa: E402

TOOLS = os.environ.get("COPY_DOS_TOOLS", "")
PROGRAM = os.environ.get("COPY_EXE", "")

TO_DOS = bytes.maketrans(b"-/", b"/\\")

# Where the emulator's error codes differ from those of DOS, the case expects
# the emulator's answer, and says why; the program is right either way. Each
# gives the output and the names no longer there afterwards.
COUNT_0 = b"       0 File(s) copied\r\r\n"
EMULATOR_ANSWERS = {
    "source_in_a_missing_directory": (
        "4300h on a name in a missing directory gives 2, where DOS gives 3",
        b"Invalid directory\r\n" + COUNT_0, ()),
    "destination_that_is_a_directory_is_refused": (
        "3Ch on a directory's name gives 2, where DOS gives 5",
        b"File not found\r\n" + COUNT_0, ()),
    "password_part_of_a_source_is_left_to_the_system": (
        "4300h on a name with a ';' part gives 3",
        b"A;PW\\*.*\r\r\nInvalid directory\r\n" + COUNT_0, ("b",)),
}


def to_dos(data):
    return data.translate(TO_DOS)


def expected_output(case):
    # The question's "(Y/N)" and the prompt are text, not paths.
    return to_dos(case.output).replace(b"(Y\\N)", b"(Y/N)").replace(to_dos(PROMPT), PROMPT)


def console_keys(data):
    """Console input as keys: CON is the keyboard, read a line at a time, and
    Enter gives CR LF; so no LF is typed after a CR and the input ends with
    Enter, which the line's reader needs."""
    keys = data.replace(b"\r\n", b"\r")
    if keys and not keys.endswith(b"\r"):
        keys += b"\r"
    return keys


def fits_8_3(path):
    for part in path.split("/"):
        if part in (".", ".."):
            continue
        if not re.fullmatch(r"[^. ]{1,8}(\.[^. ]{1,3})?", part):
            return False
    return True


def not_hosted(case):
    """Why the emulator cannot host a case, or None."""
    if dash_in_a_name(case.typed()):
        return "a dash inside a name: DOS has '/' as its switch character"
    entries = case.setup + case.after
    if any(e.read_only or e.hidden for e in entries):
        return "attributes: the emulator keeps no file attributes"
    long_names = [e.name for e in entries if not fits_8_3(e.name)]
    if long_names:
        return "long names (%s): the emulator's names are 8.3" % ", ".join(long_names)
    for typed in [case.tail] if case.tail is not None else case.lines:
        words = re.split(rb"[ \t,+]+", typed.strip())
        if words[0].rstrip(b":") == b"nul":
            return "a nul source: a read from the emulator's NUL never ends"
    if any(len(line) + 1 > emulator.KEYBOARD_KEYS for line in case.lines):
        return "a line typed at the prompt longer than the keyboard buffer's %d keys" % (
            emulator.KEYBOARD_KEYS)
    keys = console_keys(case.console)
    if emulator.longest_line(keys) > emulator.KEYBOARD_KEYS or len(keys) > emulator.KEYS_SIZE:
        return "a line of console input longer than the keyboard buffer's %d keys" % (
            emulator.KEYBOARD_KEYS)
    if b"\n" in console_keys(case.console):
        return "a line feed of its own cannot be typed"
    return None


session = None
cases = []
skipped = {}
runs = {}


def setUpModule():
    global session
    if not (os.path.isfile(PROGRAM) and emulator.dosbox()):
        raise unittest.SkipTest("COPY.EXE or the emulator is missing")
    session = emulator.Session(TOOLS, PROGRAM)
    session.load("RELEASE.COM")
    for case in cases:
        reason = not_hosted(case)
        if reason:
            skipped[case.name] = reason
            continue
        if case.tail is None:
            keys = b"".join(to_dos(line) + b"\r" for line in case.lines) + b"\r"
            run = session.add(tail=b"", keys=keys)
        else:
            run = session.add(tail=to_dos(case.tail), keys=console_keys(case.console),
                              stdin=case.keys)
        make_files(session.workdir(run), case.setup, FIXTURE_TIME)
        runs[case.name] = run
    session.start()
    sys.stderr.write("dates: the emulator does not keep a date set with 5701h, so the dates "
                     "of copies and renewals are left to the other hosts\n")
    for name, reason in skipped.items():
        sys.stderr.write("skipped %s: %s\n" % (name, reason))


def tearDownModule():
    if session is not None:
        session.close()


class EmulatorCases(unittest.TestCase):
    """One test per case, added below from the table."""

    maxDiff = None

    def check_case(self, case):
        if case.name in skipped:
            self.skipTest(skipped[case.name])
        run = runs[case.name]
        if run.code is None:
            self.fail("no exit code: the emulator stopped before this case ended\n"
                      + session.log[-2000:])
        expected = expected_output(case)
        after = case.after
        if case.name in EMULATOR_ANSWERS:
            why, expected, gone = EMULATOR_ANSWERS[case.name]
            sys.stderr.write("%s: the emulator answers otherwise: %s\n" % (case.name, why))
            after = [entry for entry in after if entry.name not in gone]
        output = run.output
        if case.tail is None:
            output = strip_echo(output, [to_dos(line) for line in case.lines])
        # Verify is as it was and break checking stays on.
        self.assertEqual((output, run.code, run.kind, run.verify, run.checking),
                         (expected, 0, 0, 0, 1))
        self.assertEqual(run.errors, b"", "handle 2")

        top = session.workdir(run)
        names, unchanged = expected_tree(case, after)
        found = tree(top)
        self.assertEqual({name: what[1] for name, what in found.items()}, names)
        # A date set with 5701h does not stick here: that of a plain copy
        # and that of a renewal are left to the other hosts.
        renewal = b"+,," in case.typed()
        for entry in list(unchanged.values()) + after:
            full = os.path.join(top, found[entry.name.lower()][0])
            with open(full, "rb") as f:
                self.assertEqual(f.read(), entry.data, entry.name)
            stamp = int(os.stat(full).st_mtime)
            if entry in unchanged.values():
                self.assertEqual(stamp, FIXTURE_TIME, "%s keeps its date" % entry.name)
            elif entry.date == "new" and not renewal:
                self.assertNotEqual(stamp, FIXTURE_TIME, "%s gets a new date" % entry.name)


add_case_tests(EmulatorCases, EmulatorCases.check_case, cases)

if __name__ == "__main__":
    unittest.main()
