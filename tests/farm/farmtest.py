"""What the tessaline-opencue tests share: the programs under test, and a private folder
per test that is also its HOME, so that job sessions and the plug-in's user folder never
touch the real ones."""

import filecmp
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

OPENCUE = os.environ["TESSALINE_OPENCUE"]
RENDER = os.environ["TESSALINE_RENDER"]
GRAIN_AND_HALATION = "--set grain_enabled=true --set halation_enabled=true".split()
# Shot sh010 of show demo, its plates as plates() makes them; --frames to add.
SH010 = "--show demo --shot sh010 --input plates/sh010.####.exr --output graded/sh010.####.exr".split()


class FarmTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        self.dir = Path(folder.name)
        self.env = dict(
            os.environ, HOME=str(self.dir / "home"), XDG_DATA_HOME=str(self.dir / "home" / "data")
        )
        self.env.pop("CUEBOT_HOSTS", None)
        self.env.pop("OUTLINE_OUTLINE_SESSION_DIR", None)

    def opencue(self, *args, program=OPENCUE, env=None):
        """Runs tessaline-opencue in the test's folder."""
        return subprocess.run(
            [program, *args],
            cwd=self.dir,
            env=dict(self.env, **(env or {})),
            capture_output=True,
            text=True,
            timeout=300,
        )

    def render(self, *args):
        subprocess.run([RENDER, "-q", *args], cwd=self.dir, env=self.env, check=True, timeout=300)

    def plates(self, pattern="plates/sh010.####.exr", frames="1001-1006"):
        """A numbered sequence of a small chart, each frame with its own grain."""
        self.render("--frames", frames, "--set", "grain_enabled=true", "builtin:chart:128x72", pattern)

    def assertRenderedAsOneRun(self, frames, rendered, look=GRAIN_AND_HALATION, shot="sh010"):
        """graded/SHOT.FRAME.exr of the frames `rendered` are those of one tessaline-render
        run with `look` over `frames` of the sh010 plates, byte for byte."""
        self.render("--frames", frames, *look, "plates/sh010.####.exr", f"whole/{shot}.####.exr")
        for frame in rendered:
            graded, whole = (self.dir / f"{folder}/{shot}.{frame}.exr" for folder in ("graded", "whole"))
            self.assertTrue(filecmp.cmp(graded, whole, shallow=False), f"{graded} differs from {whole}")

    def sessions(self):
        """The job sessions made so far: SHOW-SHOT-USER_NAME/UUID folders."""
        return sorted((self.dir / "home" / ".opencue" / "sessions").glob("*/*"))

    def assertRefused(self, result, *messages):
        """Exit status 2, each message in standard error, and no job described."""
        self.assertEqual(result.returncode, 2, result.stderr)
        for message in messages:
            self.assertIn(message, result.stderr)
        self.assertEqual(self.sessions(), [])
