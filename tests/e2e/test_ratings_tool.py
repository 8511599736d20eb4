"""The gridtip-ratings binary: its exit statuses, and the bundled ratings file the build makes.

Run as: python3 test_ratings_tool.py path/to/gridtip (the tool lies beside it).
"""

import os
import subprocess
import sys
import tempfile
import unittest

GRIDTIP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD_DIR = os.environ.get("GRIDTIP_BUILD_DIR") or os.path.dirname(GRIDTIP)
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR", "")
TOOL = os.path.join(os.path.dirname(GRIDTIP), "gridtip-ratings")
HEADER = b"name,offense,defense,hf,hd,rd,rf\n"


def run(*args, cwd=None):
    return subprocess.run([TOOL, *args], capture_output=True, timeout=60, cwd=cwd)


class RatingsTool(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="gridtip-ratings-e2e-")
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def test_bundled_file_is_built_from_teams_csv(self):
        bundled = os.path.join(BUILD_DIR, "GTPSCF93.DAT")
        with open(bundled, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), 7020)
        with open(os.path.join(SOURCE_DIR, "data", "teams.csv"), "rb") as f:
            csv = f.read()
        first = csv.split(b"\n")[1].split(b",")
        last = csv.rstrip(b"\n").split(b"\n")[-1].split(b",")
        for record, fields in ((data[:36], first), (data[-36:], last)):
            self.assertEqual(record[:24], fields[0].ljust(24, b" "))
            values = [int.from_bytes(record[24 + 2 * i:26 + 2 * i], "little", signed=True)
                      for i in range(6)]
            self.assertEqual(values, [int(v) for v in fields[1:]])
        out = run("export", bundled)
        self.assertEqual(out.returncode, 0, out.stderr)
        self.assertEqual(out.stdout, csv)
        self.assertEqual(run("check", bundled).returncode, 0)

    def test_usage_errors_exit_2(self):
        for args in ([], ["frobnicate"], ["export"], ["export", "a", "b", "c"], ["import", "a"],
                     ["check"], ["check", "a", "b"], ["--bogus"], ["check", "-x"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"gridtip-ratings --help", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_help_exits_0(self):
        for flag in ("--help", "-h"):
            result = run(flag)
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"gridtip-ratings import IN.csv FILE.DAT", result.stdout)
            self.assertIn(b"trailing NULs", result.stdout)

    def test_import_export_round_trip_and_dash_names(self):
        csv = HEADER + b'"Se\xc3\xb1or ""Q"", Jr.",30,20,1,0,0,1\n'
        self.write("in.csv", csv)
        result = run("import", self.path("in.csv"), self.path("T.DAT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("T.DAT")[:24], b'Se\xa4or "Q", Jr.'.ljust(24, b" "))
        result = run("export", self.path("T.DAT"), self.path("out.csv"))
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual(self.read("out.csv"), csv)
        # A file whose name begins with '-' after "--".
        result = run("import", "--", "in.csv", "-odd.DAT", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("-odd.DAT"), self.read("T.DAT"))

    def test_bad_import_exits_1_and_leaves_the_target(self):
        self.write("bad.csv", HEADER + b"Army,1,2,0,0,0,0\nNavy,1,2.5,0,0,0,0\n")
        before = bytes(range(36)) * 2
        target = self.write("T.DAT", before)
        os.chmod(target, 0o640)
        result = run("import", self.path("bad.csv"), target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"bad.csv: line 3, field 3 (defense): \"2.5\" is not a whole number",
                      result.stderr)
        self.assertEqual(self.read("T.DAT"), before)
        self.assertEqual(sorted(os.listdir(self.dir)), ["T.DAT", "bad.csv"])
        # A good import keeps the permission bits.
        self.write("good.csv", HEADER + b"Army,1,2,0,0,0,0\n")
        self.assertEqual(run("import", self.path("good.csv"), target).returncode, 0)
        self.assertEqual(os.stat(target).st_mode & 0o7777, 0o640)
        self.assertEqual(len(self.read("T.DAT")), 36)

    def test_missing_files_exit_1(self):
        for args in (["export", self.path("none.DAT")], ["check", self.path("none.DAT")],
                     ["import", self.path("none.csv"), self.path("T.DAT")]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 1)
                self.assertIn(b"No such file or directory", result.stderr)
        self.assertEqual(os.listdir(self.dir), [])

    def test_export_warns_about_trailing_bytes(self):
        record = b"Army".ljust(24, b" ") + (20).to_bytes(2, "little") + bytes(10)
        target = self.write("T.DAT", record + b"extra")
        result = run("export", target)
        self.assertEqual(result.returncode, 0)
        self.assertEqual(result.stdout, HEADER + b"Army,20,0,0,0,0,0\n")
        self.assertIn(b"the last 5 bytes were not exported", result.stderr)

    def test_check_exits_1_on_problems(self):
        record = b"Army".ljust(24, b" ") + (20).to_bytes(2, "little") + (2).to_bytes(2, "little")
        target = self.write("T.DAT", record + (2).to_bytes(2, "little") + bytes(6))
        result = run("check", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"1 records, 36 bytes", result.stdout)
        self.assertIn(b"record 1 \"Army\": HF is 2", result.stdout)


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
