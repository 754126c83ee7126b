"""The Debian package: `cpack -G DEB` in the binary's build tree makes
veltrix-copy with the program, its manual page and its bash completion."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

from harness import BINARY
from test_docs import build_directory

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMPLETION = os.path.join(SOURCE, "docs", "copy.bash-completion")


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION (\S+)", f.read()).group(1)


def run(*args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                          check=True, **kwargs).stdout.decode("utf-8", "replace")


class DebianPackage(unittest.TestCase):

    @classmethod
    def setUpClass(cls):
        build = build_directory()
        if build is None:
            raise unittest.SkipTest("the binary lies in no CMake build tree")
        for tool in ("cpack", "dpkg-deb", "dpkg-shlibdeps", "readelf"):
            if shutil.which(tool) is None:
                raise unittest.SkipTest("%s is not installed" % tool)
        cls.out = tempfile.mkdtemp(prefix="copy-package-")
        run("cpack", "-G", "DEB", "-B", cls.out, cwd=build)
        debs = [n for n in os.listdir(cls.out) if n.endswith(".deb")]
        assert len(debs) == 1, debs
        cls.deb = os.path.join(cls.out, debs[0])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, True)

    def test_contents(self):
        files = sorted(line.split()[-1] for line in run("dpkg-deb", "-c", self.deb).splitlines()
                       if line.startswith("-"))
        self.assertEqual(files, ["./usr/bin/copy",
                                 "./usr/share/bash-completion/completions/copy",
                                 "./usr/share/man/man1/copy.1"])

    def test_control_fields(self):
        def field(name):
            return run("dpkg-deb", "-f", self.deb, name).strip()
        self.assertEqual(field("Package"), "veltrix-copy")
        self.assertEqual(field("Version"), project_version())
        # The dependencies are those of the libraries the program loads: none
        # for the static build, the C and C++ runtimes for a shared one.
        depends = [d.split()[0] for d in field("Depends").split(", ") if d]
        needed = "NEEDED" in run("readelf", "-d", BINARY)
        self.assertEqual("libc6" in depends, needed, depends)
        self.assertEqual("libstdc++6" in depends, needed, depends)

    def test_program_is_stripped(self):
        unpacked = os.path.join(self.out, "root")
        run("dpkg-deb", "-x", self.deb, unpacked)
        sections = run("readelf", "-S", "-W", os.path.join(unpacked, "usr", "bin", "copy"))
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)


class BashCompletion(unittest.TestCase):

    def complete(self, *words):
        script = ('source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                  '_veltrix_copy; printf "%s\\n" "${COMPREPLY[@]}"')
        return run("bash", "-c", script, "bash", COMPLETION, *words).split()

    def test_switches_settings_and_conventions(self):
        if shutil.which("bash") is None:
            self.skipTest("bash is not installed")
        self.assertEqual(self.complete("copy", "-"), ["-v", "-s", "-z", "-c", "-a", "-b"])
        self.assertEqual(self.complete("copy", "a", "-"), ["-v", "-s", "-z", "-c", "-a", "-b"])
        self.assertEqual(self.complete("copy", "--"), ["--help", "--version"])
        self.assertIn("VELTRIX_SWITCHAR=/", self.complete("copy", "VELTRIX_S"))
        self.assertEqual(self.complete("copy", "notes"), [])


if __name__ == "__main__":
    unittest.main()
