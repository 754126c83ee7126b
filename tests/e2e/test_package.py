"""The Debian package: `cpack -G DEB` in the binary's build tree makes
veltrix-copy with the program, its manual page, its bash completion and the
copyright file and changelog Debian asks for, and lintian finds nothing wrong
with it; and the completion itself."""

import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from test_docs import build_directory

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
COMPLETION = os.path.join(SOURCE, "docs", "copy.bash-completion")
PAGE = os.path.join(SOURCE, "docs", "copy.1")
LICENSE = os.path.join(SOURCE, "LICENSE")
DOC = os.path.join("usr", "share", "doc", "veltrix-copy")

# The packages that hold the libraries a Linux program links against.
LIBRARY_PACKAGES = {"libc.so.6": "libc6", "libm.so.6": "libc6",
                    "libstdc++.so.6": "libstdc++6", "libgcc_s.so.1": "libgcc-s1"}


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(\w+ VERSION (\S+)", f.read()).group(1)


def package_version():
    """The program's version and the package's Debian revision."""
    with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
        revision = re.search(r"set\(CPACK_DEBIAN_PACKAGE_RELEASE (\S+)\)", f.read()).group(1)
    return "%s-%s" % (project_version(), revision)


def built_as_a_package():
    """The build tree is optimised and has no sanitizer, as a package's is."""
    with open(os.path.join(build_directory(), "CMakeCache.txt")) as f:
        cache = f.read()
    build_type = re.search(r"^CMAKE_BUILD_TYPE:\w+=(.*)$", cache, re.M)
    flags = re.search(r"^CMAKE_CXX_FLAGS:\w+=(.*)$", cache, re.M)
    return (build_type is not None and build_type.group(1) not in ("", "Debug")
            and (flags is None or "-fsanitize" not in flags.group(1)))


def run(*args, **kwargs):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300,
                          check=True, **kwargs).stdout.decode("utf-8", "replace")


def read(path):
    with open(path, "rb") as f:
        return f.read()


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
        cls.root = os.path.join(cls.out, "root")
        run("dpkg-deb", "-x", cls.deb, cls.root)
        cls.program = os.path.join(cls.root, "usr", "bin", "copy")
        # The build compresses the manual page where it finds gzip.
        cls.page = "copy.1.gz" if shutil.which("gzip") else "copy.1"
        cls.changelog = "changelog.Debian.gz" if shutil.which("gzip") else "changelog.Debian"

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.out, True)

    def field(self, name):
        return run("dpkg-deb", "-f", self.deb, name).strip()

    def test_holds_the_program_page_completion_and_debian_files(self):
        files = sorted(line.split()[-1] for line in run("dpkg-deb", "-c", self.deb).splitlines()
                       if line.startswith("-"))
        self.assertEqual(files, ["./usr/bin/copy",
                                 "./usr/share/bash-completion/completions/copy",
                                 "./usr/share/doc/veltrix-copy/" + self.changelog,
                                 "./usr/share/doc/veltrix-copy/copyright",
                                 "./usr/share/lintian/overrides/veltrix-copy",
                                 "./usr/share/man/man1/" + self.page])
        page = os.path.join(self.root, "usr", "share", "man", "man1", self.page)
        with (gzip.open if page.endswith(".gz") else open)(page, "rb") as f:
            self.assertEqual(f.read(), read(PAGE))
        completion = os.path.join(self.root, "usr", "share", "bash-completion", "completions", "copy")
        self.assertEqual(read(completion), read(COMPLETION))

    def test_copyright_file_carries_the_licence(self):
        notice = read(os.path.join(self.root, DOC, "copyright")).decode("utf-8")
        licence = read(LICENSE).decode("utf-8")
        holder = re.search(r"^Copyright \(c\) (.+)$", licence, re.M).group(1)
        header, files, text = notice.split("\n\n", 2)
        self.assertEqual(header.splitlines()[0],
                         "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(files.splitlines(),
                         ["Files: *", "Copyright: " + holder, "License: Expat"])
        # The licence as LICENSE words it, each line indented, empty ones " .".
        body = licence.split(holder + "\n\n", 1)[1].strip()
        self.assertEqual(text, "License: Expat\n"
                         + "".join(" %s\n" % (line or ".") for line in body.split("\n")))

    def test_changelog_names_the_package_version(self):
        changelog = os.path.join(self.root, DOC, self.changelog)
        with (gzip.open if changelog.endswith(".gz") else open)(changelog, "rb") as f:
            first = f.readline().decode("utf-8")
        self.assertEqual(first, "veltrix-copy (%s) unstable; urgency=medium\n" % package_version())

    def test_lintian_finds_no_error_or_warning(self):
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed")
        proc = subprocess.run(["lintian", "--no-cfg", self.deb], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=300)
        out = proc.stdout.decode("utf-8", "replace")
        self.assertEqual([line for line in out.splitlines() if re.match(r"[EW]: ", line)], [], out)
        self.assertEqual(proc.returncode, 0, out)

    def test_lintian_shows_only_the_override_even_pedantic(self):
        # Every tag, down to the informational and pedantic ones, is either
        # mended or overridden with its reason; only a build as a package
        # is built (optimised, without the sanitizers) is held to this.
        if shutil.which("lintian") is None:
            self.skipTest("lintian is not installed")
        if not built_as_a_package():
            self.skipTest("this build tree is not optimised, or has the sanitizers")
        proc = subprocess.run(["lintian", "--no-cfg", "-I", "--pedantic", "--show-overrides",
                               self.deb], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=300)
        out = proc.stdout.decode("utf-8", "replace")
        tags = [re.sub(r" \[.*\]$", "", line) for line in out.splitlines()
                if re.match(r"[A-Z]: ", line) and not line.startswith("N: ")]
        self.assertEqual(tags, ["O: veltrix-copy: initial-upload-closes-no-bugs"], out)
        # The override's reason is shown with it.
        self.assertIn("N: there is no bug of an intent to package", out)
        self.assertEqual(proc.returncode, 0, out)

    def test_program_is_hardened_as_a_distribution_builds_it(self):
        headers = run("readelf", "-h", "-l", "-d", "-S", "-W", self.program)
        self.assertRegex(headers, r"Type:\s+DYN ", "the program is no PIE")
        self.assertIn("GNU_RELRO", headers)
        self.assertRegex(headers, r"\(FLAGS_1\)\s+Flags: .*\bNOW\b", "no immediate binding")
        self.assertNotIn(".comment", headers)
        symbols = run("readelf", "--dyn-syms", "-W", self.program)
        self.assertIn("__stack_chk_fail", symbols)
        if built_as_a_package():
            self.assertRegex(symbols, r"__\w+_chk@", "no fortified call")

    def test_page_is_found_by_whatis_and_apropos(self):
        for tool in ("mandb", "whatis", "apropos"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        manpath = os.path.join(self.root, "usr", "share", "man")
        run("mandb", "--quiet", "--create", manpath)
        summary = ("copy (1)             - copy files, wildcard sets and directories to a file,"
                   " a directory or a device")
        env = dict(os.environ, COLUMNS="200", MANWIDTH="200")
        for tool in ("whatis", "apropos"):
            with self.subTest(tool=tool):
                self.assertEqual(run(tool, "-M", manpath, "-l", "copy", env=env).strip(), summary)

    def test_names_the_package_and_its_version(self):
        self.assertEqual(self.field("Package"), "veltrix-copy")
        self.assertEqual(self.field("Version"), package_version())
        self.assertEqual(self.field("Section"), "utils")
        self.assertTrue(self.deb.endswith("veltrix-copy_%s_%s.deb"
                                          % (package_version(), self.field("Architecture"))))

    def test_depends_on_the_libraries_the_program_needs(self):
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^]]+)\]",
                            run("readelf", "-d", "-W", self.program))
        depends = {d.split()[0] for d in self.field("Depends").split(", ") if d}
        expected = {LIBRARY_PACKAGES[lib] for lib in needed if lib in LIBRARY_PACKAGES}
        self.assertLessEqual(expected, depends)
        # The system's C library is shared, as its security updates need.
        self.assertIn("libc.so.6", needed)

    def test_program_is_stripped_and_runs(self):
        sections = run("readelf", "-S", "-W", self.program)
        self.assertNotIn(".symtab", sections)
        self.assertNotIn(".debug_info", sections)
        env = {k: v for k, v in os.environ.items() if k != "VELTRIX_SWITCHAR"}
        self.assertEqual(run(self.program, "--version", env=env),
                         "copy (Veltrix) %s\n" % project_version())


class BashCompletion(unittest.TestCase):

    SWITCHES = ["-v", "-s", "-z", "-c", "-a", "-b"]

    @classmethod
    def setUpClass(cls):
        if shutil.which("bash") is None:
            raise unittest.SkipTest("bash is not installed")
        cls.dir = tempfile.mkdtemp(prefix="copy-completion-")
        os.mkdir(os.path.join(cls.dir, "sub"))
        for name in ("notes.txt", "my file"):
            open(os.path.join(cls.dir, name), "wb").close()

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, True)

    def complete(self, words, switchar=None, exported=True):
        """What the completion offers for the last of `words`, with the
        switch-character setting given (None: unset)."""
        env = {k: v for k, v in os.environ.items() if k != "VELTRIX_SWITCHAR"}
        setting = ""
        if switchar is not None:
            if exported:
                env["VELTRIX_SWITCHAR"] = switchar
            else:
                setting = "VELTRIX_SWITCHAR=%s; " % switchar
        script = (setting + 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); '
                  '_veltrix_copy; printf "%s\\n" "${COMPREPLY[@]}"')
        out = run("bash", "-c", script, "bash", COMPLETION, *words, env=env, cwd=self.dir)
        return [line for line in out.split("\n") if line]

    def test_switches_follow_the_switch_character(self):
        slash = [s.replace("-", "/") for s in self.SWITCHES]
        cases = [
            (["copy", "-"], None, True, self.SWITCHES),
            (["copy", "notes.txt", "-"], None, True, self.SWITCHES),
            (["copy", "a", "-b"], None, True, ["-b"]),
            (["copy", "--"], None, True, ["--help", "--version"]),
            (["copy", "a", "--"], None, True, []),
            (["copy", "/"], "/", True, slash),
            (["copy", "a", "/v"], " /\t", True, ["/v"]),
            # With '/' the line is the system's alone: no --help there.
            (["copy", "--"], "/", True, []),
            # Only what the program is handed counts.
            (["copy", "-"], "/", False, self.SWITCHES),
            (["copy", "-"], "x", True, self.SWITCHES),
        ]
        for words, switchar, exported, want in cases:
            with self.subTest(words=words, switchar=switchar, exported=exported):
                self.assertEqual(self.complete(words, switchar, exported), want)

    def test_names_behind_a_plus_and_elsewhere(self):
        self.assertEqual(self.complete(["copy", "a.txt+n"]), ["a.txt+notes.txt"])
        self.assertEqual(self.complete(["copy", "a.txt+s"]), ["a.txt+sub/"])
        self.assertEqual(self.complete(["copy", "a+b+my"]), ["a+b+my\\ file"])
        # Elsewhere the shell completes the names itself.
        self.assertEqual(self.complete(["copy", "notes"]), [])
        self.assertEqual(self.complete(["copy", "/"]), [])


if __name__ == "__main__":
    unittest.main()
