"""Random commands over random small fixtures, each run on the simulated
machine, through the Linux binary and as COPY.EXE in the DOS emulator; the
console bytes, the exit code and the files left must be alike on every host
that can host the command.

    python3 differential.py --seed 7 --count 2000     # by hand, longer
    python3 differential.py --replay 7:133            # one command again
    python3 differential.py --endless --keep found/   # new seeds until stopped
    python3 differential.py --replay-kept found/      # each kept command again

The commands are written with '/' as the switch character and '\\' as the
path separator, as DOS has them; the simulated machine and Linux run a
third of them with '-' and '/' instead. Linux is compared with the simulated
machine in the Linux configuration, the emulator with it in the DOS one, and
the two configurations with each other. What a host cannot host is left out
for it, with the reason; what the emulator answers otherwise than DOS is
recognised and told apart (EMULATOR_ANSWERS).
The environment names the hosts: COPY_SIM_RUNNER and COPY_SIM_RUNNER_DOS
(the runner in each configuration), COPY_BINARY, and COPY_EXE with
COPY_DOS_TOOLS (the emulator is left out without them or without dosbox). The exit status is 1 when any host differs from another.
"""

import argparse
import collections
import json
import os
import random
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "cases"))
sys.path.insert(0, os.path.join(HERE, "..", "dos"))

import emulator  # noqa: E402
from caselib import FIXTURE_TIME, Entry, strip_echo  # noqa: E402
from simulated import FIXTURE_CLOCK, FIXTURE_DATE, HIDDEN, READ_ONLY, Machine  # noqa: E402

BUFFER = 59904  # the transfer buffer
PROMPT = b"Copy:- "

# --- The generator ----------------------------------------------------------

FILE_NAMES = ["a", "b.txt", "c.txt", "d.dat", "e1.txt", "x.bak"]
SUB_NAMES = ["f.txt", "g", "h.dat"]
SIZES = [0, 1, 2, 7, 100, 4095, BUFFER - 1, BUFFER, BUFFER + 1, 2 * BUFFER - 1, 2 * BUFFER + 3]
SWITCHES = "abvzc"


class Trial:
    """One command: its fixture and what it is given."""

    def __init__(self, seed, number):
        self.seed = seed
        self.number = number
        self.entries = []
        self.tail = None    # bytes, or None for lines typed at the prompt
        self.lines = []     # lines typed at the prompt, a blank one ending them
        self.console = None  # what reading con gives
        self.keys = None     # the answers to /c
        self.con_destination = False
        self.dash = False
        self.status = False
        self.nul_source = False

    @property
    def label(self):
        return "%d:%d" % (self.seed, self.number)

    def describe(self):
        def shown(e):
            if e.directory:
                return "%s/" % e.name
            marks = ("r" if e.read_only else "") + ("h" if e.hidden else "")
            return "%s(%d%s)" % (e.name, len(e.data), " " + marks if marks else "")
        files = ", ".join(shown(e) for e in self.entries)
        what = ("tail %r" % self.tail if self.tail is not None
                else "lines %r" % [line for line in self.lines])
        extra = ""
        if self.console is not None:
            extra += " con %r" % self.console
        if self.keys is not None:
            extra += " keys %r" % self.keys
        if self.dash:
            extra += " (with '-' and '/' on the simulated machine and Linux)"
        return "%s: %s over [%s]%s" % (self.label, what, files, extra)


# --- Kept commands ----------------------------------------------------------

# A divergent command is kept whole, its fixture with it, so that it replays
# as it was found whatever the generator makes of its seed later.
TRIAL_FIELDS = ["tail", "lines", "console", "keys", "con_destination", "dash", "status",
                "nul_source"]


def to_text(value):
    if isinstance(value, bytes):
        return {"bytes": value.decode("latin-1")}
    if isinstance(value, list):
        return [to_text(v) for v in value]
    return value


def from_text(value):
    if isinstance(value, dict):
        return value["bytes"].encode("latin-1")
    if isinstance(value, list):
        return [from_text(v) for v in value]
    return value


def save_trial(trial, directory, hosts, what):
    """Writes the trial as a case of its own; answers its path."""
    os.makedirs(directory, exist_ok=True)
    path = os.path.join(directory, "%d-%d.json" % (trial.seed, trial.number))
    kept = {
        "seed": trial.seed, "number": trial.number, "hosts": hosts, "difference": what,
        "entries": [{"name": e.name, "data": to_text(e.data), "directory": e.directory,
                     "read_only": e.read_only, "hidden": e.hidden} for e in trial.entries],
    }
    for field in TRIAL_FIELDS:
        kept[field] = to_text(getattr(trial, field))
    with open(path, "w", encoding="utf-8") as out:
        json.dump(kept, out, indent=1)
        out.write("\n")
    return path


def load_trial(path):
    with open(path, encoding="utf-8") as kept_file:
        kept = json.load(kept_file)
    trial = Trial(kept["seed"], kept["number"])
    for e in kept["entries"]:
        entry = Entry(e["name"], from_text(e["data"]), e["directory"])
        entry.read_only = e["read_only"]
        entry.hidden = e["hidden"]
        trial.entries.append(entry)
    for field in TRIAL_FIELDS:
        setattr(trial, field, from_text(kept[field]))
    return trial


def random_bytes(rng, size):
    """Text with line ends, bytes with bit 7 set, and 0x1A here and there."""
    out = bytearray()
    while len(out) < size:
        pick = rng.random()
        if pick < 0.02:
            out += b"\x1a"
        elif pick < 0.1:
            out.append(rng.randrange(0x80, 0x100))
        elif pick < 0.15:
            out += b"\r\n"
        else:
            out.append(rng.randrange(0x20, 0x7f))
    return bytes(out[:size])


def fixture(rng):
    entries = []
    big = 0
    for name in rng.sample(FILE_NAMES, rng.randint(1, 4)):
        size = rng.choice(SIZES)
        # Keep each fixture small: at most one file past two buffers.
        if size > BUFFER + 1:
            if big:
                size = rng.randrange(0, 64)
            big += 1
        entry = Entry(name, random_bytes(rng, size))
        # Attributes, which the emulator does not keep: now and then.
        entry.read_only = rng.random() < 0.06
        entry.hidden = rng.random() < 0.04
        entries.append(entry)
    if rng.random() < 0.6:
        entries.append(Entry("sub", directory=True))
        for name in rng.sample(SUB_NAMES, rng.randint(0, 2)):
            entries.append(Entry("sub/" + name, random_bytes(rng, rng.choice(SIZES[:6]))))
    return entries


def switch(rng):
    return "/" + rng.choice(SWITCHES)


def switches(rng, most):
    return "".join(" " + switch(rng) for _ in range(rng.randint(0, most)))


def glued(rng, word, glue=True):
    """A name, with now and then a switch glued to it."""
    if glue and rng.random() < 0.15:
        word += switch(rng)
    return word


def source_name(rng, names, devices):
    pick = rng.random()
    if pick < 0.45 and names:
        return rng.choice(names)
    if pick < 0.7:
        return rng.choice(["*.txt", "*.*", "*", "?.txt", "*.dat", "a*", "sub\\*.*", "sub",
                           "sub\\", "sub\\f.txt", "*."])
    if pick < 0.8 and devices:
        return rng.choice(devices)
    return rng.choice(["missing", "nodir\\a", "q.txt", "A", "B.TXT"])


def destination(rng, names):
    pick = rng.random()
    if pick < 0.3:
        return rng.choice(["out", "new.txt", "c.new", "sub\\new"])
    if pick < 0.45:
        return rng.choice(["sub", "sub\\", "sub\\."])
    if pick < 0.6:
        return rng.choice(["*.bak", "*.", "x*.*", "sub\\*.cpy"])
    if pick < 0.75:
        return rng.choice(["nul", "con", "nul:"])
    if pick < 0.9 and names:
        return rng.choice(names)
    return rng.choice(["nodir\\x", "a"])


def command(rng, names, allow_console, allow_confirm, glue=True):
    """One command line; whether con is one of its sources, whether con is
    its destination, and whether nul is one of its sources."""
    devices = ["nul"] + (["con"] if allow_console else [])
    words = [switches(rng, 2).strip()]
    con_source = con_destination = nul_source = False
    if rng.random() < 0.08:
        # A renewal, or an odd form the analysis refuses.
        words.append(rng.choice(["%s+,," % rng.choice(names or ["a"]), "a=b", "a b c", "/q a",
                                 "a,", "a+", "+ a b", "a,,b"]))
    else:
        sources = []
        plain = []
        for _ in range(rng.choice([1, 1, 1, 2, 2, 3])):
            name = source_name(rng, names, devices)
            con_source |= name == "con"
            nul_source |= name == "nul"
            if name == "con":
                # The console is read once: a second would share its input.
                devices = ["nul"]
                con_source = True
            plain.append(name)
            sources.append(glued(rng, name, glue))
        plus = [rng.choice(["+", " + ", "+ ", " +"]) for _ in sources[1:]]
        words.append(sources[0] + "".join(p + name for p, name in zip(plus, sources[1:])))
        if rng.random() < 0.8:
            name = destination(rng, names)
            con_destination = name == "con"
            words.append(rng.choice([" ", " ", ","]) + glued(rng, name, glue))
        if con_source and not (plain[0] == "con" and len(words) == 3):
            # Whether a con further on is read or written is the program's
            # own reading of the line: the emulator, whose CON writes to its
            # screen, is asked only where con is plainly the source.
            con_destination = True
    words.append(switches(rng, 2))
    line = " ".join(word for word in words if word).replace("  ", " ").strip()
    if not allow_confirm or con_source:
        # The answers and con would share one input, in an order only the
        # run decides.
        line = line.replace("/c", "/v")
    line = line.lower() if rng.random() < 0.8 else line.upper()
    return line, con_source, con_destination, nul_source


def prompt_line(rng, names, allow_console, glue):
    """A line typed at the prompt; most are short enough for the emulator's
    keyboard buffer."""
    for _ in range(30):
        made = command(rng, names, allow_console, False, glue)
        if len(made[0]) < emulator.KEYBOARD_KEYS or rng.random() < 0.02:
            break
    return made


def console_input(rng):
    lines = []
    for _ in range(rng.randint(0, 3)):
        lines.append(bytes(rng.choice(b"abcXYZ \xe9") for _ in range(rng.randint(0, 12))))
    return b"\r\n".join(lines + [b"end\x1a"])


def generate(seed, number):
    rng = random.Random("%d:%d" % (seed, number))
    trial = Trial(seed, number)
    trial.entries = fixture(rng)
    names = [e.name.replace("/", "\\") for e in trial.entries if not e.directory]
    # The simulated machine and Linux run a third of the commands with '-'
    # as the switch character and '/' as the separator; glued switches
    # then read otherwise ("a-b" is a name), so these have none.
    trial.dash = rng.random() < 0.3
    # Half of them end with an exit code that tells a failure, which only
    # the simulated machine and Linux can be asked for.
    trial.status = rng.random() < 0.5
    # Some files of the fixture are spelled in capitals, which the names of
    # the command reach regardless of case.
    for entry in trial.entries:
        if not entry.directory and "/" not in entry.name and rng.random() < 0.15:
            entry.name = entry.name.upper()
    if rng.random() < 0.25:
        # Several lines at the prompt. None reads con: what a line that
        # failed early left unread would be typed at the next prompt on
        # one host and not on another.
        count = rng.randint(2, 3)
        made = [prompt_line(rng, names, False, not trial.dash) for i in range(count)]
        trial.lines = [m[0].encode("latin-1") for m in made]
    else:
        made = [command(rng, names, True, True, not trial.dash)]
        trial.tail = made[0][0].encode("latin-1")
    trial.con_destination = any(m[2] for m in made)
    trial.nul_source = any(m[3] for m in made)
    if any(m[1] for m in made):
        trial.console = console_input(rng)
    elif trial.tail is not None and b"/c" in trial.tail.lower():
        trial.keys = bytes(rng.choice(b"yYnNyq") for _ in range(16))
    return trial


# --- The hosts --------------------------------------------------------------

TO_DASH = bytes.maketrans(b"/\\", b"-/")


def to_dash(data):
    """Text for '-' as the switch character and '/' as the separator."""
    return data.translate(TO_DASH).replace(b"(Y-N)", b"(Y/N)")


def host_tail(trial):
    return to_dash(trial.tail) if trial.dash and trial.tail is not None else trial.tail


def host_lines(trial):
    return [to_dash(line) for line in trial.lines] if trial.dash else trial.lines


class Outcome:
    """What a run showed and left: console bytes, exit code, and every file
    and directory by folded name (None for a directory), with each file's
    marks: whether its date is new, whether it is read-only and hidden."""

    def __init__(self, output, code, files, fresh):
        self.output = output
        self.code = code
        self.files = files
        self.fresh = fresh

    def key(self, dates=True):
        return (self.output, self.code, self.files, self.fresh if dates else None)


def words_of(tail):
    return [word for word in tail.split(b" ") if word]


def run_sim(machine, trial, as_written=False):
    """The command on the simulated machine: in the form the Linux binary
    is given, or `as_written` for DOS."""
    dash = trial.dash and not as_written
    switch = "-" if dash else "/"
    tail = trial.tail if as_written else host_tail(trial)
    lines = trial.lines if as_written else host_lines(trial)
    if trial.tail is None:
        result = machine.run(None, trial.entries, switch=switch, console=trial.console,
                             lines=lines, status=trial.status)
    else:
        result = machine.run(tail, trial.entries, switch=switch, console=trial.console,
                             keys=trial.keys, status=trial.status)
    files = {name: (None if f.directory else f.data) for name, f in result.found.items()}
    fresh = {name: ((f.date, f.time) != (FIXTURE_DATE, FIXTURE_CLOCK),
                    bool(f.attributes & READ_ONLY), bool(f.attributes & HIDDEN))
             for name, f in result.found.items() if not f.directory}
    output = result.output if trial.tail is not None else strip_echo(result.output, lines)
    return Outcome(output, result.code, files, fresh)


def linux_tree(top):
    files = {}
    fresh = {}
    for where, dirs, names in os.walk(top):
        rel = os.path.relpath(where, top)
        for name in dirs:
            files[os.path.normpath(os.path.join(rel, name)).lower()] = None
        for name in names:
            path = os.path.join(where, name)
            key = os.path.normpath(os.path.join(rel, name)).lower()
            with open(path, "rb") as f:
                files[key] = f.read()
            st = os.stat(path)
            try:
                hidden = bool(int(os.getxattr(path, "user.DOSATTRIB")[:4], 16) & HIDDEN)
            except (OSError, ValueError):
                hidden = False
            fresh[key] = (int(st.st_mtime) != FIXTURE_TIME, not st.st_mode & stat.S_IWUSR,
                          hidden or name.startswith("."))
    return files, fresh


def run_linux(binary, trial):
    top = tempfile.mkdtemp(prefix="copy-diff-")
    try:
        emulator.make_files(top, trial.entries, FIXTURE_TIME)
        for entry in trial.entries:
            full = os.path.join(top, entry.name)
            if entry.hidden:
                os.setxattr(full, "user.DOSATTRIB", b"0x22")
            if entry.read_only:
                os.chmod(full, 0o444)
        env = {k: v for k, v in os.environ.items() if not k.startswith("VELTRIX_")}
        env.update(TZ="UTC", VELTRIX_PROGRESS="0")
        if not trial.dash:
            env["VELTRIX_SWITCHAR"] = "/"
        # The status the system gives unless the trial asks for the failure's.
        env["VELTRIX_STATUS"] = "1" if trial.status else "0"
        if trial.tail is None:
            args = []
            stdin = b"".join(line + b"\r\n" for line in host_lines(trial))
            stdin += (trial.console + b"\r\n" if trial.console is not None else b"") + b"\r\n"
        else:
            args = words_of(host_tail(trial))
            stdin = trial.console if trial.console is not None else (trial.keys or b"")
        done = subprocess.run([binary] + args, input=stdin, stdout=subprocess.PIPE, cwd=top,
                              env=env, timeout=60)
        files, fresh = linux_tree(top)
        return Outcome(done.stdout, done.returncode, files, fresh)
    finally:
        shutil.rmtree(top, True)


def dos_keys(data):
    """Console input as keys: Enter gives CR LF, so no LF is typed."""
    keys = data.replace(b"\r\n", b"\r")
    return keys if keys.endswith(b"\r") else keys + b"\r"


def dos_not_hosted(trial):
    """Why the emulator cannot host a command, or None."""
    if any(e.read_only or e.hidden for e in trial.entries):
        return "attributes: the emulator keeps no file attributes"
    if trial.con_destination:
        return ("con where the program may write it: the emulator's CON writes to its "
                "screen, not to handle 1")
    if trial.nul_source:
        return "a nul source: a read from the emulator's NUL never ends"
    if trial.console is not None:
        keys = dos_keys(trial.console)
        if emulator.longest_line(keys) > emulator.KEYBOARD_KEYS:
            return "a line of console input longer than the keyboard buffer"
    if any(len(line) + 1 > emulator.KEYBOARD_KEYS for line in trial.lines):
        return "a prompt line longer than the keyboard buffer"
    return None


# Where the emulator's answers differ from those of DOS, as in tests/dos:
# what the other hosts show, and what the emulator shows instead.
EMULATOR_ANSWERS = [
    # A source in a missing directory is taken for a file that is not
    # there: no directory's "*.*" in its echo, and "File not found" where
    # the search of its directory would find the directory missing.
    ("4300h on a name in a missing directory gives 2, where DOS gives 3",
     rb"(?m)^[^\r\n]*[\\/]\*\.\*\r\r\nInvalid directory\r\n", b"Invalid directory\r\n"),
    ("4300h on a name in a missing directory gives 2, where DOS gives 3",
     rb"[\\/]\*\.\*(\r\r\nInvalid directory\r\n)", rb"\1"),
    ("4300h on a name in a missing directory gives 2, where DOS gives 3",
     rb"[\\/][^\\/\r\n]*\r\r\nInvalid directory\r\n", b"\r\r\nFile not found\r\n"),
    ("3Ch on a directory's name gives 2, where DOS gives 5",
     rb"Access denied\r\n", b"File not found\r\n"),
    # A declined source is still opened and closed; when it is the open
    # destination, a system that shares files refuses the second open.
    ("the emulator shares no files (as DOS without its sharing support)",
     rb"File Sharing Conflict\r\n", b""),
]


def run_dos_batch(trials, tools, program):
    """Every trial the emulator hosts, in as few starts as it takes; returns
    label: Outcome. A run that never ends stops its start: it is told as
    such, and the runs behind it go in another start."""
    outcomes = {}
    while trials:
        session = emulator.Session(tools, program)
        runs = []
        try:
            session.load("RELEASE.COM")
            for trial in trials:
                if trial.tail is None:
                    keys = b"".join(line + b"\r" for line in trial.lines)
                    if trial.console is not None:
                        keys += dos_keys(trial.console)
                    keys += b"\r"
                    run = session.add(tail=b"", keys=keys)
                elif trial.console is not None:
                    run = session.add(tail=b" " + trial.tail, keys=dos_keys(trial.console))
                else:
                    run = session.add(tail=b" " + trial.tail, stdin=trial.keys or b"")
                emulator.make_files(session.workdir(run), trial.entries, FIXTURE_TIME)
                runs.append((trial, run))
            session.start(timeout=30 + len(trials))
            left = []
            for trial, run in runs:
                if left:
                    left.append(trial)
                    continue
                if run.code is None:
                    outcomes[trial.label] = Outcome(b"<it never ended>", None, {}, {})
                    left.append(None)
                    continue
                files, fresh = linux_tree(session.workdir(run))
                output = run.output or b""
                if trial.tail is None:
                    output = strip_echo(output, trial.lines)
                outcomes[trial.label] = Outcome(output, run.code, files, fresh)
            trials = left[1:]
        finally:
            session.close()
    return outcomes


# --- Comparing --------------------------------------------------------------


def first_difference(a, b):
    if a.output != b.output:
        at = next((i for i in range(min(len(a.output), len(b.output)))
                   if a.output[i] != b.output[i]), min(len(a.output), len(b.output)))
        return "output from byte %d: %r / %r" % (at, a.output[max(0, at - 20):at + 60],
                                                  b.output[max(0, at - 20):at + 60])
    if a.code != b.code:
        return "exit code %r / %r" % (a.code, b.code)
    names = sorted(set(a.files) | set(b.files))
    for name in names:
        x, y = a.files.get(name, "<absent>"), b.files.get(name, "<absent>")
        if x != y:
            def show(v):
                return v if isinstance(v, str) or v is None else "%d bytes %r" % (len(v), v[:40])
            return "file %s: %s / %s" % (name, show(x), show(y))
    for name in names:
        if a.fresh.get(name) != b.fresh.get(name):
            return "file %s: new date, read-only, hidden %r / %r" % (
                name, a.fresh.get(name), b.fresh.get(name))
    return None


def emulator_answer(reference, dos):
    """The reasons when the emulator's outcome is its known deviations from
    the reference's."""
    if (reference.code, reference.files) != (dos.code, dos.files):
        return None
    for chosen in range(1, 1 << len(EMULATOR_ANSWERS)):
        output = reference.output
        whys = []
        for bit, (why, theirs, its_own) in enumerate(EMULATOR_ANSWERS):
            if chosen & (1 << bit):
                output = re.sub(theirs, its_own, output)
                if why not in whys:
                    whys.append(why)
        if output == dos.output:
            return "; ".join(whys)
    return None


def words_of_command(trial):
    """The names of a command, without its switches."""
    text = trial.tail if trial.tail is not None else b" ".join(trial.lines)
    names = []
    for word in re.split(rb"[ ,+]+", text.lower()):
        word = re.sub(rb"/[a-z]", b"", word)
        if word:
            names.append(word)
    return names


def names_missing_directory(trial):
    """Whether a name of the command lies in a directory that is not there,
    or goes through a file: the system's answer for it is where the
    emulator parts from DOS."""
    directories = {e.name.lower().encode("latin-1") for e in trial.entries if e.directory}
    for name in words_of_command(trial):
        if b"/" in name:
            return True
        if b"\\" in name.rstrip(b"\\"):
            parent = name.rstrip(b"\\").rsplit(b"\\", 1)[0]
            if parent not in directories:
                return True
    return False


DEVICE_BEHIND_DIRECTORY = (
    "a device name behind a directory or with an extension (sub\\con, con.bak, con.) is a "
    "file on the simulated machine and on Linux, and the device on DOS; left to the lead")
DEVICES = {"con", "nul", "prn", "aux", "lpt1", "com1"}


FOUND_DEVICE_NAME = (
    "a found file named like a device (sub\\nul) is a file on Linux, as Linux names it, and the "
    "device on the simulated machine")
PATTERN_DOT = (
    "a name a pattern gives no extension ends in its '.' in the DOS configuration and is made "
    "without it in the Linux one")


def without_device_files(reference, dos):
    """The reference without the files named as a device that it made and
    DOS did not; the reference itself when there are none."""
    extra = [name for name in set(reference.files) - set(dos.files)
             if name.rsplit("/", 1)[-1].split(".")[0] in DEVICES]
    if not extra:
        return reference
    files = {k: v for k, v in reference.files.items() if k not in extra}
    return Outcome(reference.output, reference.code, files, reference.fresh)


def device_read_for_ever(reference, dos):
    """Whether the emulator never ended where the reference echoed a name
    that is a device's on DOS (con. reads the keyboard, whose keys are
    spent)."""
    return dos.code is None and re.search(
        rb"(?mi)(^|[\\/])(con|nul|aux|com1)\.[^\\/\r\n]*\r\r$", reference.output) is not None


def without_found_devices(reference, linux):
    """The Linux outcome without the files named as a device (in any case,
    with no extension) that it made and the simulated machine did not: a
    search found them as files. Itself when there are none."""
    extra = [name for name in set(linux.files) - set(reference.files)
             if name.rsplit("/", 1)[-1].lower() in DEVICES]
    if not extra:
        return linux
    files = {k: v for k, v in linux.files.items() if k not in extra}
    fresh = linux.fresh
    if isinstance(fresh, dict):
        fresh = {k: v for k, v in fresh.items() if k not in extra}
    return Outcome(linux.output, linux.code, files, fresh)


def without_pattern_dots(dos_config):
    """The DOS configuration's outcome with each name that ends a line in a
    '.' shown without it, as the Linux configuration makes it."""
    output = re.sub(rb"(?<=[^.\\\r\n])\.(?=\r\r\n)", b"", dos_config.output)
    files = {re.sub(r"(?<=[^./])\.+$", "", k): v for k, v in dos_config.files.items()}
    return Outcome(output, dos_config.code, files, dos_config.fresh)


def compare(trial, outcomes, report):
    """Linux against the simulated machine in the Linux configuration, the
    emulator against it in the DOS configuration, and the two
    configurations against each other where they are given the same
    command."""
    pairs = [("sim", "linux"), ("sim-dos", "dos")]
    if not trial.dash:
        pairs.append(("sim", "sim-dos"))
    for reference_name, host in pairs:
        reference = outcomes.get(reference_name)
        other = outcomes.get(host)
        if reference is None or other is None:
            continue
        # The emulator does not keep a date set with 5701h: dates are the
        # other hosts' to compare; and it is not asked for a failure's
        # exit code.
        dates = host != "dos"
        if host == "dos" and trial.status and reference.code in (0, 2):
            reference = Outcome(reference.output, 0, reference.files, reference.fresh)
        if reference.key(dates) == other.key(dates):
            continue
        if host == "linux":
            trimmed = without_found_devices(reference, other)
            if trimmed is not other and reference.key(dates) == trimmed.key(dates):
                report.known(trial, FOUND_DEVICE_NAME)
                continue
        if host == "sim-dos":
            if reference.key(dates) == without_pattern_dots(other).key(dates):
                report.known(trial, PATTERN_DOT)
                continue
        if host == "dos":
            if device_read_for_ever(reference, other):
                report.known(trial, DEVICE_BEHIND_DIRECTORY)
                continue
            trimmed = without_device_files(reference, other)
            if trimmed is not reference:
                report.known(trial, DEVICE_BEHIND_DIRECTORY)
                if trimmed.key(False) == other.key(False):
                    continue
            why = emulator_answer(trimmed, other)
            if not why and names_missing_directory(trial):
                why = EMULATOR_ANSWERS[0][0] + " (a name in a missing directory)"
            if why:
                report.deviation(trial, why)
                continue
        view = reference if dates else Outcome(reference.output, reference.code,
                                               reference.files, None)
        report.divergence(trial, "%s/%s" % (reference_name, host), first_difference(view, other))


class Report:
    def __init__(self, out, keep=None):
        self.out = out
        self.keep = keep  # the directory each divergent command is kept in
        self.tried = 0
        self.ran = collections.Counter()
        self.skipped = collections.Counter()
        self.deviations = collections.Counter()
        self.knowns = collections.Counter()
        self.codes = collections.Counter()
        self.divergences = []

    def skip(self, host, why):
        self.skipped["%s: %s" % (host, why)] += 1

    def deviation(self, trial, why):
        self.deviations[why] += 1

    def known(self, trial, why):
        self.knowns[why] += 1
        self.out.write("KNOWN %s\n  %s\n" % (trial.describe(), why))

    def divergence(self, trial, hosts, what):
        self.divergences.append((trial, hosts, what))
        self.out.write("DIFFER %s %s\n  %s\n" % (hosts, trial.describe(), what))
        if self.keep:
            self.out.write("  kept in %s\n" % save_trial(trial, self.keep, hosts, what))

    def summary(self):
        lines = ["%d commands tried; runs: %s" % (
            self.tried, ", ".join("%s %d" % item for item in sorted(self.ran.items())))]
        lines.append("  exit codes on the simulated machine: %s" % ", ".join(
            "%s: %d" % item for item in sorted(self.codes.items())))
        for why, count in sorted(self.skipped.items()):
            lines.append("  left out %d: %s" % (count, why))
        for why, count in sorted(self.deviations.items()):
            lines.append("  emulator deviation %d: %s" % (count, why))
        for why, count in sorted(self.knowns.items()):
            lines.append("  known divergence %d: %s" % (count, why))
        lines.append("%d divergences" % len(self.divergences))
        return "\n".join(lines) + "\n"


def run(seed, numbers, report, batch=100, made=None):
    """Runs the commands of `numbers` from `seed`, or the trials of `made`."""
    runner = os.environ.get("COPY_SIM_RUNNER", "")
    runner_dos = os.environ.get("COPY_SIM_RUNNER_DOS", "")
    binary = os.environ.get("COPY_BINARY", "")
    program = os.environ.get("COPY_EXE", "")
    tools = os.environ.get("COPY_DOS_TOOLS", "")
    with_dos = bool(runner_dos and program and tools and os.path.isfile(program)
                    and emulator.dosbox())
    if not with_dos:
        report.skip("dos", "COPY.EXE, its helpers, the emulator or the DOS configuration's "
                    "runner missing")
    numbers = list(numbers)
    made = list(made) if made else None
    if made:
        numbers = list(range(len(made)))
    machine = Machine(runner)
    machine_dos = Machine(runner_dos) if runner_dos else None
    try:
        for start in range(0, len(numbers), batch):
            trials = [made[n] if made else generate(seed, n)
                      for n in numbers[start:start + batch]]
            outcomes = {t.label: {} for t in trials}
            for trial in trials:
                report.tried += 1
                here = outcomes[trial.label]
                here["sim"] = run_sim(machine, trial)
                report.ran["sim"] += 1
                report.codes[here["sim"].code] += 1
                if machine_dos is not None:
                    here["sim-dos"] = run_sim(machine_dos, trial, as_written=True)
                    report.ran["sim-dos"] += 1
                if binary:
                    here["linux"] = run_linux(binary, trial)
                    report.ran["linux"] += 1
            if with_dos:
                hosted = []
                for trial in trials:
                    why = dos_not_hosted(trial)
                    if why:
                        report.skip("dos", why)
                    else:
                        hosted.append(trial)
                for label, outcome in run_dos_batch(hosted, tools, program).items():
                    outcomes[label]["dos"] = outcome
                    report.ran["dos"] += 1
            for trial in trials:
                compare(trial, outcomes[trial.label], report)
            report.out.flush()
    finally:
        machine.close()
        if machine_dos is not None:
            machine_dos.close()


def run_endless(args, report):
    """New seeds, one after another, until stopped (Ctrl-C) or the minutes
    given have passed; every divergent command is kept."""
    seed = args.seed if args.seed_given else int(time.time())
    end = time.monotonic() + 60 * args.minutes if args.minutes else None
    try:
        while end is None or time.monotonic() < end:
            run(seed, range(args.count), report)
            sys.stdout.write("seed %d done: %d commands, %d divergences so far\n" % (
                seed, report.tried, len(report.divergences)))
            sys.stdout.flush()
            seed += 1
    except KeyboardInterrupt:
        sys.stdout.write("stopped in seed %d\n" % seed)


def replay_kept(directory, report):
    """Runs each kept command again; answers the paths of those that
    still differ."""
    paths = sorted(os.path.join(directory, n) for n in os.listdir(directory)
                   if n.endswith(".json"))
    trials = [load_trial(p) for p in paths]
    for trial in trials:
        print(trial.describe())
    before = len(report.divergences)
    run(0, [], report, made=trials)
    still = {t.label for t, _, _ in report.divergences[before:]}
    return [p for p, t in zip(paths, trials) if t.label in still]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--seed", type=int)
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--first", type=int, default=0)
    parser.add_argument("--replay", help="SEED:NUMBER, one command again, shown")
    parser.add_argument("--tail", help="with --replay: this tail over its fixture instead")
    parser.add_argument("--keys", help="with --tail: the answers to /c")
    parser.add_argument("--endless", action="store_true",
                        help="seed after seed (--count commands each) until stopped")
    parser.add_argument("--minutes", type=float, help="with --endless: stop after this long")
    parser.add_argument("--keep", help="a directory to keep each divergent command in")
    parser.add_argument("--replay-kept", metavar="DIR",
                        help="each command kept in DIR again (or one kept file)")
    args = parser.parse_args()
    args.seed_given = args.seed is not None
    if args.seed is None:
        args.seed = 1
    report = Report(sys.stdout, args.keep)
    if args.replay_kept:
        if os.path.isdir(args.replay_kept):
            still = replay_kept(args.replay_kept, report)
        else:
            trial = load_trial(args.replay_kept)
            print(trial.describe())
            run(0, [], report, made=[trial])
            still = [args.replay_kept] if report.divergences else []
        for path in still:
            sys.stdout.write("still differs: %s\n" % path)
    elif args.replay:
        seed, number = (int(part) for part in args.replay.split(":"))
        trial = generate(seed, number)
        if args.tail is not None:
            trial.tail = args.tail.encode("latin-1")
            trial.lines = []
            trial.keys = args.keys.encode("latin-1") if args.keys else None
        print(trial.describe())
        run(seed, [number], report, made=[trial])
    elif args.endless:
        run_endless(args, report)
    else:
        run(args.seed, range(args.first, args.first + args.count), report)
    sys.stdout.write(report.summary())
    return 1 if report.divergences else 0


if __name__ == "__main__":
    sys.exit(main())
