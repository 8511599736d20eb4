"""The season commands of gridtip-ratings: fit, predict, slate and backtest, run as the binary.

Run as: python3 test_ratings_season.py path/to/gridtip (the tool lies beside it).
"""

import csv
import io
import os
import re
import resource
import subprocess
import sys
import unittest

from toollib import BUILD_DIR, BUNDLED, SANITIZED, SEASON, SOURCE_DIR, TOOL, ToolTest, read, run

TEAMS_CSV = os.path.join(SOURCE_DIR, "data", "teams.csv")
COMMANDS = ("export", "import", "check", "fit", "predict", "slate", "backtest", "tune", "grade",
            "season")


MAX_SEASON = 8 << 20  # the longest season or games file the tool reads


class SeasonCommands(ToolTest):
    def assert_fits_80_columns(self, text):
        for line in text.decode().split("\n"):
            self.assertLessEqual(len(line), 80, line)

    def first_weeks(self, lines):
        """The first lines of the bundled season, as a file of its own."""
        with open(SEASON, "rb") as f:
            head = b"".join(f.readlines()[:lines])
        return self.write("weeks.csv", head)

    def test_help_lists_every_command_and_each_has_its_own(self):
        result = run("--help")
        self.assertEqual(result.returncode, 0)
        for command in COMMANDS:
            self.assertIn(b"\n  " + command.encode() + b" ", result.stdout)
            sub = run(command, "--help")
            self.assertEqual(sub.returncode, 0, command)
            self.assertIn(b"Usage: gridtip-ratings " + command.encode(), sub.stdout)
        # The options are each command's, in its own help.
        for command, options in (("fit", (b"--through DATE", b"--before DATE", b"--ridge L",
                                          b"--carry R", b"--cap C", b"-o, --output FILE.DAT",
                                          b"--order FILE.DAT")),
                                 ("predict", (b"--ratings FILE", b"--spread S", b"--home-fav PTS",
                                              b"--vis-fav PTS")),
                                 ("slate", (b"--ratings FILE", b"--week N", b"--from DATE",
                                            b"--to DATE", b"--bets-only", b"--strict", b"--csv")),
                                 ("backtest", (b"--from-week N", b"--csv", b"--bets FILE.csv",
                                               b"--svg FILE.svg")),
                                 ("tune", (b"--train FIRST-LAST",))):
            sub = run(command, "--help").stdout
            for option in options:
                self.assertRegex(sub, rb"\n  " + re.escape(option) + rb"[ \n]", command)
                self.assertNotIn(option, result.stdout)

    def test_usage_errors_exit_2(self):
        for args in (["fit", SEASON, "-o", "o", "--ridge", "x"],
                     ["fit", SEASON, "-o", "o", "--through", "2025-13-01"],
                     ["fit", SEASON, "-o", "o", "--through", "2025-09-01", "--before", "2025-09-02"],
                     ["tune", SEASON], ["tune", SEASON, "--train", "2020-2016"], ["grade", SEASON],
                     ["predict", "Army"], ["predict", BUNDLED, "Army", "Navy"],
                     ["predict", "Army", "Navy", "--home-fav", "3", "--vis-fav", "3"],
                     ["predict", "Army", "Navy", "--spread", "-3", "--home-fav", "3"],
                     ["predict", "Army", "Navy", "--home-fav", "abc"],
                     ["predict", "Army", "Navy", "--home-fav", "-3"],
                     ["predict", "Army", "Navy", "--spread", "3 points"],
                     ["slate", SEASON, "--week", "zero"], ["slate", SEASON, "--week", "post"],
                     ["slate", SEASON, "--from", "2025-12-01", "--to", "2025-11-01"],
                     ["slate", BUNDLED, SEASON], ["backtest"],
                     ["backtest", SEASON, "--from-week"], ["backtest", SEASON, "--bogus"]):
            with self.subTest(args=args):
                result = run(*args)
                self.assertEqual(result.returncode, 2, result.stderr)
                self.assertIn(b"gridtip-ratings --help", result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_fit_gives_back_the_bundled_ratings(self):
        out = self.path("OUT.DAT")
        result = run("fit", SEASON, "-o", out)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Fitted on 1625 games of 265 teams", result.stdout)
        self.assertIn(b"Ridge 0.5, chosen by 5-fold cross-validation", result.stdout)
        self.assertIn(b"Mean points 25.27, home edge 2.69", result.stdout)
        self.assert_fits_80_columns(result.stdout)
        self.assertEqual(read(out), read(BUNDLED))
        self.assertEqual(os.listdir(self.dir), ["OUT.DAT"])

    def test_fit_options(self):
        out = self.path("OUT.DAT")
        result = run("fit", SEASON, "-o", out, "--before", "2025-09-05", "--ridge", "2")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Fitted on 129 games", result.stdout)
        self.assertIn(b"2025-08-23 to 2025-09-02", result.stdout)
        self.assertIn(b"Ridge 2, as given", result.stdout)
        # --through takes the games of its own date; --before stops short of them.
        through = run("fit", SEASON, "-o", out, "--through", "2025-09-02", "--ridge", "2")
        self.assertEqual(through.stdout, result.stdout)
        before = run("fit", SEASON, "-o", out, "--before", "2025-09-02", "--ridge", "2")
        self.assertIn(b"Fitted on 128 games", before.stdout)
        # --order keeps a user's records where they are: two teams swapped, one of their own.
        with open(TEAMS_CSV, "rb") as f:
            rows = f.read().split(b"\n")
        rows[1], rows[2] = rows[2], rows[1]
        rows[3] = b"My Own Team,1,2,3,4,5,6"
        self.write("mine.csv", b"\n".join(rows))
        self.assertEqual(run("import", self.path("mine.csv"), self.path("MINE.DAT")).returncode, 0)
        result = run("fit", SEASON, "-o", out, "--order", self.path("MINE.DAT"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"1 kept as they were (not in the season): 3", result.stdout)
        exported = run("export", out).stdout.split(b"\n")
        self.assertEqual(exported[3], b"My Own Team,1,2,3,4,5,6")
        # The others refitted where they stand, centred on the 194 teams written now: within 1.
        for got, want in zip(exported[1:-1], rows[1:-1]):
            got, want = got.split(b","), want.split(b",")
            self.assertEqual(got[0], want[0])
            self.assertLessEqual(abs(int(got[1]) - int(want[1])), 1, got)
            self.assertLessEqual(abs(int(got[2]) - int(want[2])), 1, got)
        self.assertEqual(exported[1].split(b",")[0], b"Air Force")

    def test_fit_refuses_a_bad_season_and_leaves_the_target(self):
        with open(SEASON, "rb") as f:
            lines = f.read().split(b"\n")
        lines[2] = lines[2].replace(b",21,24,", b",21,x,")
        bad = self.write("bad.csv", b"\n".join(lines))
        target = self.write("T.DAT", b"old")
        result = run("fit", bad, "-o", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"bad.csv: line 3, field 10 (away_points): \"x\" is not a whole number",
                      result.stderr)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(read(target), b"old")
        self.assertEqual(sorted(os.listdir(self.dir)), ["T.DAT", "bad.csv"])
        result = run("fit", self.path("none.csv"), "-o", target)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"No such file or directory", result.stderr)

    def test_predict_shows_the_screen_and_the_reasons(self):
        result = run("predict", "alabama", "AUBURN", "--ratings", BUNDLED, "--spread", "-7.5")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        self.assertIn(b"Spread   -7.5: Alabama favoured by 7.5\n", out)
        self.assertIn(b"  Winner  Alabama\n  Bet     Alabama\n", out)
        self.assertIn(b"Home edge      home offense 37 - visitor defense 37 = 0.0", out)
        self.assertIn(b"Rule 1 (home favourite covers) gives the bet", out)
        self.assertIn(b"  Alabama favoured by s (spread -s)\n    0.0 < s < 8.0       Alabama\n"
                      b"    s >= 8.0            no bet\n", out)
        self.assert_fits_80_columns(out)
        # The screen's way of typing the same spread says the same.
        screen = run("predict", "alabama", "AUBURN", "--ratings", BUNDLED, "--home-fav", "7.5")
        self.assertEqual(screen.stdout, out)
        # The visitor favoured, no rule; +3 is --vis-fav 3.
        result = run("predict", "Auburn", "Alabama", "--ratings", BUNDLED, "--spread", "+3")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"Spread   +3.0: Alabama favoured by 3.0\n", result.stdout)
        self.assertIn(b"Bet     NO BET!", result.stdout)
        self.assertIn(b"No rule holds:", result.stdout)
        self.assertEqual(run("predict", "Auburn", "Alabama", "--ratings", BUNDLED, "--vis-fav",
                             "3").stdout, result.stdout)
        for pick_em in (["--spread", "PK"], ["--spread", "pk"], ["--spread", "0"], []):
            with self.subTest(pick_em=pick_em):
                result = run("predict", "Auburn", "Alabama", "--ratings", BUNDLED, *pick_em)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertIn(b"Spread   PK: a pick 'em, neither team favoured\n", result.stdout)
        # Unknown and ambiguous names list candidates and exit 1.
        result = run("predict", "Alabamaa", "Miami", "--ratings", BUNDLED)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertIn(b"no team Alabamaa (home); the nearest are:\n  Alabama\n", result.stderr)
        self.assertIn(b"more than one team begins with Miami (visitor); which one?\n"
                      b"  Miami (FL)\n  Miami (OH)\n", result.stderr)
        result = run("predict", "Norfolk State", "Army", "--ratings", BUNDLED)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"no team Norfolk State (home), and none has a name like it\n",
                      result.stderr)

    def test_predict_never_contradicts_itself(self):
        # The same team on both sides is refused; a negative --home-fav points to --spread.
        result = run("predict", "Army", "army", "--ratings", BUNDLED)
        self.assertEqual((result.returncode, result.stdout), (1, b""))
        self.assertIn(b"Army is both the home team and the visitor", result.stderr)
        result = run("predict", "Army", "Navy", "--ratings", BUNDLED, "--home-fav", "-3")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"use --spread", result.stderr)
        # Whatever the spread, no reason denies what another asserts, and no zero is negative.
        for spread in ("-30", "-7.5", "-0.5", "PK", "+0.5", "+7.5", "+30", "-99.5"):
            for home, visitor in (("Army", "Navy"), ("Alabama", "Auburn"), ("Navy", "Army")):
                with self.subTest(spread=spread, home=home):
                    out = run("predict", home, visitor, "--ratings", BUNDLED, "--spread",
                              spread).stdout.decode()
                    self.assertNotIn("-0.0", out)
                    favoured = "the home team is favoured" in out
                    self.assertFalse(favoured and "the home team is not favoured" in out, out)
                    self.assertFalse("the visitor is favoured" in out and
                                     "the visitor is not favoured" in out, out)

    def test_slate_of_a_week_and_of_a_games_file(self):
        result = run("slate", SEASON, "--week", "14", "--ratings", BUNDLED)
        # Week 14 has games against teams the file does not hold: skipped, listed once by team.
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"season_2025.csv, regular-season week 14:", result.stdout)
        self.assertRegex(result.stdout, rb"season_2025\.csv, regular-season week 14: \d+ games, "
                                        rb"\d+ bets; 4 games skipped\n")
        self.assertRegex(result.stderr, rb"^gridtip-ratings: [^\n]*season_2025\.csv: 4 games "
                                        rb"skipped, with teams not among the 195 of [^\n]*\n")
        self.assertRegex(result.stderr, rb"\n  (?:[^\n]*, )?Grambling \(line \d+\)")
        self.assertEqual(result.stderr.count(b"skipped"), 1)
        self.assert_fits_80_columns(result.stdout)
        strict = run("slate", SEASON, "--week", "14", "--ratings", BUNDLED, "--strict")
        self.assertEqual((strict.returncode, strict.stdout), (1, result.stdout))
        # Bets first, by rule: the Rule column never goes down, and no bet follows a no bet.
        rules = [int(m) for m in re.findall(rb"  BET +(\d)", result.stdout)]
        self.assertEqual(rules, sorted(rules))
        self.assertIn(b"\nRule  Flag           When\n  1   Home Favorite  home favourite covers\n",
                      result.stdout)
        bets = run("slate", SEASON, "--week", "14", "--ratings", BUNDLED, "--bets-only")
        self.assertEqual(bets.stdout.count(b"  BET "), len(rules))
        self.assertEqual(bets.stdout.count(b"winner"), len(rules))
        games = self.write("games.csv", b"kickoff,home,visitor,spread\n"
                                        b"noon,Alabama,Auburn,-7.5\nlate,Auburn,Alabama,3\n"
                                        b"night,ohio s,Michigan,PK\n")
        result = run("slate", games, "--ratings", BUNDLED, "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
        # The bet first, then the others by the size of the edge.
        self.assertEqual([(r["game"], r["edge"], r["bet"], r["rule"]) for r in rows],
                         [("Auburn at Alabama", "0.5", "Alabama", "1"),
                          ("Michigan at Ohio State", "15.0", "NO BET", ""),
                          ("Alabama at Auburn", "-5.0", "NO BET", "")])
        # What predict says of the same games.
        for row in rows:
            home, away = row["home"], row["away"]
            spread = {"Alabama": "-7.5", "Auburn": "+3", "Ohio State": "PK"}[home]
            predict = run("predict", home, away, "--ratings", BUNDLED, "--spread", spread)
            shown = row["bet"] if row["bet"] != "NO BET" else "NO BET!"
            self.assertIn(b"  Bet     " + shown.encode() + b"\n", predict.stdout)

    def test_slate_of_the_postseason_and_of_dates_with_results(self):
        result = run("slate", SEASON, "--week", "post1", "--ratings", BUNDLED, "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
        self.assertGreater(len(rows), 3)
        for row in rows:
            self.assertTrue(row["home_points"] and row["away_points"], row)
            self.assertEqual(row["bet_result"] != "", row["bet"] != "NO BET", row)
            self.assertIn(row["bet_result"], ("", "won", "lost", "push"))
        # One day of it, both ends included: every game of that day and no other.
        with open(SEASON, "rb") as f:
            lines = f.read().decode().split("\n")
        first = min(int(r["line"]) for r in rows)
        day = lines[first - 1].split(",")[0]
        on_day = {str(n) for n, text in enumerate(lines, 1) if text.startswith(day + ",")}
        dated = run("slate", SEASON, "--ratings", BUNDLED, "--csv", "--from", day, "--to", day)
        self.assertEqual(dated.returncode, 0, dated.stderr)
        dated_lines = {r["line"] for r in csv.DictReader(io.StringIO(dated.stdout.decode()))}
        self.assertLessEqual(dated_lines, on_day)
        self.assertLessEqual({r["line"] for r in rows} & on_day, dated_lines)
        self.assertIn(str(first), dated_lines)
        sheet = run("slate", SEASON, "--week", "post1", "--ratings", BUNDLED)
        self.assertIn(b"season_2025.csv, postseason week 1: ", sheet.stdout)
        played = re.search(rb"\nPlayed: (\d+) of the bets, (\d+-\d+-\d+) \(won-lost-pushed",
                           sheet.stdout)
        self.assertTrue(played, sheet.stdout)
        results = [r["bet_result"] for r in rows if r["bet_result"]]
        record = "%d-%d-%d" % tuple(results.count(x) for x in ("won", "lost", "push"))
        self.assertEqual((played.group(1), played.group(2)), (b"%d" % len(results), record.encode()))
        # The CSV is a file of picks: grade finds the same record.
        picks = self.write("picks.csv", result.stdout)
        graded = run("grade", picks, SEASON)
        self.assertEqual(graded.returncode, 0, graded.stderr)
        self.assertRegex(graded.stdout, rb"\nTotal +%d %s " % (len(results), record.encode()))

    def test_a_slate_through_grade_agrees_with_its_sheet(self):
        # Week 12 of 2025 holds a pair that met again in December: each pick is graded against
        # the game of its own date, so grade's record is the sheet's.
        sheet = run("slate", SEASON, "--week", "12", "--ratings", BUNDLED)
        self.assertEqual(sheet.returncode, 0, sheet.stderr)
        played = re.search(rb"\nPlayed: (\d+) of the bets, (\d+-\d+-\d+) \(", sheet.stdout)
        self.assertTrue(played, sheet.stdout)
        self.assertIn(b"\nThese games are played: a ratings file fitted on their results",
                      sheet.stdout)
        self.assertIn(b"gridtip-ratings backtest", sheet.stdout)
        rows = run("slate", SEASON, "--week", "12", "--ratings", BUNDLED, "--csv")
        self.assertEqual(rows.returncode, 0, rows.stderr)
        for row in csv.DictReader(io.StringIO(rows.stdout.decode())):
            self.assertRegex(row["date"], r"^2025-11-\d\d$")
            self.assertEqual((row["season"], row["week"]), ("2025", "week 12"))
        graded = run("grade", self.write("picks.csv", rows.stdout), SEASON)
        self.assertEqual(graded.returncode, 0, graded.stderr)
        self.assertRegex(graded.stdout, rb"\nTotal +%s %s " % played.groups())
        self.assertIn(b"\n2025 week 12 ", graded.stdout)

    def test_slate_postseason_weeks_in_either_spelling_and_any_order(self):
        with open(SEASON, "rb") as f:
            header, *games = f.read().rstrip(b"\n").split(b"\n")
        shuffled = self.write("shuffled.csv", b"\n".join([header] + games[::-1][1::2] +
                                                         games[::-1][0::2]) + b"\n")
        with open(shuffled, "rb") as f:
            lines = f.read().split(b"\n")

        def weeks(path, week):
            result = run("slate", path, "--week", week, "--ratings", BUNDLED, "--csv")
            self.assertEqual(result.returncode, 0, result.stderr)
            rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
            return {lines[int(r["line"]) - 1] if path == shuffled else r["line"]: r for r in rows}

        for week in ("1", "2", "4"):
            spellings = ["post" + week, "post " + week, "POST " + week]
            picked = [weeks(SEASON, w) for w in spellings]
            self.assertTrue(picked[0])
            self.assertEqual(picked[1], picked[0])
            self.assertEqual(picked[2], picked[0])
            for row in picked[0].values():
                self.assertEqual(row["week"], "post " + week)
            # The same games, found by their text, from a file out of date order.
            in_order = {games[int(n) - 2]: r["bet"] for n, r in picked[0].items()}
            self.assertEqual({text: r["bet"] for text, r in weeks(shuffled, "post" + week).items()},
                             in_order)
        sheet = run("slate", SEASON, "--week", "post 1", "--ratings", BUNDLED)
        self.assertIn(b"season_2025.csv, postseason week 1: ", sheet.stdout)

    def test_a_slate_of_many_unknown_teams_is_quick_and_its_report_bounded(self):
        games = self.write("games.csv", b"home,away,spread\n" + b"".join(
            b"Team %d,Team %d,-3\n" % (n, n + 100000) for n in range(100000)))
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        result = run("slate", games, "--ratings", BUNDLED)
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"games.csv: 0 games, 0 bets; 100000 games skipped\n", result.stdout)
        # The time the tool itself spent, so that a busy machine does not fail the test; the
        # search for similar names once took 80 s here.
        spent = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        self.assertLess(spent, 20 if SANITIZED else 1.5)
        report = result.stderr.decode().split("\n")
        self.assertIn("100000 games skipped, with teams not among the 195 of", report[0])
        self.assertLess(len(report), 60)
        for line in report[1:]:
            self.assertLessEqual(len(line), 80, line)
        self.assertIn("and 199900 more, of as many games or fewer", result.stderr.decode())

    def test_backtest_of_the_first_weeks(self):
        weeks = self.first_weeks(1 + 676)  # the header and weeks 1 to 6
        result = run("backtest", weeks, "--from-week", "5")
        self.assertEqual(result.returncode, 0, result.stderr)
        out = result.stdout
        self.assert_fits_80_columns(out)
        self.assertIn(b"week 4  09-18  not graded (before week 5)", out)
        self.assertIn(b"walk-forward     in-sample", out)
        self.assertIn(b"looks ahead", out)
        result = run("backtest", weeks, "--from-week", "5", "--csv")
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = list(csv.DictReader(io.StringIO(result.stdout.decode())))
        self.assertEqual([(r["season"], r["week"]) for r in rows],
                         [("2025", "week 5"), ("2025", "week 6"), ("2025", "season"),
                          ("2025", "in-sample (looks ahead)"), ("all", "season"),
                          ("all", "in-sample (looks ahead)")])
        self.assertEqual(int(rows[2]["bets"]), int(rows[0]["bets"]) + int(rows[1]["bets"]))
        self.assertEqual(rows[2]["games"], rows[3]["games"])
        bad = self.write("bad.csv", read(weeks).replace(b",regular,", b",regular_x,", 1))
        result = run("backtest", bad)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"bad.csv: line 2, field 3 (season_type): \"regular_x\"", result.stderr)


    def test_games_not_yet_played_are_skipped_and_counted(self):
        """A file as season --upcoming makes it: the games still to play have both scores empty.
        fit and backtest take the others, as if the file had only them, and say how many they
        skipped; a game with one score is a fault."""
        rows = read(self.first_weeks(1 + 676)).split(b"\n")[:-1]
        played, to_play = rows[:-20], rows[-20:]
        unscored = [re.sub(rb"^((?:[^,]*,){8})\d+,\d+,", rb"\1,,", r) for r in to_play]
        self.assertEqual({tuple(r.split(b",")[8:10]) for r in unscored}, {(b"", b"")})
        upcoming = self.write("upcoming.csv", b"\n".join(played + unscored) + b"\n")
        results = self.write("results.csv", b"\n".join(played) + b"\n")
        note = upcoming.encode() + b": skipped 20 games not yet played\n"
        for args in (["fit", "-o", self.path("OUT.DAT")], ["backtest", "--from-week", "5"]):
            with self.subTest(command=args[0]):
                got = run(args[0], upcoming, *args[1:])
                self.assertEqual(got.returncode, 0, got.stderr)
                self.assertEqual(got.stderr, note)
                want = run(args[0], results, *args[1:])
                self.assertEqual(want.returncode, 0, want.stderr)
                # The same report, but for the file's name.
                self.assertEqual(got.stdout.replace(b"upcoming.csv", b"results.csv"),
                                 want.stdout)
        half = list(played)
        half[3] = re.sub(rb"^((?:[^,]*,){9})\d+,", rb"\1,", half[3])
        half_file = self.write("half.csv", b"\n".join(half) + b"\n")
        for args in (["fit", half_file, "-o", self.path("OUT.DAT")], ["backtest", half_file]):
            with self.subTest(command=args[0], half=True):
                result = run(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(b"half.csv: line 4, field 10 (away_points): empty, but home_points "
                              b"is not; a game still to play has neither score", result.stderr)
        none_played = self.write("none.csv", b"\n".join([rows[0]] + unscored) + b"\n")
        result = run("backtest", none_played)
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"none.csv: line 2: no game played yet", result.stderr)

    def test_a_score_above_300_is_a_fault_of_the_file_in_every_command(self):
        rows = read(self.first_weeks(1 + 676)).split(b"\n")
        rows[5] = re.sub(rb"^((?:[^,]*,){8})\d+,", rb"\g<1>999999,", rows[5])
        big = self.write("big.csv", b"\n".join(rows))
        message = b'big.csv: line 6, field 9 (home_points): "999999" is above 300; no game\'s score is'
        for args in (["backtest", big], ["tune", big, "--train", "2025-2025"],
                     ["fit", big, "-o", self.path("OUT.DAT")]):
            with self.subTest(command=args[0]):
                result = run(*args)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(message, result.stderr)
                self.assertEqual(result.stdout, b"")

    def test_season_files_without_the_market_columns_work_in_every_command(self):
        """The files that earlier versions wrote, with no column after spread, read as the
        files of today do: fit gives the same ratings, and each command takes them."""
        rows = read(self.first_weeks(1 + 676)).split(b"\n")
        self.assertEqual(rows[0].split(b",")[11:], [b"spread_open", b"total", b"total_open",
                                                    b"home_moneyline", b"away_moneyline"])
        old = self.write("old.csv", b"\n".join(b",".join(r.split(b",")[:11]) for r in rows))
        new = self.path("weeks.csv")
        fits = []
        for season in (old, new):
            out = self.path(os.path.basename(season) + ".DAT")
            result = run("fit", season, "-o", out)
            self.assertEqual(result.returncode, 0, result.stderr)
            fits.append(read(out))
        self.assertEqual(fits[0], fits[1])
        for args in (["backtest", old, "--from-week", "5"], ["slate", old, "--week", "6",
                                                              "--ratings", BUNDLED],
                     ["tune", old, "--train", "2025-2025", "--from-week", "5", "--threads", "2"]):
            with self.subTest(command=args[0]):
                result = run(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertNotEqual(result.stdout, b"")

    def test_season_files_are_read_within_bounds(self):
        header = b"date,week\n"
        last = b"x,y\n"
        cases = [  # (file, what the message says)
            (header + b"\n" * (MAX_SEASON - len(header) - len(last)) + last,
             b"too many faults: the rest of the file is not read"),
            (header + b"," * (MAX_SEASON - len(header) - 1) + b"\n",
             b"line 2, field 3: the header has 2 fields, this row %d" % (MAX_SEASON - len(header))),
            (b"," * (MAX_SEASON - 1) + b"\n", b"the header has more than 256 fields"),
        ]
        ratings = os.path.join(BUILD_DIR, "GTPSCF93.DAT")
        for data, message in cases:
            path = self.write("season.csv", data)
            for args in (["backtest", path], ["fit", path, "-o", self.path("out.DAT")],
                         ["slate", path, "--ratings", ratings]):
                with self.subTest(args=args[0], message=message):
                    # Each line, field or fault kept costs tens of bytes: bounded, the worst file
                    # of the longest length fits in a small address space.
                    result = run(*args, memory_mib=None if SANITIZED else 256)
                    self.assertEqual(result.returncode, 1, result.stderr[-300:])
                    self.assertIn(message, result.stderr)
                    self.assertFalse(os.path.exists(self.path("out.DAT")))
        self.write("season.csv", b"date,week\n" + b"x" * MAX_SEASON)
        result = run("backtest", self.path("season.csv"))
        self.assertEqual(result.returncode, 1)
        self.assertIn(b"a season or games file is at most 8388608 bytes", result.stderr)
    def test_numeric_options_are_finite_numbers_in_range(self):
        out = self.path("OUT.DAT")
        not_a_number = b" is not a number (decimal digits, an optional sign and decimal point)"
        for args, message in (
                (["fit", SEASON, "-o", out, "--ridge", "nan"], b'--ridge: "nan"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "inf"], b'--ridge: "inf"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "1e999"], b'--ridge: "1e999"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "0x10"], b'--ridge: "0x10"' + not_a_number),
                (["fit", SEASON, "-o", out, "--ridge", "-1"],
                 b'--ridge: "-1" is out of range; it is from 0.000001 to 1000000'),
                (["slate", SEASON, "--week", "0x10"],
                 b'--week: "0x10" is not a week: a regular-season week from 1 to 99, or post1, '
                 b"post2 ... for the postseason's weeks of 7 days"),
                (["backtest", SEASON, "--from-week", "100"],
                 b'--from-week: "100" is out of range; it is from 1 to 99'),
                (["predict", "Army", "Navy", "--vis-fav", "150"],
                 b'--vis-fav: "150" is out of range; a spread is below 100 points')):
            with self.subTest(args=args[3:]):
                result = run(*args)
                self.assertEqual((result.returncode, result.stdout), (2, b""), result.stderr)
                self.assertIn(b"gridtip-ratings: " + message + b"\nTry 'gridtip-ratings --help'",
                              result.stderr)
                self.assertFalse(os.path.exists(out))
        result = run("slate", SEASON, "--week", "010", "--csv", "--ratings", BUNDLED)
        self.assertEqual(result.stdout, run("slate", SEASON, "--week", "10", "--csv",
                                            "--ratings", BUNDLED).stdout)

    def test_season_commands_read_the_standard_input(self):
        weeks = read(self.first_weeks(1 + 676))
        for args in (["fit", "-", "-o", self.path("OUT.DAT")], ["backtest", "-", "--from-week", "5"],
                     ["slate", "-", "--ratings", BUNDLED, "--week", "6", "--csv"]):
            with self.subTest(args=args[0]):
                piped = subprocess.run([TOOL, *args], input=weeks, capture_output=True,
                                       timeout=120)
                named = run(*[self.path("weeks.csv") if a == "-" else a for a in args])
                self.assertEqual(piped.returncode, named.returncode, piped.stderr)
                self.assertEqual(piped.stdout.replace(b"(standard input)", b"weeks.csv")
                                 .replace(self.path("weeks.csv").encode(), b"weeks.csv"),
                                 named.stdout.replace(self.path("weeks.csv").encode(),
                                                      b"weeks.csv"))

    def test_file_names_are_escaped_in_every_message(self):
        esc, shown = "\x1b]0;owned\x07", b"\\x1B]0;owned\\x07"
        season = self.write(esc + ".csv", read(self.first_weeks(1 + 200)))
        games = self.write(esc + "games.csv", b"home,away,spread\nAlabama,Nowhere U,-3\n"
                                              b"Alabama,Auburn,x\n")
        where = self.dir.encode() + b"/" + shown
        for args, message in (
                (["fit", season, "-o", self.path(esc + ".DAT")], b"records to " + where + b".DAT\n"),
                (["fit", season, "-o", self.path("o.DAT"), "--before", "2025-08-01"],
                 b"gridtip-ratings: " + where + b".csv: no game before 2025-08-01"),
                (["slate", games, "--ratings", BUNDLED],
                 where + b"games.csv: 1 game skipped, with a team not among the 195 of"),
                (["slate", games, "--ratings", BUNDLED], where + b"games.csv: line 3, field 3"),
                (["slate", games, "--ratings", BUNDLED],
                 b"1 fault in " + where + b"games.csv; the other")):
            with self.subTest(args=args[0], message=message):
                result = run(*args)
                both = result.stdout + result.stderr
                self.assertIn(message, both)
                self.assertNotIn(b"\x1b", both)
                self.assertNotIn(b"\x07", both)


if __name__ == "__main__":
    if not os.access(TOOL, os.X_OK):
        sys.exit("gridtip-ratings not found beside " + GRIDTIP)
    unittest.main(argv=[sys.argv[0]], verbosity=2)
