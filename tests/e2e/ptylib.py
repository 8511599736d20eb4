"""Runs the gridtip binary on a pseudo-terminal and records every byte it writes.

Where tmux shows what a person sees, this shows what the program sent: the escape sequences,
their timing, whether an idle program writes anything at all, and the terminal modes it leaves
behind. CPU time comes from /proc/<pid>/stat.
"""

import fcntl
import os
import resource
import select
import struct
import subprocess
import termios
import threading
import time


class PtyError(AssertionError):
    pass


def _set_size(fd, rows, cols):
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))


class PtyRun:
    """The program on an rows x cols pseudo-terminal, as its controlling terminal.

    `stderr_pipe`: collect standard error separately instead of on the terminal.
    """

    def __init__(self, argv, rows=25, cols=80, env=None, cwd=None, stderr_pipe=False):
        self.master, self.slave = os.openpty()
        _set_size(self.slave, rows, cols)
        self.termios_before = termios.tcgetattr(self.slave)
        self._chunks = []
        self._lock = threading.Lock()
        self._stop = False
        slave = self.slave

        def child_setup():
            # The pty becomes the controlling terminal, so it delivers SIGWINCH and SIGHUP;
            # fatal-signal tests must not leave core files behind.
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        self.proc = subprocess.Popen(
            argv, stdin=slave, stdout=slave,
            stderr=subprocess.PIPE if stderr_pipe else slave,
            cwd=cwd, env=env, start_new_session=True, preexec_fn=child_setup, close_fds=True)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        self.stderr = b""

    def _read(self):
        while not self._stop:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self._lock:
                self._chunks.append((time.monotonic(), data))

    # ---- what was written

    def chunks(self):
        """(monotonic time, bytes) for every read from the terminal, in order."""
        with self._lock:
            return list(self._chunks)

    def output(self):
        return b"".join(data for _, data in self.chunks())

    def bytes_since(self, t):
        return b"".join(data for when, data in self.chunks() if when >= t)

    def wait_until(self, predicate, what, timeout=10.0):
        deadline = time.monotonic() + timeout
        while True:
            out = self.output()
            if predicate(out):
                return out
            if time.monotonic() > deadline:
                raise PtyError("timed out after %.1f s waiting for %s; got %d bytes, ending %r"
                               % (timeout, what, len(out), out[-300:]))
            time.sleep(0.02)

    def wait_for(self, data, timeout=10.0):
        return self.wait_until(lambda out: data in out, repr(data), timeout)

    def wait_quiet(self, quiet=0.3, timeout=10.0):
        """Waits until nothing has been written for `quiet` seconds."""
        deadline = time.monotonic() + timeout
        while True:
            chunks = self.chunks()
            last = chunks[-1][0] if chunks else 0.0
            if time.monotonic() - last >= quiet:
                return
            if time.monotonic() > deadline:
                raise PtyError("the program kept writing for %.1f s" % timeout)
            time.sleep(0.02)

    # ---- input and control

    def send(self, data):
        os.write(self.master, data)

    def resize(self, rows, cols):
        # The kernel sends SIGWINCH to the foreground process group of the terminal.
        _set_size(self.master, rows, cols)

    def signal(self, sig):
        self.proc.send_signal(sig)

    def termios_now(self):
        return termios.tcgetattr(self.slave)

    def cpu_seconds(self):
        """User plus system CPU time of the child so far."""
        with open("/proc/%d/stat" % self.proc.pid) as f:
            stat = f.read()
        # The command name may hold spaces; the fields after it are fixed.
        fields = stat[stat.rindex(")") + 2:].split()
        utime, stime = int(fields[11]), int(fields[12])
        return (utime + stime) / os.sysconf("SC_CLK_TCK")

    def wait_exit(self, timeout=10.0):
        try:
            if self.proc.stderr is not None:
                self.stderr = self.proc.communicate(timeout=timeout)[1]
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise PtyError("the program did not end within %.1f s; it wrote %r"
                           % (timeout, self.output()[-300:]))
        finally:
            time.sleep(0.1)  # let the reader collect the last bytes

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        self._stop = True
        self._reader.join(2)
        if self.proc.stderr is not None:
            self.proc.stderr.close()
        os.close(self.master)
        os.close(self.slave)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False
