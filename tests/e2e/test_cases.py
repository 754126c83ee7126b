"""The command cases of tests/cases through the built binary on real files;
the same table runs on the simulated machine, so the two hosts must agree."""

import calendar
import glob
import os
import re
import stat
import unittest

from harness import CopyTestCase, counted, user_xattrs_work

# COPY_CASES names another folder of cases, to try new ones out.
CASES_DIR = os.environ.get("COPY_CASES") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "cases")

# 1999-01-01 00:00:00, the date of every fixture file; the binary runs in UTC
# so that this is also its DOS date.
FIXTURE_TIME = calendar.timegm((1999, 1, 1, 0, 0, 0))
ESCAPES = {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\", '"': b'"'}


class CaseError(Exception):
    pass


class Entry:
    def __init__(self, name, data=b"", directory=False):
        self.name = name
        self.data = data
        self.directory = directory
        self.read_only = False
        self.hidden = False
        self.date = None  # None: not looked at; "same" or "new"


class Case:
    def __init__(self, name, where):
        self.name = name
        self.where = where
        self.setup = []
        self.input = b""
        self.console = b""  # the input lines alone, and the keys alone,
        self.keys = b""     # for a host that reads them apart
        self.tail = None
        self.output = b""
        self.after = []
        self.absent = []


def parse_bytes(line, at, where):
    """The BYTES pieces from `at`; returns them and where they end."""
    out = b""
    while True:
        while at < len(line) and line[at] == " ":
            at += 1
        if at >= len(line) or line[at] != '"':
            return out, at
        piece = b""
        at += 1
        while True:
            if at >= len(line):
                raise CaseError("%s: unterminated string" % where)
            c = line[at]
            if c == '"':
                break
            if c != "\\":
                piece += c.encode("latin-1")
                at += 1
                continue
            at += 1
            code = line[at] if at < len(line) else ""
            if code == "x":
                digits = line[at + 1:at + 3]
                if not re.fullmatch(r"[0-9a-fA-F]{2}", digits):
                    raise CaseError("%s: \\x wants two hex digits" % where)
                piece += bytes([int(digits, 16)])
                at += 3
            elif code in ESCAPES:
                piece += ESCAPES[code]
                at += 1
            else:
                raise CaseError("%s: unknown escape" % where)
        at += 1
        times = 1
        if at < len(line) and line[at] == "*":
            match = re.match(r"\*(\d+)", line[at:])
            if not match:
                raise CaseError("%s: '*' wants a count" % where)
            times = int(match.group(1))
            at += len(match.group(0))
        out += piece * times


def next_word(line, at):
    while at < len(line) and line[at] == " ":
        at += 1
    start = at
    while at < len(line) and line[at] != " ":
        at += 1
    return line[start:at], at


def strip_comment(line):
    quoted = False
    i = 0
    while i < len(line):
        c = line[i]
        if c == "\\" and quoted:
            i += 1
        elif c == '"':
            quoted = not quoted
        elif c == "#" and not quoted and (i == 0 or line[i - 1] == " "):
            return line[:i]
        i += 1
    return line


def parse_file(line, at, where, after):
    name, at = next_word(line, at)
    if not name:
        raise CaseError("%s: file wants a name" % where)
    data, at = parse_bytes(line, at, where)
    entry = Entry(name, data)
    for flag in line[at:].split():
        if flag == "readonly":
            entry.read_only = True
        elif flag == "hidden":
            entry.hidden = True
        elif after and flag == "same-date":
            entry.date = "same"
        elif after and flag == "new-date":
            entry.date = "new"
        else:
            raise CaseError("%s: unknown flag %s" % (where, flag))
    return entry


def load_cases():
    cases = []
    for path in sorted(glob.glob(os.path.join(CASES_DIR, "*.cases"))):
        current = None
        with open(path, "rb") as f:
            lines = f.read().decode("latin-1").split("\n")
        for number, raw in enumerate(lines, 1):
            where = "%s:%d" % (os.path.basename(path), number)
            line = strip_comment(raw).replace("\t", " ").rstrip(" \r")
            word, at = next_word(line, 0)
            if not word:
                continue
            if word == "case":
                if current is not None and current.tail is None:
                    raise CaseError("%s: the case before has no tail" % where)
                name = next_word(line, at)[0]
                if not re.fullmatch(r"\w+", name, re.ASCII):
                    raise CaseError("%s: a case is named with letters, digits and '_'" % where)
                if any(c.name == name for c in cases):
                    raise CaseError("%s: a second case named %s" % (where, name))
                current = Case(name, where)
                cases.append(current)
                continue
            if current is None:
                raise CaseError("%s: a line before the first case" % where)
            c = current
            after = c.tail is not None
            if word == "file":
                (c.after if after else c.setup).append(parse_file(line, at, where, after))
            elif word == "dir" and not after:
                c.setup.append(Entry(next_word(line, at)[0], directory=True))
            elif word in ("input", "keys") and not after:
                # Both reach the binary through its standard input.
                data = parse_bytes(line, at, where)[0]
                c.input += data
                if word == "input":
                    c.console += data
                else:
                    c.keys += data
            elif word == "tail" and not after:
                rest = line[at:].lstrip(" ")
                c.tail = (parse_bytes(rest, 0, where)[0] if rest.startswith('"')
                          else rest.encode("latin-1"))
            elif word == "out" and after:
                kind, mark = next_word(line, at)
                if kind == "echo":
                    c.output += next_word(line, mark)[0].encode("latin-1") + b"\r\r\n"
                elif kind == "count":
                    c.output += counted(int(next_word(line, mark)[0]))
                else:
                    c.output += parse_bytes(line, at, where)[0]
            elif word == "absent" and after:
                c.absent.append(next_word(line, at)[0])
            else:
                raise CaseError("%s: unexpected '%s'" % (where, word))
        if current is not None and current.tail is None:
            raise CaseError("%s: the case has no tail" % current.where)
    return cases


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

    def tree(self):
        """Every name under the directory, as DOS sees names: without regard
        to case (the Linux host may keep a found spelling the other lacks)."""
        self.spelled = {}
        found = {}
        for top, dirs, files in os.walk(self.dir):
            rel = os.path.relpath(top, self.dir)
            for names, directory in ((dirs, True), (files, False)):
                for name in names:
                    path = os.path.normpath(os.path.join(rel, name))
                    self.spelled[path.lower()] = path
                    found[path.lower()] = directory
        return found

    def check_file(self, entry, what, date):
        full = self.path(self.spelled.get(entry.name.lower(), entry.name))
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
        # An argument's control character belongs to its name, where a DOS
        # tail ends at it (test_copy_command shows both on the binary).
        if re.search(rb"[\x01-\x08\x0a-\x1f]", case.tail):
            self.skipTest("a control character in an argument is a name's byte")
        # The tail goes over as its bytes, an argument between each two blanks
        # or tabs, which the host joins back with one blank each.
        result = self.run_copy(*re.split(rb"[ \t]", case.tail), stdin=case.input,
                               env={"TZ": "UTC"})
        self.assertOutput(result, case.output, 0)

        expected = {}
        unchanged = {}
        for entry in case.setup:
            expected[entry.name.lower()] = entry.directory
            if not entry.directory:
                unchanged[entry.name.lower()] = entry
        for entry in case.after:
            expected[entry.name.lower()] = False
            unchanged.pop(entry.name.lower(), None)
        for name in case.absent:
            expected.pop(name.lower(), None)
            unchanged.pop(name.lower(), None)
        self.assertEqual(self.tree(), expected)
        for entry in unchanged.values():
            self.check_file(entry, "unchanged", "same")
        for entry in case.after:
            self.check_file(entry, "afterwards", entry.date)


def add_case_tests():
    try:
        cases = load_cases()
    except CaseError as error:
        # A table that cannot be read is one failing test.
        def test_unreadable(self, why=str(error)):
            self.fail(why)
        CommandCases.test_unreadable = test_unreadable
        return
    for case in cases:
        def test(self, case=case):
            with self.subTest(where=case.where, tail=case.tail):
                self.run_case(case)
        setattr(CommandCases, "test_" + case.name, test)


add_case_tests()

if __name__ == "__main__":
    unittest.main()
