"""The command cases of tests/cases on the simulated machine; the same table
runs through the built binary and in the DOS emulator, so the hosts must
agree."""

import os
import unittest

from caselib import add_case_tests, dash_in_a_name, expected_tree, strip_echo
from simulated import FIXTURE_CLOCK, FIXTURE_DATE, HIDDEN, READ_ONLY, Machine

# The configuration the runner's program was built in: "linux" or "dos".
CONFIG = os.environ.get("COPY_SIM_CONFIG", "linux")
machine = None


def setUpModule():
    global machine
    machine = Machine()


def tearDownModule():
    if machine is not None:
        machine.close()


class SimulatedCases(unittest.TestCase):
    """One test per case, added below from the table."""

    maxDiff = None

    def check_file(self, found, entry, what, date):
        self.assertEqual(found.data, entry.data, "%s %s" % (what, entry.name))
        self.assertEqual((bool(found.attributes & READ_ONLY), bool(found.attributes & HIDDEN)),
                         (entry.read_only, entry.hidden),
                         "%s %s: read-only, hidden" % (what, entry.name))
        if date is not None:
            same = (found.date, found.time) == (FIXTURE_DATE, FIXTURE_CLOCK)
            self.assertEqual(same, date == "same", "%s %s: date %d time %d" % (
                what, entry.name, found.date, found.time))

    def run_case(self, case):
        if CONFIG != "linux" and dash_in_a_name(case.typed()):
            self.skipTest("a dash inside a name is a switch in the DOS configuration")
        result = machine.run(case.tail, case.setup,
                             console=case.console if case.has_console else None,
                             keys=case.keys if case.has_keys else None, lines=case.lines)
        output = result.output if case.tail is not None else strip_echo(result.output, case.lines)
        # The verify setting is put back after every command.
        self.assertEqual((output, result.code, result.verify), (case.output, 0, False))
        names, unchanged = expected_tree(case)
        self.assertEqual({name: f.directory for name, f in result.found.items()}, names)
        for name, entry in unchanged.items():
            self.check_file(result.found[name], entry, "unchanged", "same")
        for entry in case.after:
            found = result.found.get(entry.name.lower())
            if found is not None:
                self.check_file(found, entry, "afterwards", entry.date)


add_case_tests(SimulatedCases, SimulatedCases.run_case)

if __name__ == "__main__":
    unittest.main()
