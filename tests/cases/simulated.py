"""The simulated machine, driven through its runner program (sim_runner.cpp):
lays out a machine, runs one command and reads back what it left."""

import os
import subprocess

READ_ONLY = 0x01
HIDDEN = 0x02
ARCHIVE = 0x20
# 1999-01-01 00:00:00, the DOS date and time of every fixture file.
FIXTURE_DATE = (19 << 9) | (1 << 5) | 1
FIXTURE_CLOCK = 0

RUNNER = os.environ.get("COPY_SIM_RUNNER", "")


class Found:
    """A file or directory the machine holds after a run."""

    def __init__(self, name, directory, attributes=0, date=0, time=0, data=b""):
        self.name = name
        self.directory = directory
        self.attributes = attributes
        self.date = date
        self.time = time
        self.data = data


class Result:
    def __init__(self, output, code, found, verify=False):
        self.output = output
        self.code = code
        self.found = found  # folded name: Found
        self.verify = verify  # the system's verify setting afterwards

    def __repr__(self):
        return "exit %d, output %r" % (self.code, self.output)


class Machine:
    """One runner process, for as many runs as are asked of it."""

    def __init__(self, runner=RUNNER):
        self.process = subprocess.Popen([runner], stdin=subprocess.PIPE, stdout=subprocess.PIPE)

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=30)
        self.process.stdout.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def request(self, words, *pieces):
        self.process.stdin.write(words.encode("latin-1") + b"\n" + b"".join(pieces))

    def run(self, tail, entries=(), switch="-", console=None, keys=None, lines=(),
            stamp=(FIXTURE_DATE, FIXTURE_CLOCK), status=False):
        """Runs `tail` (bytes, after one blank) on a fresh machine holding
        `entries` (name, data, directory, read_only, hidden, as the case
        table has them), all dated `stamp`; a tail of None starts the
        prompt, which reads `lines`. With `status` a run that reported a
        failure ends with the exit code that says so."""
        self.request("reset")
        self.request("switch %s" % switch)
        if status:
            self.request("status")
        for entry in entries:
            name = entry.name.encode("latin-1")
            if entry.directory:
                self.request("dir %d" % len(name), name)
                continue
            attributes = (ARCHIVE | (READ_ONLY if entry.read_only else 0)
                          | (HIDDEN if entry.hidden else 0))
            self.request("file %d %d %d %d %d" % (attributes, stamp[0], stamp[1], len(name),
                                                  len(entry.data)), name, entry.data)
        if console is not None:
            self.request("console %d" % len(console), console)
        if keys is not None:
            self.request("keys %d" % len(keys), keys)
        for line in lines:
            self.request("line %d" % len(line), line)
        tail = b"" if tail is None else b" " + tail
        self.request("run %d" % len(tail), tail)
        self.process.stdin.flush()
        return self.answer()

    def read_line(self):
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError("the simulated machine's runner stopped")
        return line.decode("latin-1").split()

    def answer(self):
        kind, length = self.read_line()
        assert kind == "output"
        output = self.process.stdout.read(int(length))
        kind, code = self.read_line()
        assert kind == "exit"
        kind, verify = self.read_line()
        assert kind == "verify"
        found = {}
        while True:
            words = self.read_line()
            if words[0] == "end":
                return Result(output, int(code), found, verify == "1")
            if words[0] == "dir":
                name = self.process.stdout.read(int(words[1])).decode("latin-1")
                found[name.lower()] = Found(name, True)
                continue
            attributes, date, time, name_length, length = (int(w) for w in words[1:])
            name = self.process.stdout.read(name_length).decode("latin-1")
            data = self.process.stdout.read(length)
            found[name.lower()] = Found(name, False, attributes, date, time, data)
