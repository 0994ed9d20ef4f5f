import filecmp
import os
import signal
import subprocess
import unittest

from farmtest import GRAIN_AND_HALATION, OPENCUE, SH010, FarmTest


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
        # PyOutline says nothing; the job's session is removed.
        for chatter in ("PyOutline", "source dir", "DEBUG", "INFO", "WARNING"):
            self.assertNotIn(chatter, result.stderr)
        self.assertEqual(list((self.dir / "home" / ".opencue" / "sessions").iterdir()), [])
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

    def test_a_look_never_undoes_a_set(self):
        # The job's look is applied first, its grain size after it, wherever they stand.
        look = ["--set", "grain_grainSize=2", "--set", "preset_global=Gentle 35mm"]
        result = self.opencue(*SH010, "--frames", "1001-1002", *look, "--local")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRenderedAsOneRun("1001-1002", [1001, 1002], [*look[2:], *look[:2]])
        self.render("--frames", "1001-1001", *look[2:], "plates/sh010.####.exr", "look/sh010.####.exr")
        graded, look_alone = self.dir / "graded/sh010.1001.exr", self.dir / "look/sh010.1001.exr"
        self.assertFalse(filecmp.cmp(graded, look_alone, shallow=False), "the grain size was lost")

    def test_ctrl_c_stops_the_run_with_one_line(self):
        # A Ctrl-C at the terminal reaches tessaline-opencue's process group while a chunk
        # renders (20 HD frames), once it has written its first frame.
        shot = ["--show", "demo", "--shot", "hd010", "--input", "builtin:chart:1920x1080"]
        job = [*shot, "--output", "graded/hd010.####.exr", "--frames", "1-20", "--chunk", "20"]
        command = [OPENCUE, *job, *GRAIN_AND_HALATION, "--local"]
        with subprocess.Popen(
            command, cwd=self.dir, env=self.env, stderr=subprocess.PIPE, text=True, start_new_session=True
        ) as run:
            for line in run.stderr:
                if line.startswith("frame 1 (1/20) written"):
                    break
            os.killpg(run.pid, signal.SIGINT)
            after = run.stderr.read()
        self.assertEqual(run.returncode, 130, after)
        # tessaline-render's own note comes before it, if any.
        ours = [line for line in after.splitlines() if not line.startswith("tessaline-render")]
        self.assertEqual(ours[-1:], ["tessaline-opencue: stopped"], after)
        self.assertEqual([line for line in ours if line.startswith("tessaline-opencue")], ours[-1:], after)
        self.assertNotIn("Traceback", after)
        self.assertEqual(self.sessions(), [])
        # The chunk was stopped and left nothing unfinished.
        graded = os.listdir(self.dir / "graded")
        self.assertTrue(all(name.startswith("hd010.") for name in graded), graded)
        self.assertIn("hd010.0001.exr", graded)
        self.assertLess(len(graded), 20)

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
