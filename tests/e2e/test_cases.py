"""The command cases of tests/cases through the built binary on real files;
the same table runs on the simulated machine and in the DOS emulator, so the
hosts must agree."""

import os
import re
import stat
import sys
import unittest

from harness import CopyTestCase, user_xattrs_work

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cases"))
from caselib import FIXTURE_TIME, add_case_tests, expected_tree, has_twins  # noqa: E402


def dos_attributes(path):
    """The DOS attribute bits the Linux host keeps in an extended attribute."""
    try:
        value = os.getxattr(path, "user.DOSATTRIB")
    except OSError:
        return 0
    match = re.match(rb"0[xX]([0-9a-fA-F]+)", value)
    return int(match.group(1), 16) if match else 0


class CommandCases(CopyTestCase):
    """One test per case, added below from the table."""

    def make(self, entry):
        full = self.path(entry.name)
        if entry.directory:
            os.makedirs(full, exist_ok=True)
            return
        self.write(entry.name, entry.data)
        if entry.hidden:
            os.setxattr(full, "user.DOSATTRIB", b"0x22")
        os.utime(full, (FIXTURE_TIME, FIXTURE_TIME))
        if entry.read_only:
            os.chmod(full, 0o444)

    def tree(self, exact=False):
        """Every name under the directory, as DOS sees names: without regard
        to case (the Linux host may keep a found spelling the other lacks),
        or, `exact`, as spelled."""
        self.spelled = {}
        found = {}
        for top, dirs, files in os.walk(self.dir):
            rel = os.path.relpath(top, self.dir)
            for names, directory in ((dirs, True), (files, False)):
                for name in names:
                    path = os.path.normpath(os.path.join(rel, name))
                    key = path if exact else path.lower()
                    self.spelled[key] = path
                    found[key] = directory
        return found

    def check_file(self, entry, what, date):
        key = entry.name if self.exact else entry.name.lower()
        full = self.path(self.spelled.get(key, entry.name))
        if not os.path.isfile(full):
            return
        st = os.stat(full)
        with open(full, "rb") as f:
            self.assertEqual(f.read(), entry.data, "%s %s" % (what, entry.name))
        read_only = not st.st_mode & stat.S_IWUSR
        hidden = os.path.basename(full).startswith(".") or bool(dos_attributes(full) & 0x02)
        self.assertEqual((read_only, hidden), (entry.read_only, entry.hidden),
                         "%s %s: read-only, hidden" % (what, entry.name))
        if date is not None:
            self.assertEqual(int(st.st_mtime) == FIXTURE_TIME, date == "same",
                             "%s %s: date %d" % (what, entry.name, st.st_mtime))

    def run_case(self, case):
        if any(e.hidden for e in case.setup + case.after) and not user_xattrs_work(self.dir):
            self.skipTest("no user extended attributes here")
        for entry in case.setup:
            self.make(entry)
        # The table holds the system's exit codes, which every host gives.
        env = {"TZ": "UTC", "VELTRIX_STATUS": "0"}
        if case.tail is None:
            # The lines come through a pipe, which echoes nothing.
            typed = b"".join(line + b"\r\n" for line in case.lines) + b"\r\n"
            self.assertOutput(self.run_copy(stdin=typed, env=env), case.output, 0)
        else:
            # An argument's control character belongs to its name, where a DOS
            # tail ends at it (test_copy_command shows both on the binary).
            if re.search(rb"[\x01-\x08\x0a-\x1f]", case.tail):
                self.skipTest("a control character in an argument is a name's byte")
            # The tail goes over as its bytes, an argument between each two
            # blanks or tabs, which the host joins back with one blank each.
            result = self.run_copy(*re.split(rb"[ \t]", case.tail), stdin=case.input, env=env)
            self.assertOutput(result, case.output, 0)

        self.exact = has_twins(case)
        expected, unchanged = expected_tree(case, exact=self.exact)
        self.assertEqual(self.tree(self.exact), expected)
        for entry in unchanged.values():
            self.check_file(entry, "unchanged", "same")
        for entry in case.after:
            self.check_file(entry, "afterwards", entry.date)


add_case_tests(CommandCases, CommandCases.run_case, host="linux")

if __name__ == "__main__":
    unittest.main()
