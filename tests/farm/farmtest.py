"""What the tessaline-opencue tests share: the programs under test, and a private folder
per test that is also its HOME, so that job sessions and the plug-in's user folder never
touch the real ones."""

import base64
import filecmp
import os
import subprocess
import tempfile
import unittest
from pathlib import Path

OPENCUE = os.environ["TESSALINE_OPENCUE"]
RENDER = os.environ["TESSALINE_RENDER"]
GRAIN_AND_HALATION = "--set grain_enabled=true --set halation_enabled=true".split()
# A grey 40x24 baseline JPEG image, as OpenImageIO writes it.
GREY_JPEG = [
    "/9j/4AAQSkZJRgABAQAAAQABAAD/4QAWRXhpZgAASUkqAAgAAAAAAAAAAAD/2wBDABALDA4MChAODQ4SERATGCgaGBYWGDEj",
    "JR0oOjM9PDkzODdASFxOQERXRTc4UG1RV19iZ2hnPk1xeXBkeFxlZ2P/2wBDARESEhgVGC8aGi9jQjhCY2NjY2NjY2NjY2Nj",
    "Y2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2NjY2P/wAARCAAYACgDASIAAhEBAxEB/8QAHwAAAQUBAQEBAQEA",
    "AAAAAAAAAAECAwQFBgcICQoL/8QAtRAAAgEDAwIEAwUFBAQAAAF9AQIDAAQRBRIhMUEGE1FhByJxFDKBkaEII0KxwRVS0fAk",
    "M2JyggkKFhcYGRolJicoKSo0NTY3ODk6Q0RFRkdISUpTVFVWV1hZWmNkZWZnaGlqc3R1dnd4eXqDhIWGh4iJipKTlJWWl5iZ",
    "mqKjpKWmp6ipqrKztLW2t7i5usLDxMXGx8jJytLT1NXW19jZ2uHi4+Tl5ufo6erx8vP09fb3+Pn6/8QAHwEAAwEBAQEBAQEB",
    "AQAAAAAAAAECAwQFBgcICQoL/8QAtREAAgECBAQDBAcFBAQAAQJ3AAECAxEEBSExBhJBUQdhcRMiMoEIFEKRobHBCSMzUvAV",
    "YnLRChYkNOEl8RcYGRomJygpKjU2Nzg5OkNERUZHSElKU1RVVldYWVpjZGVmZ2hpanN0dXZ3eHl6goOEhYaHiImKkpOUlZaX",
    "mJmaoqOkpaanqKmqsrO0tba3uLm6wsPExcbHyMnK0tPU1dbX2Nna4uPk5ebn6Onq8vP09fb3+Pn6/9oADAMBAAIRAxEAPwAo",
    "oooAKKKKACiiigAooooAKKKKACiiigD/2Q==",
]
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

    def opencue(self, *args, program=(OPENCUE,), env=None):
        """Runs tessaline-opencue (the command `program`) in the test's folder."""
        return subprocess.run(
            [*program, *args],
            cwd=self.dir,
            env=dict(self.env, **(env or {})),
            capture_output=True,
            text=True,
            timeout=300,
        )

    def render(self, *args):
        subprocess.run([RENDER, "-q", *args], cwd=self.dir, env=self.env, check=True, timeout=300)

    def jpeg_plates(self, pattern, frames):
        """A numbered sequence of a grey 40x24 JPEG image (which tessaline-render reads but
        does not write)."""
        jpeg = base64.b64decode("".join(GREY_JPEG))
        for frame in frames:
            path = self.dir / pattern.replace("####", f"{frame:04d}")
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_bytes(jpeg)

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
