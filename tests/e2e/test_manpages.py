"""The manual pages: clean under mandoc's lint, and documenting every option that --help prints.

Run as: python3 test_manpages.py path/to/gridtip (gridtip-ratings lies beside it). The options are
read from the help texts themselves: the tool's, and that of each command its help lists, so the
check follows the commands as they are added.
"""

import os
import re
import shutil
import subprocess
import sys
import unittest

GRIDTIP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
TOOL = os.path.join(os.path.dirname(GRIDTIP), "gridtip-ratings")
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR") or os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..")
MAN_DIR = os.path.join(SOURCE_DIR, "man")
SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "OPTIONS", "ENVIRONMENT", "FILES", "EXIT STATUS",
            "EXAMPLES"]
LONG_OPTION = re.compile(r"(?<![\w-])--([A-Za-z0-9][A-Za-z0-9-]*)")


def page(name):
    return os.path.join(MAN_DIR, name + ".1")


def rendered(name):
    """The page as plain text, on lines long enough that no option is broken."""
    out = subprocess.run(["mandoc", "-T", "ascii", "-O", "width=1000", page(name)],
                         capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise AssertionError("mandoc cannot render %s: %s" % (name, out.stderr))
    return re.sub(".\b", "", out.stdout)


def help_text(*args):
    out = subprocess.run(list(args) + ["--help"], capture_output=True, text=True, timeout=30)
    if out.returncode != 0:
        raise AssertionError("%s --help exits %d: %s" % (" ".join(args), out.returncode,
                                                         out.stderr))
    return out.stdout


def long_options(text):
    return set(LONG_OPTION.findall(text))


def listed_commands(text, program):
    """The commands a help text names: on its usage lines ("program NAME ...") and in a
    "Subcommands:" (or "Commands:") section, one indented line each."""
    names = set(re.findall(r"\b%s\s+([a-z][a-z0-9-]*)\b" % re.escape(program), text))
    in_section = False
    for line in text.splitlines():
        if re.match(r"^\s*(sub)?commands:?\s*$", line, re.IGNORECASE):
            in_section = True
        elif in_section and re.match(r"^\s+([a-z][a-z0-9-]*)(\s|$)", line):
            names.add(line.split()[0])
        elif in_section and line.strip() and not line.startswith(" "):
            in_section = False
    return names


class ManPages(unittest.TestCase):
    def test_pages_are_lint_clean(self):
        for name in ("gridtip", "gridtip-ratings"):
            with self.subTest(name):
                out = subprocess.run(["mandoc", "-T", "lint", "-W", "style", page(name)],
                                     capture_output=True, text=True, timeout=30)
                # A page that another package provides is found only once installed.
                messages = [m for m in (out.stdout + out.stderr).splitlines()
                            if m and "referenced manual not found" not in m]
                self.assertEqual(messages, [])
                self.assertIn(out.returncode, (0, 1), "mandoc failed: %s" % out.stderr)

    def test_pages_have_the_sections_a_reader_looks_for(self):
        for name, extra in (("gridtip", ["KEYS"]), ("gridtip-ratings", ["COMMANDS"])):
            with self.subTest(name):
                with open(page(name)) as f:
                    sections = re.findall(r"^\.Sh (.+)$", f.read(), re.MULTILINE)
                for section in SECTIONS + extra:
                    self.assertIn(section, sections)

    def test_every_option_of_gridtip_is_documented(self):
        options = long_options(help_text(GRIDTIP))
        self.assertTrue({"here", "teams", "printer", "help", "version"} <= options, options)
        text = rendered("gridtip")
        for option in sorted(options):
            self.assertIn("--" + option, text, "gridtip(1) lacks --%s" % option)

    def test_every_command_and_option_of_gridtip_ratings_is_documented(self):
        top = help_text(TOOL)
        commands = listed_commands(top, "gridtip-ratings")
        self.assertTrue({"export", "import", "check"} <= commands, commands)
        with open(page("gridtip-ratings")) as f:
            source = f.read()
        text = rendered("gridtip-ratings")
        for command in sorted(commands):
            with self.subTest(command):
                entry = re.search(r"(?m)^\.It Cm %s\b" % re.escape(command), source)
                self.assertTrue(entry, "gridtip-ratings(1) has no entry for %s" % command)
                options = long_options(top) | long_options(help_text(TOOL, command))
                for option in sorted(options):
                    self.assertIn("--" + option, text,
                                  "gridtip-ratings(1) lacks --%s (%s)" % (option, command))


class ParsingTheHelp(unittest.TestCase):
    """The readers above, on both shapes of help text the tool has had."""

    def test_commands_from_usage_lines_and_from_a_subcommands_section(self):
        usage = ("Usage:\n  gridtip-ratings export FILE.DAT [OUT.csv]\n"
                 "  gridtip-ratings check FILE.DAT\n  gridtip-ratings --help\n\n"
                 "export  Writes every record\n        header is name\n"
                 "Try 'gridtip-ratings --help'.\n")
        self.assertEqual(listed_commands(usage, "gridtip-ratings"), {"export", "check"})
        sections = ("Converts things\nUsage: gridtip-ratings [OPTIONS] SUBCOMMAND\n\n"
                    "Options:\n  -h,--help                   Print this help message and exit\n\n"
                    "Subcommands:\n  export                      Writes every record\n"
                    "  fit                         Fits the ratings\n")
        self.assertEqual(listed_commands(sections, "gridtip-ratings"), {"export", "fit"})
        self.assertEqual(long_options("  -h,--help  x\n  --home-fav FLOAT\n after --.\n"),
                         {"help", "home-fav"})


if __name__ == "__main__":
    for tool in ("mandoc",):
        if shutil.which(tool) is None:
            sys.exit("%s is not installed (Debian package mandoc): the test needs it" % tool)
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    sys.argv[1:2] = []
    unittest.main(verbosity=2)
