"""The Matchups screen left alone: both timers run, yet the program sleeps between ticks and writes
to its terminal only what the flashing bet needs. What only a real terminal can show is checked
here; how many flashes come and how long each frame is held is tested headless, on a clock of the
test's own (EventLoop and FrameScheduler tests)."""

import os
import struct
import sys
import tempfile
import time
import unittest

import ptylib
import tmuxlib

MEASURE_SECONDS = 10.0
TICK_HZ = 1193182 / 65536
BET_TIMER_TICKS = 9  # 500 ms on the 18.2 Hz clock
FLASHES_PER_SECOND = TICK_HZ / BET_TIMER_TICKS
# One flash writes the Bet field twice (blank, then the name): each write is a cursor move, the
# colours, at most 24 cells, and the cursor put back with the attributes reset.
MAX_BYTES_PER_WRITE = 80
MAX_BYTES_PER_SECOND = 2 * MAX_BYTES_PER_WRITE * FLASHES_PER_SECOND
BET_TEXT = b"Baylor Bears"


def write_teams(directory):
    teams = [("Auburn Tigers", 30, 10, 1, 0, 0, 0), ("Baylor Bears", 15, 20, 0, 0, 1, 0)]
    with open(os.path.join(directory, "GTPSCF93.DAT"), "wb") as f:
        for name, *ratings in teams:
            f.write(struct.pack("<24s6h", name.ljust(24).encode("cp437"), *ratings))


def bursts(chunks, quiet=0.005):
    """Reads of the terminal joined into the frames they came from: one write may arrive in
    several reads, microseconds apart. (start time, bytes) each."""
    frames = []
    last = None
    for when, data in chunks:
        if last is not None and when - last < quiet:
            frames[-1] = (frames[-1][0], frames[-1][1] + data)
        else:
            frames.append((when, data))
        last = when
    return frames


class IdleMatchupsTest(unittest.TestCase):
    def test_idle_with_both_timers_running(self):
        with tempfile.TemporaryDirectory() as tmp:
            write_teams(tmp)
            env = dict(os.environ, TERM=tmuxlib.default_term(), LC_ALL="C.UTF-8")
            with ptylib.PtyRun([tmuxlib.binary(), "--here"], env=env, cwd=tmp) as run:
                run.wait_for(b"Instructions")
                run.send(b"\r")  # OK
                run.wait_for(b"Introduction")
                run.send(b"\x1bm")  # Alt+M
                run.wait_for(b"ick This Week's Matchups")  # the P is drawn apart, highlighted
                run.send(b"p")
                run.wait_for(b"Home Team")
                # Auburn at home, Baylor visiting, 7 points on Auburn: the bet is on Baylor.
                picked = time.monotonic()
                run.send(b"a")
                run.send(b"\tb\t7")
                # The name is drawn in List2's highlight, then in Bet at each flash.
                run.wait_until(lambda _: run.bytes_since(picked).count(BET_TEXT) >= 3,
                               "the bet on Baylor")
                time.sleep(1.0)

                start = time.monotonic()
                cpu = run.cpu_seconds()
                time.sleep(MEASURE_SECONDS)
                cpu = run.cpu_seconds() - cpu
                elapsed = time.monotonic() - start
                out = run.bytes_since(start)

                rate = len(out) / elapsed
                frames = bursts([c for c in run.chunks() if c[0] >= start])
                # A blank frame: written on its own just before the name comes back.
                blanks = [when for i, (when, data) in enumerate(frames[:-1])
                          if BET_TEXT not in data and BET_TEXT in frames[i + 1][1]
                          and frames[i + 1][0] - when < 0.1]
                sys.stderr.write("idle Matchups: CPU %.2f%% of a core, %.0f bytes/s, %d blanks "
                                 "in %.1f s\n" % (100 * cpu / elapsed, rate, len(blanks), elapsed))
                # The sanitizers multiply the cost of every tick; the figure that counts is the
                # one of the normal build.
                bound = 0.03 if os.environ.get("GRIDTIP_SANITIZED") == "1" else 0.01
                self.assertLess(cpu / elapsed, bound, "CPU share while idle")
                self.assertLessEqual(rate, MAX_BYTES_PER_SECOND)
                # The flash reaches the terminal: in every second a blank Bet, then the name.
                for second in range(int(elapsed)):
                    t0 = start + second
                    self.assertTrue(any(t0 <= t < t0 + 1 for t in blanks),
                                    "no blank Bet in second %d: %r" % (second, blanks))
                # Nothing but the flash is written: no frame without the name or its blank.
                for when, data in frames:
                    self.assertTrue(BET_TEXT in data or when in blanks, (when, data))
                self.assertIsNone(run.proc.poll(), "the program is still running")


if __name__ == "__main__":
    tmuxlib.main()
