import unittest

from farmtest import GRAIN_AND_HALATION, FarmTest

FRAMES = range(1001, 1007)


class LocalRunTest(FarmTest):
    def setUp(self):
        super().setUp()
        self.plates("plates/sh010.####.exr", "1001-1006")

    def run_local(self):
        return self.opencue(
            "--show", "demo", "--shot", "sh010", "--input", "plates/sh010.####.exr",
            "--output", "graded/sh010.####.exr", "--frames", "1001-1006", "--chunk", "2",
            *GRAIN_AND_HALATION, "--local",
        )

    def test_chunks_render_the_frames_of_one_run_byte_for_byte(self):
        result = self.run_local()
        self.assertEqual(result.returncode, 0, result.stderr)
        for chunk in ("1001-1002", "1003-1004", "1005-1006"):
            self.assertIn(f"--frames {chunk} ", result.stderr)
        self.render("--frames", "1001-1006", *GRAIN_AND_HALATION, "plates/sh010.####.exr", "whole/sh010.####.exr")
        graded = [(self.dir / f"graded/sh010.{frame}.exr").read_bytes() for frame in FRAMES]
        whole = [(self.dir / f"whole/sh010.{frame}.exr").read_bytes() for frame in FRAMES]
        self.assertEqual(graded, whole)
        self.assertEqual(len(set(graded)), len(FRAMES))  # the grain moves from frame to frame

    def test_a_failed_chunk_fails_the_run_and_the_others_render(self):
        # The frame exists (the checks pass) but cannot be read.
        (self.dir / "plates/sh010.1004.exr").write_bytes(b"not an image")
        result = self.run_local()
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertIn("1 chunk(s) failed: sh010 1003-1004", result.stderr)
        for frame in (1001, 1002, 1005, 1006):
            self.assertTrue((self.dir / f"graded/sh010.{frame}.exr").is_file(), frame)
        self.assertFalse((self.dir / "graded/sh010.1004.exr").exists())


if __name__ == "__main__":
    unittest.main()
