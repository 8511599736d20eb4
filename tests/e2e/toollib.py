"""What the end-to-end tests of gridtip-ratings share: where the binaries and the data are, a
run of the tool, and a test case with a temporary directory of its own.

The tests are run as: python3 test_X.py path/to/gridtip (the tool lies beside it).
"""

import os
import resource
import subprocess
import sys
import tempfile
import unittest

GRIDTIP = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else ""
BUILD_DIR = os.environ.get("GRIDTIP_BUILD_DIR") or os.path.dirname(GRIDTIP)
SOURCE_DIR = os.environ.get("GRIDTIP_SOURCE_DIR", "")
SANITIZED = os.environ.get("GRIDTIP_SANITIZED") == "1"
TOOL = os.path.join(os.path.dirname(GRIDTIP), "gridtip-ratings")
SEASONS = os.path.join(SOURCE_DIR, "data", "seasons")
SEASON = os.path.join(SEASONS, "season_2025.csv")
BUNDLED = os.path.join(BUILD_DIR, "GTPSCF93.DAT")


def run(*args, cwd=None, env=None, stdin=None, timeout=300, memory_mib=None):
    """Runs the tool; memory_mib limits its address space."""
    def limit():
        size = memory_mib << 20
        resource.setrlimit(resource.RLIMIT_AS, (size, size))
    return subprocess.run([TOOL, *args], capture_output=True, timeout=timeout, cwd=cwd, env=env,
                          input=stdin, preexec_fn=limit if memory_mib else None)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class ToolTest(unittest.TestCase):
    """A test case with a temporary directory of its own, removed after each test."""

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory(prefix="gridtip-e2e-")
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)
