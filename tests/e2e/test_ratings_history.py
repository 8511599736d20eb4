"""Several seasons in gridtip-ratings: fit into the user's own file, backtest with its bets and its
picture, tune, grade, and the bounds and faults of season files, run as the binary.

Run as: python3 test_ratings_history.py path/to/gridtip (the tool lies beside it). The picture is
rendered with rsvg-convert (Debian package librsvg2-bin); a missing renderer fails the test.
"""

import csv
import io
import os
import random
import shutil
import struct
import subprocess
import sys
import time
import unittest
import zlib

from toollib import BUILD_DIR, SANITIZED, SEASONS, SOURCE_DIR, TOOL, ToolTest, run

HEADER = ("date,week,season_type,neutral,home,home_division,away,away_division,home_points,"
          "away_points,spread\n")


def season(year):
    return os.path.join(SEASONS, "season_%d.csv" % year)


def png_pixels(path):
    """The rows of an 8-bit RGB or RGBA PNG without interlace, as lists of (r, g, b)."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, (depth, colour)
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 255
            elif kind == 2:
                line[i] = (line[i] + up) & 255
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
        rows.append([(line[x * channels], line[x * channels + 1], line[x * channels + 2])
                     if channels == 3 or line[x * channels + 3] else (255, 255, 255)
                     for x in range(width)])
        previous = line
    return rows


class History(ToolTest):
    def write(self, name, text):
        with open(self.path(name), "w") as f:
            f.write(text)
        return self.path(name)

    def test_backtest_bets_and_picture_of_three_seasons(self):
        bets, svg, png = self.path("bets.csv"), self.path("bt.svg"), self.path("bt.png")
        args = [season(2021), season(2019), season(2020)]  # in any order
        result = run("backtest", *args, "--bets", bets, "--svg", svg)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode()
        for line in out.split("\n"):
            self.assertLessEqual(len(line), 80, line)
        self.assertIn("2019 only starts the carry-over; it is not graded.", out)
        self.assertRegex(out, r"\n2020 +\d+ +\d+\.\d\d")
        self.assertIn("Weeks before week 4, from the carried ratings alone", out)
        self.assertRegex(out, r"Week 4 on +all seasons +held out from +2021\n")
        self.assertRegex(out, r"(can be told from 50%|Better than 50%|Worse than 50%)")
        # Every graded bet, one row each; the rules' bets from week 4 add up to the report's.
        report = list(csv.DictReader(io.StringIO(
            run("backtest", *args, "--csv").stdout.decode())))
        total = next(r for r in report if r["season"] == "all" and r["week"] == "season")
        with open(bets, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual(list(rows[0].keys()),
                         ["date", "season", "week", "home", "away", "spread", "model_margin", "bet",
                          "side", "result", "units", "market", "spread_open", "total",
                          "total_open", "model_total", "clv"])
        early = {"week 1", "week 2", "week 3"}
        rules = [r for r in rows if r["bet"].startswith("rule") and r["week"] not in early]
        self.assertEqual({r["market"] for r in rules}, {"spread"})
        for name, result_word in (("wins", "won"), ("losses", "lost"), ("pushes", "push")):
            self.assertEqual(int(total[name]), sum(r["result"] == result_word for r in rules),
                             name)
        self.assertAlmostEqual(float(total["units"]), sum(float(r["units"]) for r in rules),
                               delta=0.05)
        edge0 = [r for r in rows if r["bet"] == "edge > 0" and r["week"] not in early]
        self.assertEqual(int(total["edge0_wins"]), sum(r["result"] == "won" for r in edge0))
        self.assertEqual({r["season"] for r in rows}, {"2020", "2021"})
        # The picture, rendered by a real SVG renderer: three framed panels one above the other,
        # and a fourth of the bets at the open when the seasons have opening spreads.
        self.assert_panels(svg, png, 4 if any(r["market"] == "spread_open" for r in rows) else 3)

    def assert_panels(self, svg, png, panels):
        self.assertIsNotNone(shutil.which("rsvg-convert"), "rsvg-convert (librsvg2-bin) is needed")
        rendered = subprocess.run(["rsvg-convert", "-o", png, svg], capture_output=True,
                                  timeout=60)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        pixels = png_pixels(png)
        height, width = len(pixels), len(pixels[0])
        # Panels one above the other, each as tall: each share of the picture has a frame, whose
        # sides are dark columns running most of its height, and something drawn in colour inside.
        for part in range(panels):
            rows = pixels[part * height // panels:(part + 1) * height // panels]
            sides = [x for x in range(width)
                     if sum(1 for row in rows if sum(row[x]) < 450) > 0.5 * len(rows)]
            self.assertGreaterEqual(len(sides), 2, "panel %d has a frame" % (part + 1))
            self.assertGreater(sides[-1] - sides[0], width // 2)
            coloured = sum(1 for row in rows for r, g, b in row[sides[0]:sides[-1]]
                           if max(r, g, b) - min(r, g, b) > 80)
            self.assertGreater(coloured, 500, "panel %d has something drawn" % (part + 1))

    def without_market(self, year, name=None):
        """The season's columns up to the closing spread, as files were written before the
        market's columns; written to name when one is given."""
        with open(season(year), newline="") as f:
            table = [row[:row.index("spread") + 1] if i == 0 else row for i, row in
                     enumerate(csv.reader(f))]
        width = len(table[0])
        table = [row[:width] for row in table]
        if name is None:
            return table
        out = io.StringIO()
        csv.writer(out, lineterminator="\n").writerows(table)
        return self.write(name, out.getvalue())

    def with_market(self, year, name):
        """The season with made-up market columns: every game with a line opens half a point
        towards the visitor (or two points, every third game) and has a total of 50, which
        opened at 49."""
        table = self.without_market(year)
        head = list(table[0])
        spread = head.index("spread")
        # In place of the file's own market columns, where it has them.
        names = ["spread_open", "total", "total_open"]
        head += [name for name in names if name not in head]
        at = [head.index(name) for name in names]
        rows = [head]
        for i, row in enumerate(table[1:]):
            row = row + [""] * (len(head) - len(row))
            market = ["", "", ""]
            if row[spread]:
                market = ["%g" % (float(row[spread]) + (2 if i % 3 == 0 else 0.5)), "50", "49"]
            for column, value in zip(at, market):
                row[column] = value
            rows.append(row)
        out = io.StringIO()
        csv.writer(out, lineterminator="\n").writerows(rows)
        return self.write(name, out.getvalue())

    def test_backtest_at_the_open_and_on_totals(self):
        bets, svg, png = self.path("bets.csv"), self.path("bt.svg"), self.path("bt.png")
        args = [self.with_market(2020, "s2020.csv"), self.with_market(2021, "s2021.csv")]
        result = run("backtest", *args, "--bets", bets, "--svg", svg)
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode()
        for line in out.split("\n"):
            self.assertLessEqual(len(line), 80, line)
        self.assertIn("\nBets at the open, every graded week", out)
        self.assertIn("\nWithout week 1 and the postseason, whose openers", out)
        self.assertIn("\nTotals, every graded week", out)
        self.assertRegex(out, r"\n2021 +\d+ +\d+\.\d\d +\d+\.\d\d +[+-]\d+\.\d\d\n")
        with open(bets, newline="") as f:
            rows = list(csv.DictReader(f))
        self.assertEqual({r["market"] for r in rows},
                         {"spread", "spread_open", "total", "total_open"})
        # The rows of each market as a filter on its column finds them; at the open the CLV is
        # the line's move towards the side taken.
        opened = [r for r in rows if r["market"] == "spread_open"]
        self.assertTrue(opened)
        for r in opened:
            self.assertTrue(r["bet"].startswith("open edge > "), r)
            moved = float(r["spread_open"]) - float(r["spread"])
            self.assertAlmostEqual(float(r["clv"]), moved if r["side"] == r["home"] else -moved)
        for r in rows:
            if r["market"] == "total_open":
                self.assertEqual(float(r["clv"]), 1 if r["side"] == "over" else -1, r)
            if r["market"] in ("spread", "total"):
                self.assertEqual(r["clv"], "", r)
        # Unchanged by the market's lines: the rules' and the edges' rows are those of the files
        # as they are, the columns after them empty.
        plain = self.path("plain.csv")
        self.assertEqual(run("backtest", self.without_market(2020, "p2020.csv"),
                             self.without_market(2021, "p2021.csv"), "--bets", plain).returncode, 0)
        with open(plain, newline="") as f:
            before = [r for r in csv.DictReader(f) if r["market"] == "spread"]
        self.assertEqual([r for r in rows if r["market"] == "spread"], before)
        self.assert_panels(svg, png, 4)

    def test_fit_of_several_seasons_into_the_users_own_file(self):
        env = dict(os.environ, XDG_DATA_HOME=self.path("data"))
        result = run("fit", season(2024), season(2025), env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        own = os.path.join(self.path("data"), "gridtip", "GTPSCF93.DAT")
        self.assertIn(b"Starting from the ratings carried over from 2024, carry-over 0.75",
                      result.stdout)
        self.assertIn(b"Ridge 3, the default for several seasons", result.stdout)
        self.assertIn(("Wrote 195 records to %s\n  the ratings it held before are kept in %s.bak"
                       % (own, own)).encode(), result.stdout)
        with open(BUILD_DIR + "/GTPSCF93.DAT", "rb") as f:
            bundled = f.read()
        with open(own + ".bak", "rb") as f:
            self.assertEqual(f.read(), bundled)  # the file as it was seeded
        with open(own, "rb") as f:
            refitted = f.read()
        self.assertEqual(len(refitted), 195 * 36)
        self.assertNotEqual(refitted, bundled)
        # -q: no report; and one season of one game says so in the singular, with a warning
        # that the lists will show blank places.
        one = self.write("one.csv", HEADER + "2025-09-06,2,regular,0,Army,fbs,Navy,fbs,24,17,-3\n")
        quiet = run("fit", one, "-o", self.path("one.DAT"), "-q")
        self.assertEqual((quiet.returncode, quiet.stdout), (0, b""), quiet.stderr)
        self.assertIn(b"warning: only 2 teams to write; the Matchups lists show 195 places, and "
                      b"those after record 2 will be blank", quiet.stderr)
        loud = run("fit", one, "-o", self.path("one.DAT"), "--ridge", "1")
        self.assertIn(b"Fitted on 1 game of 2 teams", loud.stdout)
        self.assertIn(b"Wrote 2 records to", loud.stdout)

    def test_tune_names_the_best_setting_and_its_held_out_result(self):
        result = run("tune", season(2023), season(2024), season(2025), "--train", "2024-2024",
                     "--threads", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode()
        self.assertEqual(out.count("  best\n"), 1)
        self.assertEqual(len([l for l in out.split("\n") if l.count(".") >= 4]), 100)
        self.assertIn("Best on 2024-2024: ridge ", out)
        self.assertIn("held out (1 seasons after 2024, not used to choose)", out)
        result = run("tune", season(2025), "--train", "2016-2020")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"no season given is in the training range 2016-2020", result.stderr)

    def test_grade_a_small_picks_file(self):
        picks = self.write("picks.csv",
                           "date,home,away,spread,side\n"
                           "2025-08-30,Ohio State,Texas,-1.5,Ohio State\n"   # 14-7: won
                           "2025-08-30,Ohio State,Texas,-1.5,Texas\n"        # lost
                           "2025-08-30,Ohio State,Texas,-7,Ohio State\n"     # a push
                           "2026-09-05,Ohio State,Texas,PK,Texas\n")          # open
        result = run("grade", picks, season(2025))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Total               3 1-1-1", result.stdout)
        self.assertIn(b"Open (the game is not in the results yet):\n  line 5: Texas at Ohio State",
                      result.stdout)
        bad = self.write("bad.csv", "date,home,away,spread,side\n"
                                    "2025-08-30,Ohio State,Texas,-1.5,Ohio State\n"
                                    "2025-08-31,Ohio State,Texas,-1.5,Ohio State\n"
                                    "2025-08-30,Ohio State,Texas,three,Texas\n")
        result = run("grade", bad, season(2025))
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertIn(bad.encode() + b": line 3, field 2 (home): no game of \"Ohio State\" at home "
                      b"against \"Texas\" on 2025-08-31", result.stderr)
        self.assertIn(bad.encode() + b": line 4, field 4 (spread): \"three\" is not a spread",
                      result.stderr)

    def test_bad_seasons_are_refused_with_the_file_and_line(self):
        wrong = self.write("teams.csv", "name,offense,defense,hf,hd,rd,rf\nArmy,1,2,0,0,0,0\n")
        with open(season(2025)) as f:
            again = self.write("again.csv", f.read())
        cases = [
            (["backtest", season(2024), wrong], wrong + ": line 1: the header has no column"),
            (["fit", season(2025), again, "-o", self.path("x.DAT")],
             again + ": line 2: the 2025 season again; " + season(2025) + " holds it already"),
            (["grade", wrong, season(2025), again],
             again + ": line 2: the 2025 season again"),
        ]
        for args, message in cases:
            with self.subTest(args=args[0]):
                result = run(*args)
                self.assertEqual((result.returncode, result.stdout), (1, b""), result.stderr)
                self.assertIn(message.encode(), result.stderr)
                self.assertFalse(os.path.exists(self.path("x.DAT")))

    def test_the_largest_season_under_the_bound_is_quick_and_one_over_it_refused(self):
        random.seed(18)
        teams = ["Team %04d of the largest" % i for i in range(1000)]
        lines, size = [HEADER], len(HEADER)
        while True:
            a, b = random.sample(teams, 2)
            week = min(16, len(lines) // 6000 + 1)
            line = "2025-%02d-%02d,%d,regular,0,%s,fbs,%s,fbs,%d,%d,-3.5\n" % (
                9 + (week - 1) // 4, 1 + 7 * ((week - 1) % 4), week, a, b,
                random.randint(0, 60), random.randint(0, 60))
            if size + len(line) > 8 << 20:
                break
            lines.append(line)
            size += len(line)
        largest = self.write("largest.csv", "".join(lines))
        start = time.monotonic()
        result = run("fit", largest, "-o", self.path("big.DAT"), "-q",
                     memory_mib=None if SANITIZED else 1024)
        took = time.monotonic() - start
        self.assertEqual(result.returncode, 0, result.stderr)
        # Measured: 0.6 s on 15 cores, 1.4 s on 2; the limit leaves room for a slow machine.
        self.assertLess(took, 60 if SANITIZED else 15)
        over = self.write("over.csv", "".join(lines[:-1]) +
                          "2025-12-01,16,regular,0,Team 0000 of the largest,fbs,One too many,fbs,"
                          "1,0,\n")
        result = run("backtest", over, memory_mib=None if SANITIZED else 1024)
        self.assertEqual((result.returncode, result.stdout), (1, b""), result.stderr)
        self.assertIn(b"over.csv: line %d: 1001 teams; a season has at most 1000" % len(lines),
                      result.stderr)


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
