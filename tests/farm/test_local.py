import unittest

from farmtest import GRAIN_AND_HALATION, SH010, FarmTest


class LocalRunTest(FarmTest):
    def setUp(self):
        super().setUp()
        self.plates()

    def run_local(self):
        return self.opencue(*SH010, "--frames", "1001-1006", "--chunk", "2", *GRAIN_AND_HALATION, "--local")

    def test_chunks_render_the_frames_of_one_run_byte_for_byte(self):
        result = self.run_local()
        self.assertEqual(result.returncode, 0, result.stderr)
        for chunk in ("1001-1002", "1003-1004", "1005-1006"):
            self.assertIn(f"--frames {chunk} ", result.stderr)
        self.assertRenderedAsOneRun("1001-1006", range(1001, 1007))
        graded = {(self.dir / f"graded/sh010.{frame}.exr").read_bytes() for frame in range(1001, 1007)}
        self.assertEqual(len(graded), 6)  # the grain moves from frame to frame

    def test_a_shots_file_renders_each_shot_with_its_look(self):
        # Paths in the file lie in its folder; a row's preset comes after the job's presets,
        # and every --set after all presets.
        (self.dir / "job").mkdir()
        self.render(
            "--set", "grain_enabled=true", "--set", "grain_grainSize=2", "--export-preset", "job/big.xml"
        )
        (self.dir / "job/shots.csv").write_text(
            "sh010,../plates/sh010.####.exr,../graded/sh010.####.exr,1001-1004,grain=big.xml\n"
            "sh020,../plates/sh010.####.exr,../graded/sh020.####.exr,1002-1003,\n"
        )
        job = "--show demo --shots job/shots.csv --chunk 3 --set halation_enabled=true --local".split()
        result = self.opencue(*job)
        self.assertEqual(result.returncode, 0, result.stderr)
        halation = ["--set", "halation_enabled=true"]
        self.assertRenderedAsOneRun(
            "1001-1004", range(1001, 1005), ["--preset", "grain=job/big.xml", *halation]
        )
        self.assertRenderedAsOneRun("1002-1003", [1002, 1003], halation, shot="sh020")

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
