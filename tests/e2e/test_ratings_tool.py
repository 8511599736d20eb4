"""The gridtip-ratings binary: its exit statuses, and the bundled ratings file the build makes.

Run as: python3 test_ratings_tool.py path/to/gridtip (the tool lies beside it).
"""

import os
import subprocess
import sys
import unittest

from toollib import BUILD_DIR, SANITIZED, SOURCE_DIR, TOOL, ToolTest, run

HEADER = b"name,offense,defense,hf,hd,rd,rf\n"


MAX_DAT = 32767 * 36 + 35
MAX_CSV = 256 * 32768


class RatingsTool(ToolTest):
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
                     ["check", "a", "b"], ["--bogus"], ["check", "-x"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"gridtip-ratings --help", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_help_exits_0(self):
        for flag in ("--help", "-h"):
            result = run(flag)
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"\n  import     a ratings file from CSV\n", result.stdout)
            result = run("import", flag)
            self.assertEqual(result.returncode, 0)
            self.assertIn(b"Usage: gridtip-ratings import [--allow-empty] IN.csv FILE.DAT\n",
                          result.stdout)
            self.assertIn(b"trailing NULs", run("export", flag).stdout)

    def test_import_export_round_trip_and_dash_names(self):
        csv = HEADER + b'"Se\xc3\xb1or ""Q"", Jr.",30,20,1,0,0,1\n'
        self.write("in.csv", csv)
        result = run("import", self.path("in.csv"), self.path("T.DAT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("T.DAT")[:24], b'Se\xa4or "Q", Jr.'.ljust(24, b" "))
        result = run("export", self.path("T.DAT"), self.path("out.csv"))
        self.assertEqual((result.returncode, result.stdout), (0, b""))
        self.assertEqual(self.read("out.csv"), csv)
        # The empty lines a spreadsheet or an editor leaves at the end are no rows.
        self.write("blank.csv", csv + b"\r\n\n")
        result = run("import", self.path("blank.csv"), self.path("U.DAT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("U.DAT"), self.read("T.DAT"))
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
        self.assertIn(b"1 record, 36 bytes", result.stdout)
        self.assertIn(b"record 1 \"Army\": HF is 2", result.stdout)

    def test_what_is_not_a_regular_file_is_refused_at_once(self):
        os.mkfifo(self.path("fifo"))
        os.mkdir(self.path("sub"))
        os.symlink("/dev/zero", self.path("zero.DAT"))
        for path, kind in ((self.path("fifo"), b"a FIFO (named pipe)"), ("/dev/zero",
                           b"a character device"), (self.path("zero.DAT"), b"a character device"),
                           (self.path("sub"), b"a directory")):
            for args in (["check", path], ["export", path], ["import", path, self.path("T.DAT")]):
                with self.subTest(args=args):
                    # A FIFO without a writer would hold the open; /dev/zero would fill memory.
                    result = run(*args, timeout=10, memory_mib=None if SANITIZED else 512)
                    self.assertEqual(result.returncode, 1, result.stderr)
                    self.assertEqual(result.stderr, b"gridtip-ratings: " + path.encode() + b": " +
                                     kind + b", not a regular file; nothing was read\n")
        self.assertFalse(os.path.exists(self.path("T.DAT")))

    def test_files_longer_than_the_format_allows_are_refused_unread(self):
        # Sparse files: no disk used, and reading one would take longer than the test allows.
        target = self.path("T.DAT")
        with open(target, "wb") as f:
            f.truncate(MAX_DAT)
        result = run("export", target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"the last 35 bytes were not exported", result.stderr)
        self.assertEqual(result.stdout.count(b"\n"), 1 + 32767)
        dat_limit = (b" is too long; a ratings file is at most 1179647 bytes (32767 records of "
                     b"36 bytes, and part of one more)\n")
        for size in (MAX_DAT + 1, 3 << 30):
            with open(target, "wb") as f:
                f.truncate(size)
            for command in ("check", "export"):
                with self.subTest(command=command, size=size):
                    result = run(command, target, timeout=10)
                    self.assertEqual((result.returncode, result.stdout), (1, b""), result.stderr)
                    self.assertEqual(result.stderr, b"gridtip-ratings: " + target.encode() + b": " +
                                     str(size).encode() + b" bytes" + dat_limit)
        csv = self.path("in.csv")
        with open(csv, "wb") as f:
            f.write(HEADER)
            f.truncate(MAX_CSV + 1)
        result = run("import", csv, self.path("new.DAT"), timeout=10)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, b"gridtip-ratings: " + csv.encode() + b": 8388609 bytes "
                         b"is too long; a ratings CSV is at most 8388608 bytes (a header and "
                         b"32767 rows of up to 256 bytes)\n")
        self.assertFalse(os.path.exists(self.path("new.DAT")))

    @unittest.skipIf(SANITIZED, "the sanitizers reserve terabytes of address space at start")
    def test_memory_stays_bounded_and_running_out_is_a_message(self):
        # A CSV of the longest size made of empty lines before a last row: each is a fault, but
        # the rows kept are bounded, so a quarter of a GiB of address space is plenty.
        row = b"Army,1,2,0,0,0,0\n"
        csv = self.write("lines.csv", HEADER + b"\n" * (MAX_CSV - len(HEADER) - len(row)) + row)
        result = run("import", csv, self.path("T.DAT"), memory_mib=256)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn(b"lines.csv: line 2: empty line", result.stderr)
        self.assertIn(b"T.DAT was not changed", result.stderr)
        # The least address space in which a small import works, then a little more: not
        # enough for a CSV of the longest size, so an allocation fails.
        small = self.write("small.csv", HEADER + b"Army,1,2,0,0,0,0\n")
        floor = next(mib for mib in range(4, 129, 2)
                     if run("import", small, self.path("S.DAT"), memory_mib=mib).returncode == 0)
        big = self.write("name.csv", HEADER + b'"' + b"x" * (MAX_CSV - len(HEADER) - 16) +
                         b'",1,2,0,0,0,0\n')
        result = run("import", big, self.path("T.DAT"), memory_mib=floor + 4)
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"gridtip-ratings: out of memory\n"))
        self.assertFalse(os.path.exists(self.path("T.DAT")))

    def test_import_onto_a_symbolic_link_replaces_the_file_it_points_to(self):
        os.mkdir(self.path("data"))
        real = self.write("data/real.DAT", b"old")
        os.chmod(real, 0o640)
        os.symlink("data/real.DAT", self.path("GTPSCF93.DAT"))
        self.write("in.csv", HEADER + b"Army,1,2,0,0,0,0\n")
        result = run("import", "in.csv", "GTPSCF93.DAT", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.readlink(self.path("GTPSCF93.DAT")), "data/real.DAT")
        self.assertEqual(self.read("data/real.DAT"), b"Army".ljust(24) + bytes([1, 0, 2, 0]) +
                         bytes(8))
        self.assertEqual(os.stat(real).st_mode & 0o7777, 0o640)
        self.assertEqual(os.listdir(self.path("data")), ["real.DAT"])
        # A link to nothing is refused: nothing is created where it points.
        os.symlink("data/gone.DAT", self.path("dangling.DAT"))
        result = run("import", "in.csv", "dangling.DAT", cwd=self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"dangling.DAT: a symbolic link to \"data/gone.DAT\", which does not exist",
                      result.stderr)
        self.assertEqual(os.readlink(self.path("dangling.DAT")), "data/gone.DAT")
        self.assertEqual(os.listdir(self.path("data")), ["real.DAT"])

    def test_control_characters_never_reach_the_terminal_raw(self):
        def printable(data):
            text = data.decode("utf-8")  # also fails on a stray byte
            return not any(ord(c) < 0x20 and c != "\n" or 0x7F <= ord(c) <= 0x9F for c in text)
        esc_dir = self.path("\x1b[2J")
        os.mkdir(esc_dir)
        cases = [
            (HEADER + "\u009b31mArmy,1,2,0,0,0,0\n".encode(), "in.csv",
             b"field 1 (name): the control character U+009B is not allowed in a name"),
            (HEADER + "Army,1\u009b,2,0,0,0,0\n".encode(), "in.csv",
             b"field 2 (offense): \"1\\u009B\" is not a whole number"),
            (HEADER + b"Army,1,2\x9b,0,0,0,0\n", "in.csv",
             b"field 3 (defense): \"2\\x9B\" is not a whole number"),
            (HEADER + b"Army,1,2,0,0,0,0\n\x1b[2J,1,2,0,0,0,0\n", "\x1b]0;owned\x07.csv",
             b"\\x1B]0;owned\\x07.csv: line 3, field 1 (name): the control character U+001B"),
        ]
        for data, name, message in cases:
            with self.subTest(message=message):
                csv = os.path.join(esc_dir, name)
                with open(csv, "wb") as f:
                    f.write(data)
                result = run("import", csv, os.path.join(esc_dir, "T\u009b.DAT"))
                self.assertEqual(result.returncode, 1)
                self.assertIn(message, result.stderr)
                self.assertIn(b"\\x1B[2J/T\\u009B.DAT was not changed", result.stderr)
                self.assertTrue(printable(result.stderr), result.stderr)
        # Its name shows as CP437 glyphs; its file name escaped; the extra byte draws a warning.
        odd = self.write("\x1b]0;owned\x07.DAT", b"\x1b[2J".ljust(24) + bytes(12) + b"x")
        raw_c1 = esc_dir.encode() + b"/\x9b.DAT"  # not UTF-8: a raw C1 byte
        for args in (["check", odd], ["export", odd], ["check", raw_c1],
                     ["check", "--", "-\x1b[31m"], ["--\x1b[31m"], ["\x1b[31m"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 0 if args[0] == "export" else
                                 1 if args[0] == "check" else 2, result.stderr)
                self.assertIn(b"\\x", result.stdout if args == ["check", odd] else result.stderr)
                self.assertTrue(printable(result.stderr), result.stderr)
                if args[0] == "check":
                    self.assertTrue(printable(result.stdout), result.stdout)

    def test_a_header_alone_needs_allow_empty(self):
        before = b"Army".ljust(24) + bytes(12)
        target = self.write("T.DAT", before)
        self.write("in.csv", HEADER)
        result = run("import", self.path("in.csv"), target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"in.csv: no rows after the header; importing it would leave", result.stderr)
        self.assertIn(b"give --allow-empty to do that on purpose", result.stderr)
        self.assertEqual(self.read("T.DAT"), before)
        result = run("import", "--allow-empty", self.path("in.csv"), target)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read("T.DAT"), b"")
        result = run("check", "--allow-empty", target)
        self.assertEqual(result.returncode, 2)

    def test_an_output_that_is_one_of_the_inputs_is_refused(self):
        with open(os.path.join(SOURCE_DIR, "data", "seasons", "season_2025.csv"), "rb") as f:
            self.write("s.csv", f.read())
        with open(os.path.join(BUILD_DIR, "GTPSCF93.DAT"), "rb") as f:
            self.write("x.DAT", f.read())
        self.write("t.csv", run("export", self.path("x.DAT")).stdout)
        os.symlink("s.csv", self.path("link.csv"))
        os.link(self.path("s.csv"), self.path("hard.csv"))

        def files():
            return {name: self.read(name) for name in os.listdir(self.dir)}
        before = files()
        for args, output, given in ((["fit", "s.csv", "-o", "s.csv"], "s.csv", "s.csv"),
                                    (["fit", "s.csv", "-o", "./s.csv"], "./s.csv", "s.csv"),
                                    (["fit", "link.csv", "-o", "s.csv"], "s.csv", "link.csv"),
                                    (["fit", "s.csv", "-o", "hard.csv"], "hard.csv", "s.csv"),
                                    (["export", "x.DAT", "x.DAT"], "x.DAT", "x.DAT"),
                                    (["import", "t.csv", "t.csv"], "t.csv", "t.csv")):
            with self.subTest(args=args):
                result = run(*args, cwd=self.dir)
                self.assertEqual((result.returncode, result.stdout), (2, b""), result.stderr)
                self.assertIn(b"gridtip-ratings: %s is the same file as the input %s; nothing was "
                              b"written" % (output.encode(), given.encode()), result.stderr)
                self.assertEqual(files(), before)
        # The standard streams are compared too: an export appended to its own input, an import
        # whose standard input is the file it replaces.
        with open(self.path("x.DAT"), "ab") as f:
            result = subprocess.run([TOOL, "export", "x.DAT"], stdout=f, stderr=subprocess.PIPE,
                                    cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b"(standard output) is the same file as the input x.DAT", result.stderr)
        with open(self.path("t.csv"), "rb") as f:
            result = subprocess.run([TOOL, "import", "-", "hard.csv"], stdin=f,
                                    capture_output=True, cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(self.path("hard.csv"), "rb") as f:
            result = subprocess.run([TOOL, "import", "-", "hard.csv"], stdin=f,
                                    capture_output=True, cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b"hard.csv is the same file as the input (standard input)", result.stderr)
        # No two outputs are one file, nor the standard output one the command updates or writes.
        self.write("y.DAT", self.read("x.DAT"))
        before = files()
        for args, appended_to, refusal in (
                (["backtest", "s.csv", "--bets", "same.csv", "--svg", "same.csv"], None,
                 b"same.csv is the same file as the output same.csv"),
                (["backtest", "s.csv", "--bets", "same.csv", "--svg", "./same.csv"], None,
                 b"./same.csv is the same file as the output same.csv"),
                (["fit", "s.csv", "--order", "x.DAT", "-o", "y.DAT"], "x.DAT",
                 b"(standard output) is the same file as the input x.DAT"),
                (["fit", "s.csv", "-o", "y.DAT"], "y.DAT",
                 b"y.DAT is the same file as the output (standard output)")):
            with self.subTest(args=args, appended_to=appended_to):
                if appended_to:
                    with open(self.path(appended_to), "ab") as f:
                        result = subprocess.run([TOOL, *args], stdout=f, stderr=subprocess.PIPE,
                                                cwd=self.dir, timeout=120)
                else:
                    result = run(*args, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"gridtip-ratings: " + refusal + b"; nothing was written",
                              result.stderr)
                self.assertEqual(files(), before)

    def test_a_dash_is_the_standard_input_or_output_of_a_csv(self):
        csv = HEADER + b"Army,1,2,0,0,0,0\n"
        result = subprocess.run([TOOL, "import", "-", "T.DAT"], input=csv, capture_output=True,
                                cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(len(self.read("T.DAT")), 36)
        result = run("export", "T.DAT", "-", cwd=self.dir)
        self.assertEqual((result.returncode, result.stdout), (0, csv), result.stderr)
        result = subprocess.run([TOOL, "import", "-", "T.DAT"], input=HEADER + b"Army,1,2,0,0,0\n",
                                capture_output=True, cwd=self.dir, timeout=60)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"(standard input): line 2, field 7 (rf): missing; a row has 7 fields",
                      result.stderr)
        # A ratings file is binary: it is always named, ./- for a file called -.
        for args in (["check", "-"], ["import", "-", "-"], ["export", "-"]):
            with self.subTest(args=args):
                result = run(*args, cwd=self.dir)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"a ratings file is named (./- for one called -)", result.stderr)
        self.write("-", csv)
        result = run("import", "./-", "U.DAT", cwd=self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(self.dir)), ["-", "T.DAT", "U.DAT"])


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
