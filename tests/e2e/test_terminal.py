"""The program in a real terminal: options, terminal type, window size, mouse, quitting and the
terminal left behind."""

import os
import re
import signal
import subprocess
import tempfile
import time
import unittest

import ptylib
import tmuxlib
from tmuxlib import Session

FIRST_TITLE = "Instructions"
NEXT_TITLE = "Introduction"
OK_BUTTON = "║  OK  ║"


def pane_modes(session):
    """The terminal modes tmux sees the pane in."""
    names = ["alternate_on", "cursor_flag", "keypad_flag", "keypad_cursor_flag",
             "mouse_any_flag", "mouse_button_flag", "mouse_standard_flag", "mouse_sgr_flag"]
    out = session.display(" ".join("#{%s}" % n for n in names))
    return dict(zip(names, (int(v or 0) for v in out.split())))


def cursor(session):
    """(row, col) of the visible cursor on the 80 x 25 screen, or None when it is hidden."""
    out = session.display("#{cursor_flag} #{cursor_y} #{cursor_x}")
    flag, row, col = (int(v) for v in out.split())
    if not flag:
        return None
    top, left = session.offset()
    return row - top, col - left


def tput(term, capability):
    """A capability's string from the terminfo entry of `term`."""
    out = subprocess.run(["tput", "-T", term, capability], capture_output=True, timeout=10)
    if out.returncode != 0 or not out.stdout:
        raise tmuxlib.HarnessError("tput has no %s for %s" % (capability, term))
    return out.stdout


def pty_env(**extra):
    env = dict(os.environ, TERM=tmuxlib.default_term(), LC_ALL="C.UTF-8")
    env.update(extra)
    return {k: v for k, v in env.items() if v is not None}


class OptionsTest(unittest.TestCase):
    def test_options_and_exit_status(self):
        cases = [
            # args, exit status, stream with the text, text
            (["--bogus"], 2, "stderr", "Usage: gridtip"),
            (["--printer"], 2, "stderr", "Usage: gridtip"),
            (["stray"], 2, "stderr", "Usage: gridtip"),
            (["--teams", "-x"], 2, "stderr", "Usage: gridtip"),
            (["--help"], 0, "stdout", "Usage: gridtip"),
            (["--version"], 0, "stdout", "gridtip "),
        ]
        with tempfile.TemporaryDirectory() as tmp:
            for args, status, stream, text in cases:
                with self.subTest(args=args):
                    out = subprocess.run([tmuxlib.binary()] + args, capture_output=True,
                                         text=True, cwd=tmp, timeout=10,
                                         env=dict(os.environ, TERM="dumb"))
                    self.assertEqual(out.returncode, status)
                    self.assertIn(text, getattr(out, stream))
                    if status == 2:
                        self.assertEqual(out.stdout, "", "usage errors go to stderr only")


class TerminalTypeTest(unittest.TestCase):
    def test_unusable_terminal_type_is_reported_and_leaves_the_terminal_alone(self):
        cases = [
            ("nonexistent-term", "nonexistent-term"),
            ("dumb", "cannot place the cursor"),
            (None, "TERM"),  # not set at all
        ]
        for term, mention in cases:
            with self.subTest(term=term), tempfile.TemporaryDirectory() as tmp:
                with ptylib.PtyRun([tmuxlib.binary(), "--here"], env=pty_env(TERM=term), cwd=tmp,
                                   stderr_pipe=True) as run:
                    status = run.wait_exit()
                    self.assertEqual(status, 1)
                    message = run.stderr.decode()
                    self.assertIn(mention, message)
                    self.assertTrue(message.startswith("gridtip: "), message)
                    self.assertEqual(run.output(), b"", "nothing may reach the terminal")
                    self.assertEqual(run.termios_now(), run.termios_before)


class SizeAndMouseTest(unittest.TestCase):
    def test_small_terminal_shows_a_notice_until_it_is_large_enough(self):
        with Session(cols=70, rows=20) as s:
            s.wait_for("Gridtip needs a terminal of at least 80 x 25; this one is 70 x 20.")
            self.assertNotIn(FIRST_TITLE, s.capture())
            # Too narrow for the whole sentence: the short form, sizes still in it.
            s.resize(60, 20)
            s.wait_for("Gridtip needs at least 80 x 25; this one is 60 x 20.")
            s.resize(80, 25)
            s.wait_for(FIRST_TITLE)
            self.assertNotIn("Gridtip needs", s.capture())
            reference = s.lines()
            s.resize(79, 30)
            s.wait_for("this one is 79 x 30.")
            self.assertNotIn(FIRST_TITLE, s.capture())
            # Back at a larger size the same screen stands centred, with blanks around it.
            s.resize(100, 31)
            s.wait_for(FIRST_TITLE)
            self.assertEqual(s.offset(), (3, 10))
            self.assertEqual(s.screen_rows(), reference)
            lines = s.lines()
            for r, line in enumerate(lines):
                outside = line if r < 3 or r >= 28 else line[:10] + line[90:]
                self.assertEqual(outside.strip(), "", "row %d outside the screen" % r)
            self.assertFalse(s.exited())

    def test_clicks_land_on_screen_cells_through_the_centring(self):
        with Session(cols=100, rows=31) as s:
            s.wait_for(FIRST_TITLE)
            before = s.capture()
            # The blank margin left of the screen is no cell of it: nothing happens.
            row, col = s.find(OK_BUTTON)
            top, left = s.offset()
            s.click_terminal(top + row + 1, left - 1)
            s.click_terminal(0, 0)
            time.sleep(0.3)
            self.assertEqual(s.capture(), before)
            s.click(row + 1, col + 3)  # on the caption "OK"
            s.wait_for(NEXT_TITLE)
            self.assertFalse(s.exited())

    def test_a_resize_right_after_a_click_is_acted_on_at_once(self):
        with Session() as s:
            s.wait_for(FIRST_TITLE)
            row, col = s.find(OK_BUTTON)
            s.click(row + 1, col + 3)
            s.resize(70, 20)  # no key follows
            s.wait_for("this one is 70 x 20.")

    def test_the_cursor_shows_only_in_a_focused_text_field(self):
        with Session() as s:
            s.wait_for(FIRST_TITLE)
            self.assertEqual(cursor(s), None)
        with Session(args=["--teams", "--printer", "printer.txt"]) as s:
            s.wait_for("Offensive Strength")
            row, col = s.find("Team   │")
            s.wait_until(lambda _: cursor(s) == (row, col + 8), "the cursor in the team field")
            # Typed characters, a non-ASCII one too, go into the field and move the cursor.
            s.send_text("Café")
            s.wait_for("Team   │Café")
            s.wait_until(lambda _: cursor(s) == (row, col + 12), "the cursor after the text")
            s.send_keys("Tab")
            row, col = s.find("Offensive Strength │")
            s.wait_until(lambda _: cursor(s) == (row, col + 20), "the cursor in the next field")

    def test_keys_reach_the_program(self):
        with Session() as s:
            s.wait_for(FIRST_TITLE)
            s.send_keys("Enter")  # the OK button has the focus
            s.wait_for(NEXT_TITLE)


class QuitTest(unittest.TestCase):
    def test_quit_requests_end_the_program_and_restore_the_terminal(self):
        # Ctrl+C typed is the quit key (status 0); a signal from outside ends the program by
        # that signal once the terminal is restored.
        cases = [
            ("Ctrl+C", lambda s: s.send_keys("C-c"), 0),
            ("SIGTERM", lambda s: s.signal(signal.SIGTERM), 128 + signal.SIGTERM),
            ("SIGHUP", lambda s: s.signal(signal.SIGHUP), 128 + signal.SIGHUP),
            ("SIGINT", lambda s: s.signal(signal.SIGINT), 128 + signal.SIGINT),
        ]
        for name, quit, status in cases:
            with self.subTest(name), Session() as s:
                s.wait_for(FIRST_TITLE)
                running = pane_modes(s)
                self.assertEqual(running["alternate_on"], 1)
                self.assertEqual(running["mouse_standard_flag"], 1)
                quit(s)
                self.assertEqual(s.wait_exit(), status)
                self.assertTrue(s.terminal_restored(), s.stty_after())
                screen = s.wait_for("after gridtip")
                self.assertIn("before gridtip", screen, "the shell's screen is back")
                self.assertNotIn(FIRST_TITLE, screen)
                after = pane_modes(s)
                self.assertEqual(after["alternate_on"], 0)
                self.assertEqual(after["cursor_flag"], 1)
                for mode in ("keypad_flag", "keypad_cursor_flag", "mouse_any_flag",
                             "mouse_button_flag", "mouse_standard_flag", "mouse_sgr_flag"):
                    self.assertEqual(after[mode], 0, mode)


def bursts(run, since, pause=0.004):
    """Start times of the bursts of output after `since`: writes closer together than `pause`
    belong to one frame."""
    starts = []
    last = None
    for when, _ in run.chunks():
        if when < since:
            continue
        if last is None or when - last > pause:
            starts.append(when)
        last = when
    return starts


class ErrorReportTest(unittest.TestCase):
    def test_the_report_ends_with_status_1_and_stays_on_the_restored_terminal(self):
        # No printer at that path: loading the Teams screen prints and fails.
        report = "Device unavailable in module TEAMS at address"
        with Session(args=["--teams", "--printer", "/nonexistent-dir/lp0"]) as s:
            s.wait_for("Press any key to return to system")
            self.assertIn(report, s.capture())
            self.assertEqual(pane_modes(s)["alternate_on"], 1)
            s.send_keys("x")
            self.assertEqual(s.wait_exit(), 1)
            self.assertTrue(s.terminal_restored(), s.stty_after())
            screen = s.wait_for("after gridtip")
            self.assertIn(report, screen, "the report is printed on the shell's screen")
            self.assertNotIn("Press any key", screen)
            self.assertEqual(pane_modes(s)["alternate_on"], 0)
            self.assertEqual(pane_modes(s)["cursor_flag"], 1)


class BytesTest(unittest.TestCase):
    """What the program writes to its terminal, byte by byte."""

    def start(self, tmp, term=None):
        run = ptylib.PtyRun([tmuxlib.binary(), "--here"], env=pty_env(TERM=term or tmuxlib.default_term()), cwd=tmp)
        self.addCleanup(run.close)
        run.wait_for(FIRST_TITLE.encode())
        return run

    def test_an_idle_program_writes_nothing_and_sleeps(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = self.start(tmp)
            run.wait_quiet()
            cpu = run.cpu_seconds()
            t = time.monotonic()
            time.sleep(1.0)
            # A key that changes nothing on the screen costs no output either.
            run.send(b"\x1b[15~")  # F5
            time.sleep(1.0)
            self.assertEqual(run.bytes_since(t), b"")
            self.assertLess(run.cpu_seconds() - cpu, 0.05)

    def test_input_sent_at_once_is_answered_with_one_frame(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = self.start(tmp)
            run.wait_quiet()
            t = time.monotonic()
            # Eleven Tabs at once: the focus ends on the other button. The program handles all
            # of them before it draws, so the terminal gets one frame, not eleven. (How long
            # each frame is held is tested headless, on a clock of the test's own.)
            run.send(b"\t" * 11)
            run.wait_until(lambda out: len(bursts(run, t)) >= 1, "a frame")
            run.wait_quiet()
            self.assertEqual(len(bursts(run, t, pause=0.010)), 1, bursts(run, t))

    def test_without_utf8_lines_are_drawn_from_the_alternate_character_set(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = ptylib.PtyRun([tmuxlib.binary(), "--here"], env=pty_env(LC_ALL="C"), cwd=tmp)
            self.addCleanup(run.close)
            out = run.wait_for(FIRST_TITLE.encode())
            run.wait_quiet()
            out = run.output()
            self.assertTrue(all(b < 0x80 for b in out), "only ASCII without a UTF-8 locale")
            # The OK button's box: shift to the line-drawing set, corner and horizontal lines.
            self.assertRegex(out, re.compile(rb"\x0e(\x1b\[[0-9;]*m)*lq+k"))

    def test_colours_follow_what_the_terminal_can_show(self):
        bright = rb"\x1b\[(?:[0-9]*;)*(?:9[0-7]|10[0-7])m"
        colour = rb"\x1b\[(?:[0-9]*;)*[34][0-9]m"
        bold = rb"\x1b\[(?:[0-9]*;)*1m"
        reverse = rb"\x1b\[(?:[0-9]*;)*7m"
        cases = [
            # TERM, patterns present, patterns absent. The title bar is white on blue.
            (tmuxlib.default_term(), [rb"\x1b\[97m", rb"\x1b\[44m"], [bold]),
            ("xterm", [bold, rb"\x1b\[37m", rb"\x1b\[44m"], [bright]),  # 8 colours
            ("vt100", [reverse, bold], [colour]),  # no colours at all
        ]
        for term, present, absent in cases:
            with self.subTest(term), tempfile.TemporaryDirectory() as tmp:
                with ptylib.PtyRun([tmuxlib.binary(), "--here"], env=pty_env(TERM=term or tmuxlib.default_term()), cwd=tmp) as run:
                    run.wait_for(FIRST_TITLE.encode())
                    run.wait_quiet()
                    out = run.output()
                    for pattern in present:
                        self.assertRegex(out, re.compile(pattern))
                    for pattern in absent:
                        self.assertNotRegex(out, re.compile(pattern))

    def test_mouse_reports_are_asked_for_in_the_encoding_the_harness_sends(self):
        with tempfile.TemporaryDirectory() as tmp:
            out = self.start(tmp).output()
            self.assertIn(b"\x1b[?1000h", out)
            sgr = tmuxlib.mouse_encoding(tmuxlib.default_term()) == "sgr"
            self.assertEqual(b"\x1b[?1006h" in out, sgr)

    def test_ctrl_c_leaves_the_alternate_screen_and_restores_the_modes(self):
        with tempfile.TemporaryDirectory() as tmp:
            run = self.start(tmp)
            self.assertNotEqual(run.termios_now(), run.termios_before)
            run.send(b"\x03")
            self.assertEqual(run.wait_exit(), 0)
            out = run.output()
            self.assertGreater(out.rfind(b"\x1b[?1049l"), out.rfind(b"\x1b[?1049h"))
            self.assertEqual(run.termios_now(), run.termios_before)

    def test_fatal_signals_reset_the_terminal_and_kill_the_program(self):
        # The terminal's own sequences, as its terminfo entry gives them: the two types differ in
        # how they leave the alternate screen, reset the attributes, show the cursor and stop
        # the mouse.
        mouse_off = {tmuxlib.default_term(): b"\x1b[?1000l", "xterm-256color": b"\x1b[?1006;1000l"}
        for term, off in mouse_off.items():
            reset = [tput(term, cap) for cap in ("rmcup", "sgr0", "cnorm", "rmkx")] + [off]
            for sig in (signal.SIGSEGV, signal.SIGABRT, signal.SIGBUS, signal.SIGFPE,
                        signal.SIGILL):
                with self.subTest(term=term, sig=sig.name), tempfile.TemporaryDirectory() as tmp:
                    run = self.start(tmp, term)
                    run.wait_quiet()
                    t = time.monotonic()
                    run.signal(sig)
                    self.assertEqual(run.wait_exit(), -sig)
                    tail = run.bytes_since(t)
                    for sequence in reset:
                        self.assertIn(sequence, tail)
                    self.assertTrue(tail.endswith(b"\r\n"), tail)
                    self.assertEqual(run.termios_now(), run.termios_before)

if __name__ == "__main__":
    tmuxlib.main()
