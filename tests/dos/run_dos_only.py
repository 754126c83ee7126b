"""COPY.EXE in the DOS emulator where the DOS build has paths of its own: the
break key, the release refusal, the memory block that cannot grow, the
tail in the PSP, lines typed at the prompt and files of several
buffer-fulls. All runs share one emulator start.

The emulator lacks two things of the system, which resident helpers stand
in for: RELEASE.COM answers the host release query, and BREAK.COM does the
system's break checking (the emulator hands a typed Ctrl-C over as 03h and
never calls interrupt 23h). HOLD.COM holds the memory above the program.
"""

import os
import struct
import sys
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "e2e"))
sys.path.insert(0, os.path.join(HERE, "..", "cases"))

import emulator  # noqa: E402
from caselib import FIXTURE_TIME, Entry  # noqa: E402
from emulator import make_files, tree  # noqa: E402
from harness import counted  # noqa: E402

TOOLS = os.environ.get("COPY_DOS_TOOLS", "")
PROGRAM = os.environ.get("COPY_EXE", "")

PROMPT = b"Copy:- "
CTRL_C = b"\x03"
# A Ctrl-C that BREAK.COM delivers while another process is current.
FOREIGN_CTRL_C = b"\xff"
BUFFER = 59904  # the part of the transfer buffer a copy uses


def echoed(*names):
    return b"".join(name + b"\r\r\n" for name in names)


def resident_paragraphs(program):
    """The paragraphs the program's header asks for at the least, its PSP
    included: the size of its block between commands."""
    with open(program, "rb") as f:
        header = f.read(12)
    last, pages, _, header_paragraphs, minimum = struct.unpack("<5H", header[2:12])
    image = pages * 512 - ((512 - last) if last else 0)
    return 16 + (image + 15) // 16 - header_paragraphs + minimum


class Scene:
    """One run: the files before, the tail, the keys; what is expected."""

    def __init__(self, tail, files=(), keys=b"", output=b"", code=0, after=None, errors=b"",
                 verify=0, checking=1):
        self.tail = tail
        self.errors = errors
        # The settings left: verify, and break checking, which stays on.
        self.verify = verify
        self.checking = checking
        self.files = [Entry(name, data, data is None) for name, data in files]
        self.keys = keys
        self.output = output
        self.code = code
        # The files afterwards, by name; None: as before.
        self.after = after
        self.run = None


# Every byte value, so that binary mode meets 0x1A and ASCII mode would not.
ALL_BYTES = bytes(range(256)) * (3 * BUFFER // 256 + 50)

SCENES = {
    # Without RELEASE.COM the emulator refuses 4451h with carry set.
    "release_refused": Scene(
        b" a b", files=[("a", b"aa")],
        output=b"Incorrect version of DOS\r\r\n", code=255, after={"a": b"aa"}, checking=0),
    "break_at_the_prompt": Scene(
        b"", keys=CTRL_C, output=PROMPT, code=1, after={}),
    # The program's handler hands such a break back with carry set, and the
    # copy goes on.
    "break_of_another_process": Scene(
        b" /c a b", files=[("a", b"aa")], keys=FOREIGN_CTRL_C + b"y",
        output=b"A (Y/N) ? y\r\n" + counted(1), errors=b"handed back\r\n",
        after={"a": b"aa", "b": b"aa"}),
    # The first file is copied, the break comes at the echo of the second
    # answer: no count line, and the verify the command turned on stays on.
    "break_between_files": Scene(
        b" /v /c *.txt out", files=[("a.txt", b"a"), ("b.txt", b"b"), ("out", None)],
        keys=b"yy" + CTRL_C, output=b"A.TXT (Y/N) ? y\r\nB.TXT (Y/N) ? ", code=1,
        after={"a.txt": b"a", "b.txt": b"b", "out/a.txt": b"a"}, verify=1),
    "break_at_the_question": Scene(
        b" /c *.txt out", files=[("a.txt", b"a"), ("b.txt", b"b"), ("out", None)],
        keys=CTRL_C, output=b"A.TXT (Y/N) ? ", code=1,
        after={"a.txt": b"a", "b.txt": b"b"}),
    "binary_over_several_buffers": Scene(
        b" big c", files=[("big", ALL_BYTES)], output=counted(1),
        after={"big": ALL_BYTES, "c": ALL_BYTES}),
    "ascii_over_several_buffers": Scene(
        b" /a big c", files=[("big", b"y" * (2 * BUFFER + 300) + b"\x1azz")],
        output=counted(1),
        after={"big": b"y" * (2 * BUFFER + 300) + b"\x1azz",
               "c": b"y" * (2 * BUFFER + 300) + b"\x1a"}),
    "ascii_end_added_after_whole_buffers": Scene(
        b" /a two c", files=[("two", b"q" * (2 * BUFFER))], output=counted(1),
        after={"two": b"q" * (2 * BUFFER), "c": b"q" * (2 * BUFFER) + b"\x1a"}),
    "append_finds_an_eof_past_the_first_chunks": Scene(
        b" a+b", files=[("a", b"x" * (2 * BUFFER + 7) + b"\x1atail"), ("b", b"bb")],
        output=echoed(b"A", b"B") + counted(1),
        after={"a": b"x" * (2 * BUFFER + 7) + b"bb\x1ail", "b": b"bb"}),
    # 127 characters fill the PSP's tail, with no room for its CR: the last
    # is read all the same.
    "tail_of_127_characters": Scene(
        b" a" + b" " * 123 + b"bc", files=[("a", b"aa")], output=counted(1),
        after={"a": b"aa", "bc": b"aa"}),
    # Typed lines at the prompt: the system echoes each with its CR.
    "loop_runs_a_typed_line": Scene(
        b"", files=[("a", b"aa")], keys=b"a b\r\r",
        output=PROMPT + b"a b\r\r\n" + counted(1) + PROMPT + b"\r",
        after={"a": b"aa", "b": b"aa"}),
    "loop_skips_leading_blanks_and_ends_at_a_blank_line": Scene(
        b"", files=[("a", b"aa")], keys=b"  a  c\r \t\r",
        output=PROMPT + b"  a  c\r\r\n" + counted(1) + PROMPT + b" \t\r",
        after={"a": b"aa", "c": b"aa"}),
    # HOLD.COM takes the memory above the program's block.
    "block_cannot_grow": Scene(
        b" a b", files=[("a", b"aa")], output=b"Insufficient Memory", after={"a": b"aa"}),
}

session = None


def setUpModule():
    global session
    if not (os.path.isfile(PROGRAM) and emulator.dosbox()):
        raise unittest.SkipTest("COPY.EXE or the emulator is missing")
    session = emulator.Session(TOOLS, PROGRAM)

    def add(name):
        scene = SCENES[name]
        scene.run = session.add(tail=scene.tail, keys=scene.keys)
        make_files(session.workdir(scene.run), scene.files, FIXTURE_TIME)

    add("release_refused")
    session.load("RELEASE.COM")
    session.load("BREAK.COM")
    for name in ("binary_over_several_buffers", "ascii_over_several_buffers",
                 "ascii_end_added_after_whole_buffers",
                 "append_finds_an_eof_past_the_first_chunks", "tail_of_127_characters",
                 # A break the program failed to take, or a loop that failed
                 # to end, would leave it waiting for a key until the
                 # emulator is stopped: the runs at the prompt come late.
                 "loop_runs_a_typed_line", "loop_skips_leading_blanks_and_ends_at_a_blank_line",
                 "break_of_another_process", "break_between_files", "break_at_the_question",
                 "break_at_the_prompt"):
        add(name)
    # Free memory enough to load the program and the runner, far from enough
    # to grow by the transfer buffer; it stays held, so this comes last.
    session.load("HOLD.COM", str(resident_paragraphs(PROGRAM) + 1000))
    add("block_cannot_grow")
    assert all(scene.run for scene in SCENES.values()), "a scene that is never run"
    session.start()


def tearDownModule():
    if session is not None:
        session.close()


class DosOnly(unittest.TestCase):
    maxDiff = None

    def check(self, name):
        scene = SCENES[name]
        run = scene.run
        if run.code is None:
            self.fail("no exit code: the emulator stopped before this run ended\n"
                      + session.log[-2000:])
        self.assertEqual((run.output, run.code, run.kind, run.verify, run.checking),
                         (scene.output, scene.code, 0, scene.verify, scene.checking))
        self.assertEqual(run.errors, scene.errors, "handle 2")
        found = tree(session.workdir(run))
        directories = {e.name for e in scene.files if e.directory}
        self.assertEqual({n for n, (_, d) in found.items() if not d}, set(scene.after))
        self.assertEqual({n for n, (_, d) in found.items() if d}, directories)
        for entry_name, data in scene.after.items():
            with open(os.path.join(session.workdir(run), found[entry_name][0]), "rb") as f:
                self.assertEqual(f.read(), data, entry_name)

    def test_release_refused_without_the_resident_answer(self):
        self.check("release_refused")

    def test_break_at_the_prompt_ends_with_1(self):
        self.check("break_at_the_prompt")

    def test_break_at_the_confirmation_question_ends_with_1(self):
        self.check("break_at_the_question")

    def test_break_between_files_keeps_what_was_done(self):
        self.check("break_between_files")

    def test_tail_that_fills_the_psp(self):
        self.check("tail_of_127_characters")

    def test_lines_typed_at_the_prompt(self):
        for name in ("loop_runs_a_typed_line", "loop_skips_leading_blanks_and_ends_at_a_blank_line"):
            with self.subTest(name):
                self.check(name)

    def test_break_of_another_process_is_handed_back(self):
        self.check("break_of_another_process")

    def test_files_of_several_buffer_fulls(self):
        for name in ("binary_over_several_buffers", "ascii_over_several_buffers",
                     "ascii_end_added_after_whole_buffers"):
            with self.subTest(name):
                self.check(name)

    def test_append_finds_an_eof_past_the_first_chunks(self):
        self.check("append_finds_an_eof_past_the_first_chunks")

    def test_block_that_cannot_grow_is_insufficient_memory(self):
        self.check("block_cannot_grow")


if __name__ == "__main__":
    unittest.main()
