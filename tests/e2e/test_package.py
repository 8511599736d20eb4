"""The Debian package: built by CPack from the build tree, unpacked into a temporary root, and
used from there alone: the ratings tool on the installed ratings, the manual pages, and gridtip in
tmux on a fresh HOME, which must show real teams and seed that HOME's data directory. Every
example of the manual pages is run as written, on a fresh HOME, with the unpacked package in the
place of the installed one.

Run as: python3 test_package.py path/to/gridtip (GRIDTIP_BUILD_DIR names the build tree).
Missing tools fail the test: ./test installs them.
"""

import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

import tmuxlib
from tmuxlib import Session

BUILD_DIR = os.environ.get("GRIDTIP_BUILD_DIR", "")
# Under the sanitizers the binaries are several times larger and every example runs some ten
# times slower; a limit that guards against a hang there is longer.
SANITIZED = os.environ.get("GRIDTIP_SANITIZED") == "1"
SLOW = 5 if SANITIZED else 1
TOOLS = {"dpkg-deb": "dpkg", "dpkg-shlibdeps": "dpkg-dev", "man": "man-db", "lintian": "lintian",
         "tmux": "tmux"}


def cache_value(name):
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        for line in f:
            key, _, value = line.rstrip("\n").partition("=")
            if key.split(":")[0] == name:
                return value
    raise AssertionError("%s is not in the build's CMakeCache.txt" % name)


def examples(rendered):
    """The examples of a rendered page's EXAMPLES section, in order, as (command, output): each
    line that begins with "$ ", joined with the lines it continues on (after a trailing
    backslash or pipe), and the lines the page shows under it as its output."""
    section = re.search(r"\nEXAMPLES\n(.*?)\n(?=\S)", rendered, re.S)
    if not section:
        raise AssertionError("the page has no EXAMPLES section")
    found, command, output, indent = [], None, None, 0
    continued = False
    for line in section.group(1).splitlines():
        text = line.strip()
        depth = len(line) - len(line.lstrip())
        if continued:
            command += " " + text
        elif text.startswith("$ "):
            command, output, indent = text[2:], [], depth
            found.append((command, output))
        elif command is not None and text and depth >= indent:
            output.append(text)
            continue
        else:
            command = None
            continue
        continued = command.endswith("\\") or command.endswith("|")
        if command.endswith("\\"):
            command = command[:-1].rstrip()
        found[-1] = (command, output)
    if continued:
        raise AssertionError("an example is continued past its end: " + command)
    return found


# Files an example takes as the user's own: the data service's exports of 2025, as a user saves
# them before converting them.
USERS_FILES = {"games_2025.csv": ("tests", "fixtures", "cfbd", "games_2025.csv"),
               "lines_2025.csv": ("tests", "fixtures", "cfbd", "lines_2025.csv")}
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR", "")


# An example that starts the program in the terminal; every other one runs to its end.
INTERACTIVE = re.compile(r"(^|&&|;)\s*gridtip(?=\s|$)(?!.*(--help|--version|\s-h\b))")


def run(*args, **kw):
    kw.setdefault("timeout", 120 * SLOW)
    return subprocess.run(list(args), capture_output=True, text=True, **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.mkdtemp(prefix="gridtip-package-e2e-")
        out = os.path.join(cls.tmp, "out")
        built = run(cache_value("CMAKE_CPACK_COMMAND"), "--config",
                    os.path.join(BUILD_DIR, "CPackConfig.cmake"), "-B", out, cwd=BUILD_DIR)
        if built.returncode != 0:
            raise AssertionError("cpack failed:\n%s%s" % (built.stdout, built.stderr))
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        if len(debs) != 1:
            raise AssertionError("cpack made %r, not one .deb" % debs)
        cls.deb = os.path.join(out, debs[0])
        cls.root = os.path.join(cls.tmp, "root")
        unpacked = run("dpkg-deb", "-x", cls.deb, cls.root)
        if unpacked.returncode != 0:
            raise AssertionError("dpkg-deb -x failed: " + unpacked.stderr)
        cls.version = cache_value("CMAKE_PROJECT_VERSION")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def installed(self, *parts):
        return os.path.join(self.root, "usr", *parts)

    def test_control_fields(self):
        fields = {}
        for name in ("Package", "Version", "Architecture", "Maintainer", "Description",
                     "Depends", "Section"):
            got = run("dpkg-deb", "-f", self.deb, name)
            self.assertEqual(got.returncode, 0, got.stderr)
            fields[name] = got.stdout.strip()
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(os.path.basename(self.deb), "gridtip_%s_%s.deb" % (self.version, arch))
        self.assertEqual(fields["Package"], "gridtip")
        self.assertEqual(fields["Version"], self.version)
        self.assertEqual(fields["Architecture"], arch)
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^@<>\s]+@[^@<>\s]+>$")
        self.assertGreater(len(fields["Description"].splitlines()), 2, "an extended description")
        # Worked out by dpkg-shlibdeps from the binaries, with versions.
        for lib in ("libc6 (>=", "libncursesw6 (>="):
            self.assertIn(lib, fields["Depends"])

    def test_files_in_the_usual_places(self):
        seasons = sorted(os.listdir(self.installed("share", "gridtip", "seasons")))
        self.assertEqual(seasons, ["season_%d.csv" % y for y in range(2015, 2026)])
        for path in ("bin/gridtip", "bin/gridtip-ratings", "share/gridtip/GTPSCF93.DAT",
                     "share/man/man1/gridtip.1.gz", "share/man/man1/gridtip-ratings.1.gz",
                     "share/doc/gridtip/copyright", "share/doc/gridtip/changelog.gz",
                     "share/doc/gridtip/README.md.gz"):
            self.assertTrue(os.path.isfile(self.installed(path)), path)
        listing = run("dpkg-deb", "-c", self.deb).stdout
        self.assertNotIn("/usr/local", listing)
        for line in listing.splitlines():
            self.assertIn(" root/root ", line, "files belong to root")

    def test_version_is_the_package_version(self):
        got = run(self.installed("bin", "gridtip"), "--version")
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertEqual(got.stdout, "gridtip %s\n" % self.version)
        # A new version needs its entry in packaging/changelog.
        with gzip.open(self.installed("share", "doc", "gridtip", "changelog.gz"), "rt") as f:
            self.assertTrue(f.readline().startswith("gridtip (%s) " % self.version))

    def test_the_seasons_are_installed_and_backtest_from_there(self):
        source = os.path.join(os.environ.get("GRIDTIP_SOURCE_DIR", ""), "data", "seasons")
        names = sorted(f for f in os.listdir(source) if f.startswith("season_"))
        self.assertEqual(len(names), 11)
        installed = self.installed("share", "gridtip", "seasons")
        self.assertEqual(sorted(os.listdir(installed)), names)
        for name in names:
            with open(os.path.join(source, name), "rb") as f, \
                    open(os.path.join(installed, name), "rb") as g:
                self.assertEqual(f.read(), g.read(), name)
        got = run(self.installed("bin", "gridtip-ratings"), "backtest",
                  *[os.path.join(installed, n) for n in names])
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertIn("Walk-forward backtest of 2016-2025", got.stdout)

    def test_the_calibration_is_installed_and_predict_finds_it(self):
        source = os.path.join(os.environ.get("GRIDTIP_SOURCE_DIR", ""), "data", "calibration.csv")
        installed = self.installed("share", "gridtip", "calibration.csv")
        with open(source, "rb") as f, open(installed, "rb") as g:
            self.assertEqual(f.read(), g.read())
        # The unpacked package lies elsewhere than its prefix: found beside the binaries' folder.
        got = run(self.installed("bin", "gridtip-ratings"), "predict", "Alabama", "Auburn",
                  "--ratings", self.installed("share", "gridtip", "GTPSCF93.DAT"),
                  "--spread", "-7")
        self.assertEqual(got.returncode, 0, got.stderr)
        self.assertIn("Chances, as the record of 2016-2020 supports them", got.stdout)

    def test_ratings_tool_checks_the_installed_ratings(self):
        got = run(self.installed("bin", "gridtip-ratings"), "check",
                  self.installed("share", "gridtip", "GTPSCF93.DAT"))
        self.assertEqual(got.returncode, 0, got.stdout + got.stderr)
        self.assertIn("195", got.stdout)

    def test_manual_pages_render(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80", MAN_KEEP_FORMATTING="")
        for name, heading in (("gridtip", "KEYS"), ("gridtip-ratings", "COMMANDS")):
            with self.subTest(name):
                got = run("man", "-P", "cat", "-l",
                          self.installed("share", "man", "man1", name + ".1.gz"), env=env)
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertEqual(got.stderr, "")
                text = re.sub(".\b", "", got.stdout)
                self.assertRegex(text, r"\n\s+%s [-\u2014] \w" % re.escape(name))
                for section in ("SYNOPSIS", "EXIT STATUS", heading):
                    self.assertIn("\n" + section + "\n", text)

    def test_the_description_names_every_command(self):
        description = run("dpkg-deb", "-f", self.deb, "Description").stdout
        top = run(self.installed("bin", "gridtip-ratings"), "--help").stdout
        commands = re.findall(r"(?m)^  ([a-z][a-z-]*)  ", top.split("\nCommands:\n")[1])
        self.assertGreaterEqual(len(commands), 7, top)
        for command in commands:
            # Named as a command: "a season's results" does not name season.
            self.assertRegex(description, r"\b%s\b(?!')" % re.escape(command))

    def test_every_example_of_the_manual_works_as_written_on_a_fresh_home(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="200")
        usr = self.installed()
        for name in ("gridtip-ratings", "gridtip"):
            page = run("man", "-P", "cat", "-l",
                       self.installed("share", "man", "man1", name + ".1.gz"), env=env)
            self.assertEqual(page.returncode, 0, page.stderr)
            commands = examples(re.sub(".\b", "", page.stdout))
            self.assertGreaterEqual(len(commands), 3, name)
            home = tempfile.mkdtemp(prefix="home-", dir=self.tmp)
            for name_there, parts in USERS_FILES.items():
                shutil.copyfile(os.path.join(SOURCE_DIR, *parts), os.path.join(home, name_there))
            # The package where it would be installed: its /usr is the unpacked one.
            shell_env = {"HOME": home, "XDG_DATA_HOME": "", "LC_ALL": "C.UTF-8",
                         "PATH": self.installed("bin") + os.pathsep + os.environ["PATH"]}
            for command, output in commands:
                line = re.sub(r"(?<![\w.~/])/usr/", usr + "/", command)
                with self.subTest(page=name, example=command):
                    if INTERACTIVE.search(command):
                        self.assertEqual(output, [])
                        self.run_in_terminal(line, shell_env)
                        continue
                    done = run("bash", "-c", line, cwd=home, env=shell_env, timeout=300 * SLOW)
                    said = done.stdout + done.stderr
                    self.assertEqual(done.returncode, 0, said[-4000:])
                    # What the page shows it print, it prints.
                    printed = [text.strip() for text in said.splitlines()]
                    for text in output:
                        self.assertIn(text, printed)

    def run_in_terminal(self, line, env):
        """Starts an example of gridtip in tmux, sees its first screen and ends it with Ctrl+C."""
        with Session(program="bash", args=["-c", 'cd "$HOME" && ' + line], env=env) as s:
            s.wait_until(lambda t: "Instructions" in t or "Teams" in t, "a first screen")
            s.send_keys("C-c")
            self.assertEqual(s.wait_exit(), 0, s.capture())

    def test_lintian_finds_no_errors(self):
        got = run("lintian", "--fail-on", "error", self.deb)
        self.assertEqual(got.returncode, 0, got.stdout + got.stderr)
        self.assertNotRegex(got.stdout, r"(?m)^E: ")

    def test_gridtip_on_a_fresh_home_seeds_its_data_directory_and_shows_real_teams(self):
        home = os.path.join(self.tmp, "home")
        cwd = os.path.join(self.tmp, "cwd")
        os.makedirs(home)
        os.makedirs(cwd)
        names = run(self.installed("bin", "gridtip-ratings"), "export",
                    self.installed("share", "gridtip", "GTPSCF93.DAT")).stdout.splitlines()
        first, second = names[1].split(",")[0], names[2].split(",")[0]
        # An empty XDG_DATA_HOME is ignored: the data directory is under HOME.
        with Session(program=self.installed("bin", "gridtip"), workdir=cwd,
                     env={"HOME": home, "XDG_DATA_HOME": ""}) as s:
            s.open_matchups()
            s.wait_for(first)
            s.wait_for(second)
            s.send_keys("C-c")
            self.assertEqual(s.wait_exit(), 0)
        seeded = os.path.join(home, ".local", "share", "gridtip", "GTPSCF93.DAT")
        with open(seeded, "rb") as f, \
                open(self.installed("share", "gridtip", "GTPSCF93.DAT"), "rb") as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(sorted(os.listdir(os.path.dirname(seeded))), ["GTPSCF93.DAT"])
        self.assertFalse(os.path.exists(os.path.join(cwd, "GTPSCF93.DAT")),
                         "nothing is made in the directory it was started from")


class ReadingTheExamples(unittest.TestCase):
    def test_commands_with_their_continuations(self):
        page = ("NAME\n     x\n\nEXAMPLES\n     Do this:\n\n           $ a b \\\n"
                "                 c\n           $ d |\n                 e\n           said\n"
                "\n     not $ f\n     Then:\n\n           $ g\n\nSEE ALSO\n     y\n")
        self.assertEqual(examples(page), [("a b c", []), ("d | e", ["said"]), ("g", [])])
        for command, interactive in (("gridtip", True), ("cd ~/p && gridtip --here", True),
                                     ("gridtip --help", False), ("gridtip-ratings check", False),
                                     ("rm ~/.local/share/gridtip/GTPSCF93.DAT", False)):
            self.assertEqual(bool(INTERACTIVE.search(command)), interactive, command)


if __name__ == "__main__":
    missing = ["%s (Debian package %s)" % (tool, pkg) for tool, pkg in TOOLS.items()
               if shutil.which(tool) is None]
    if missing:
        sys.exit("the package test needs " + ", ".join(missing))
    if not BUILD_DIR:
        sys.exit("GRIDTIP_BUILD_DIR is not set: run the test through ctest")
    tmuxlib.main()
