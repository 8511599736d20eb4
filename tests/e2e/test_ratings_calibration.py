"""The probabilities of gridtip-ratings, run as the binary: backtest writes the calibration that the
package ships and scores the held-out seasons on it, with a last panel in its picture; predict and
slate find the shipped file beside the program, or take one given, and refuse a malformed one.

Run as: python3 test_ratings_calibration.py path/to/gridtip (the tool lies beside it). The
picture is rendered with rsvg-convert (Debian package librsvg2-bin); a missing renderer fails the
test.
"""

import glob
import os
import shutil
import subprocess
import sys
import unittest

from toollib import BUNDLED, SEASONS, SOURCE_DIR, TOOL, ToolTest, read, run

SHIPPED = os.path.join(SOURCE_DIR, "data", "calibration.csv")


class Calibration(ToolTest):
    def test_backtest_writes_the_shipped_calibration_and_scores_the_seasons_after_it(self):
        out, svg = self.path("calibration.csv"), self.path("bt.svg")
        seasons = sorted(glob.glob(os.path.join(SEASONS, "season_*.csv")))
        result = run("backtest", *seasons, "--train", "2016-2020", "--calibration", out,
                     "--svg", svg)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(read(out), read(SHIPPED))
        report = result.stdout.decode()
        self.assertIn("Probabilities on the held-out seasons 2021-2025, calibrated on 2016-2020\n",
                      report)
        for heading in ("The model's win probability by decile",
                        "The money lines' no-vig probability by decile",
                        "Pushes at whole-number spreads"):
            self.assertIn(heading + "\n", report)
        for line in report.split("\n"):
            self.assertLessEqual(len(line), 80, line)
        # Five panels, the last one the reliability of the win probabilities: as tall as each.
        renderer = shutil.which("rsvg-convert")
        self.assertIsNotNone(renderer, "rsvg-convert is needed to render the picture")
        png = self.path("bt.png")
        rendered = subprocess.run([renderer, svg, "-o", png], capture_output=True, timeout=120)
        self.assertEqual(rendered.returncode, 0, rendered.stderr)
        # Five panels of 400 points each, where the other sections have four.
        self.assertTrue(b'viewBox="0 0 1000 2000"' in read(svg), "the picture has five panels")
        # The default training seasons are the same; a range without a graded game is refused.
        same = self.path("same.csv")
        self.assertEqual(run("backtest", *seasons, "--calibration", same).returncode, 0)
        self.assertEqual(read(same), read(SHIPPED))
        refused = run("backtest", *seasons, "--train", "1990-1999", "--calibration", same)
        self.assertEqual(refused.returncode, 2, refused.stderr)
        self.assertIn(b"nothing to calibrate on", refused.stderr)
        self.assertEqual(read(same), read(SHIPPED))
        dash = run("backtest", *seasons, "--calibration", "-")
        self.assertEqual(dash.returncode, 2)
        self.assertIn(b'"-" for --calibration is refused', dash.stderr)

    def test_predict_and_slate_find_the_shipped_calibration_or_take_one_given(self):
        result = run("predict", "Alabama", "Auburn", "--ratings", BUNDLED, "--spread", "-7",
                     "--moneyline", "-300/+240", "--price", "+100")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout.decode()
        self.assertIn("Chances, as the record of 2016-2020 supports them", out)
        self.assertIn("  to win, the money lines' without the vig ", out)
        self.assertIn("At +100 a spread bet breaks even at 50.0%.", out)
        for line in out.split("\n"):
            self.assertLessEqual(len(line), 80, line)
        games = self.write("games.csv", b"home,away,spread,spread_open\nAlabama,Auburn,-7,-6.5\n")
        sheet = run("slate", games, "--ratings", BUNDLED)
        self.assertEqual(sheet.returncode, 0, sheet.stderr)
        self.assertIn(b"    win ", sheet.stdout)
        self.assertIn(b"    at the open -6.5, ", sheet.stdout)
        # A malformed file given is refused with its line and field, and nothing is printed.
        bad = self.write("bad.csv", read(SHIPPED).replace(b"model_sigma,", b"model_sigma,x"))
        for args in (["predict", "Alabama", "Auburn"], ["slate", games]):
            refused = run(*args, "--ratings", BUNDLED, "--calibration", bad)
            self.assertEqual(refused.returncode, 1, refused.stderr)
            self.assertIn(b"bad.csv: line 6, field 2 (value): ", refused.stderr)
            self.assertEqual(refused.stdout, b"")
        for args, problem in ((["--price", "50"], b'--price: "50" is not American odds'),
                              (["--moneyline", "-150"], b'--moneyline: "-150" is not two money')):
            refused = run("predict", "Alabama", "Auburn", "--ratings", BUNDLED, *args)
            self.assertEqual(refused.returncode, 2)
            self.assertIn(problem, refused.stderr)


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("not an executable: " + TOOL)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
