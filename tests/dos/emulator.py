"""Runs programs in the DOS emulator, many in one start.

A session lays out a folder that the emulator mounts as C:, writes one batch
file with a line for each run and starts the emulator once. Every run goes
through RUN.COM, which takes its command tail, keys and standard input from
control files and leaves the output and the exit code in others; the files a
run works on are prepared and looked at from here, on the mounted folder,
never with the emulator's own commands.

    C:\\T\\        the program and the helpers
    C:\\J\\N.*     run N's control files: T tail, K keys, I standard input,
                 O handle 1, E handle 2, R exit code and kind, and the
                 verify and break-checking settings left
    C:\\W\\N\\     run N's working directory
"""

import os
import shutil
import subprocess
import tempfile

# Starting and stopping costs about 0.7 s; the runs themselves are quick.
CONFIG = """\
[sdl]
output=surface
[dosbox]
memsize=16
[cpu]
core=dynamic
cycles=max
[mixer]
nosound=true
[speaker]
pcspeaker=false
[dos]
ems=false
umb=false
keyboardlayout=none
[autoexec]
mount c {root}
c:
ALL.BAT
"""

# The helpers built from tests/dos, by the names the batch lines use.
HELPERS = ("RUN.COM", "RELEASE.COM", "BREAK.COM", "HOLD.COM")

# The keyboard buffer holds this many keys. RUN.COM tops it up before each
# system call, so this bounds only what one call reads: a line, CR included.
KEYBOARD_KEYS = 15
# How many keys RUN.COM takes for one run (its KEYS_SIZE).
KEYS_SIZE = 512


def longest_line(keys):
    """The most keys one line input takes: a line with its CR."""
    pieces = keys.split(b"\r")
    return max([len(piece) + 1 for piece in pieces[:-1]] + [len(pieces[-1])])


def dosbox():
    return shutil.which("dosbox")


class Run:
    """One program run: what it is given, and afterwards what it gave."""

    def __init__(self, number, tail, keys, stdin):
        self.number = number
        self.tail = tail
        self.keys = keys
        self.stdin = stdin
        self.output = None
        self.errors = None
        self.code = None
        self.kind = None
        # The settings the program left: verify and break checking, 0 or 1.
        self.verify = None
        self.checking = None

    def __repr__(self):
        return "exit %r (kind %r), output %r" % (self.code, self.kind, self.output)


class Session:
    def __init__(self, tools, program):
        """`tools`: the folder with the built helpers; `program`: COPY.EXE."""
        self.root = tempfile.mkdtemp(prefix="copy-dos-")
        self.lines = []
        self.runs = []
        self.finished = False
        self.log = ""
        for name in ("T", "J", "W"):
            os.mkdir(os.path.join(self.root, name))
        for name in HELPERS:
            shutil.copy(os.path.join(tools, name), os.path.join(self.root, "T", name))
        shutil.copy(program, os.path.join(self.root, "T", "COPY.EXE"))

    def close(self):
        # COPY_DOS_KEEP=1 keeps the folder, to look at a failed run.
        if os.environ.get("COPY_DOS_KEEP"):
            print("the emulator's drive C: is kept in", self.root)
            return
        shutil.rmtree(self.root, True)

    def command(self, line):
        """A batch line of its own, to load a helper say."""
        self.lines.append(line)

    def load(self, helper, argument=""):
        self.command(("C:\\T\\%s %s" % (helper, argument)).rstrip())

    def add(self, tail=b"", keys=b"", stdin=None):
        """A run of COPY.EXE; returns it, with its working directory ready."""
        if longest_line(keys) > KEYBOARD_KEYS or len(keys) > KEYS_SIZE:
            raise ValueError("a line of more keys than the keyboard buffer holds")
        run = Run(len(self.runs) + 1, tail, keys, stdin)
        self.runs.append(run)
        os.mkdir(self.workdir(run))
        self.write_control(run, "T", tail)
        if keys:
            self.write_control(run, "K", keys)
        if stdin is not None:
            self.write_control(run, "I", stdin)
        self.command("C:\\T\\RUN.COM C:\\T\\COPY.EXE C:\\J\\%d C:\\W\\%d" % (run.number, run.number))
        return run

    def workdir(self, run):
        return os.path.join(self.root, "W", str(run.number))

    def control(self, run, kind):
        return os.path.join(self.root, "J", "%d.%s" % (run.number, kind))

    def write_control(self, run, kind, data):
        with open(self.control(run, kind), "wb") as f:
            f.write(data)

    def read_control(self, run, kind):
        try:
            with open(self.control(run, kind), "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def start(self, timeout=60):
        """Starts the emulator once for every run added; reads the results."""
        with open(os.path.join(self.root, "ALL.BAT"), "wb") as f:
            f.write(b"@echo off\r\n")
            for line in self.lines + ["exit"]:
                f.write(line.encode("latin-1") + b"\r\n")
        config = os.path.join(self.root, "copy.conf")
        with open(config, "w") as f:
            f.write(CONFIG.format(root=self.root))
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                   HOME=self.root)
        # Waiting for a key, the emulator ignores SIGTERM: hence the kill.
        try:
            done = subprocess.run(
                ["timeout", "-k", "5", str(timeout), dosbox(), "-conf", config],
                env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT, timeout=timeout + 30)
            self.log = done.stdout.decode("latin-1", "replace")
            self.finished = done.returncode == 0
        except subprocess.TimeoutExpired:
            self.finished = False
        for run in self.runs:
            run.output = self.read_control(run, "O")
            run.errors = self.read_control(run, "E")
            result = self.read_control(run, "R")
            if result is not None:
                words = [int(word) for word in result.split()] + [None] * 3
                run.code, run.kind, run.verify, run.checking = words[:4]
        return self.finished


def tree(top):
    """Every name under `top`, as DOS sees names, without regard to case;
    maps each to (its spelling here, whether it is a directory)."""
    found = {}
    for where, dirs, files in os.walk(top):
        rel = os.path.relpath(where, top)
        for names, directory in ((dirs, True), (files, False)):
            for name in names:
                path = os.path.normpath(os.path.join(rel, name))
                found[path.lower()] = (path, directory)
    return found


def make_files(top, entries, stamp):
    """Creates the directories and files of `entries` (as the case table has
    them) under `top`, the files dated `stamp`."""
    for entry in entries:
        full = os.path.join(top, entry.name)
        if entry.directory:
            os.makedirs(full, exist_ok=True)
            continue
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(entry.data)
        os.utime(full, (stamp, stamp))
