"""The one reader of the command cases (tests/cases/*.cases, README.md
describes them), shared by the runners of every host: the simulated machine
(run_sim.py), the built binary (tests/e2e/test_cases.py) and COPY.EXE in the
DOS emulator (tests/dos/run_cases.py)."""

import calendar
import glob
import os
import re

# COPY_CASES names another folder of cases, to try new ones out.
CASES_DIR = os.environ.get("COPY_CASES") or os.path.dirname(os.path.abspath(__file__))

# 1999-01-01 00:00:00, the date of every fixture file; the binary runs in UTC
# so that this is also its DOS date.
FIXTURE_TIME = calendar.timegm((1999, 1, 1, 0, 0, 0))
ESCAPES = {"r": b"\r", "n": b"\n", "t": b"\t", "\\": b"\\", '"': b'"'}


PROMPT = b"Copy:- "


def counted(files):
    """The count line that ends every command past its analysis."""
    return b"%8d File(s) copied\r\r\n" % files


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
        self.has_console = False
        self.has_keys = False
        self.tail = None    # the command tail; None for a prompt session
        self.lines = []     # the lines typed at the prompt, an empty one after them
        self.prompt = False
        self.output = b""
        self.after = []
        self.absent = []

    def ran(self):
        return self.tail is not None or self.prompt

    def typed(self):
        """What the case types: its tail, or its lines one after another."""
        return self.tail if self.tail is not None else b" ".join(self.lines)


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


# The hosts a line may be kept to: the Linux host, whose names differ in
# case, or those with DOS's names (the simulated machine and the emulator).
HOSTS = ("linux", "dos")


def load_cases(folder=None, host=None):
    """The cases of a folder's tables, as `host` runs them: a line that
    starts with the name of another host is left out."""
    cases = []
    for path in sorted(glob.glob(os.path.join(folder or CASES_DIR, "*.cases"))):
        current = None
        with open(path, "rb") as f:
            lines = f.read().decode("latin-1").split("\n")
        for number, raw in enumerate(lines, 1):
            where = "%s:%d" % (os.path.basename(path), number)
            line = strip_comment(raw).replace("\t", " ").rstrip(" \r")
            word, at = next_word(line, 0)
            if not word:
                continue
            if word in HOSTS:
                if word != host:
                    continue
                word, at = next_word(line, at)
            if word == "case":
                if current is not None and not current.ran():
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
            after = c.tail is not None or c.prompt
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
                    c.has_console = True
                else:
                    c.keys += data
                    c.has_keys = True
            elif word in ("tail", "line") and not after:
                rest = line[at:].lstrip(" ")
                text = (parse_bytes(rest, 0, where)[0] if rest.startswith('"')
                        else rest.encode("latin-1"))
                if word == "line":
                    c.lines.append(text)
                elif c.lines:
                    raise CaseError("%s: a case has a tail or lines, not both" % where)
                else:
                    c.tail = text
            elif word == "prompt" and not after:
                if not c.lines:
                    raise CaseError("%s: prompt wants the lines typed before it" % where)
                if c.has_console or c.has_keys:
                    raise CaseError("%s: lines typed at the prompt take no input or keys" % where)
                c.prompt = True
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
        if current is not None and not current.ran():
            raise CaseError("%s: the case has no tail" % current.where)
    return cases


def has_twins(case):
    """Whether the case's names hold two alike but for case, which only the
    Linux host keeps apart: its names are then compared exactly."""
    names = [e.name for e in case.setup + case.after]
    return len({n.lower() for n in names}) < len(set(names))


def expected_tree(case, after=None, absent=None, exact=False):
    """What a case leaves: every name, folded (or, `exact`, as spelled),
    mapped to whether it is a directory; and the fixture files that must be
    as they were, by the same names. `after` and `absent` stand in for the
    case's own lists where a host answers otherwise."""
    after = case.after if after is None else after
    absent = case.absent if absent is None else absent
    key = (lambda name: name) if exact else (lambda name: name.lower())
    names = {}
    unchanged = {}
    for entry in case.setup:
        names[key(entry.name)] = entry.directory
        if not entry.directory:
            unchanged[key(entry.name)] = entry
    for entry in after:
        names[key(entry.name)] = False
        unchanged.pop(key(entry.name), None)
    for name in absent:
        names.pop(key(name), None)
        unchanged.pop(key(name), None)
    return names, unchanged


def strip_echo(output, lines):
    """The output of a prompt session without the echo of its typed lines:
    the emulator's keyboard and the simulated machine echo a typed line and
    its CR, a piped standard input on Linux echoes nothing."""
    kept = b""
    for line in list(lines) + [b""]:
        at = output.find(PROMPT)
        if at < 0:
            break
        kept += output[:at + len(PROMPT)]
        output = output[at + len(PROMPT):]
        if output.startswith(line + b"\r"):
            output = output[len(line) + 1:]
    return kept + output


def dash_in_a_name(tail):
    """Whether a '-' of the tail is a name's own: one that starts no switch,
    which only the Linux configuration's rule reads so (the DOS one, and
    the emulator, read a switch there)."""
    group = False
    for at, ch in enumerate(tail):
        letter = chr(ch).isascii() and chr(ch).isalpha()
        behind_group = group and at > 0 and chr(tail[at - 1]).isalpha()
        if not letter:
            group = False
        if ch == ord("-"):
            if at == 0 or tail[at - 1] in b" \t" or behind_group:
                group = True
            else:
                return True
    return False


def add_case_tests(test_class, check, loaded=None, host="dos"):
    """Gives `test_class` one test a case, each running `check(self, case)`
    as `host` runs it; a table that cannot be read is one failing test. The
    cases read are added to `loaded` when it is given."""
    try:
        cases = load_cases(host=host)
    except CaseError as error:
        def test_unreadable(self, why=str(error)):
            self.fail(why)
        test_class.test_unreadable = test_unreadable
        return
    if loaded is not None:
        loaded.extend(cases)
    for case in cases:
        def test(self, case=case):
            with self.subTest(where=case.where, tail=case.typed()):
                check(self, case)
        setattr(test_class, "test_" + case.name, test)
