import os
import subprocess
import unittest

from farmtest import RENDER, SH010, FarmTest


class InputChecksTest(FarmTest):
    """Wrong input is refused with status 2 before anything is described, run or sent."""

    def setUp(self):
        super().setUp()
        self.plates()
        (self.dir / "plates" / "sh010.1004.exr").unlink()
        (self.dir / "not_a_preset.xml").write_text("<notes>a look</notes>\n")
        (self.dir / "a_file").write_text("")
        (self.dir / "linked").symlink_to("plates")

    def shot(self, shot="sh010", frames="1001-1003", output="graded/sh010.####.exr"):
        return ["--shot", shot, "--input", "plates/sh010.####.exr", "--output", output, f"--frames={frames}"]

    def plate_files(self):
        return {path.name: path.read_bytes() for path in (self.dir / "plates").iterdir()}

    def test_each_wrong_shot_is_refused_with_its_reason(self):
        cases = [
            ("missing frames", self.shot(frames="1001-1009"), "missing input frames 1004, 1007-1009 of"),
            ("unloadable preset", [*self.shot(), "--preset", "not_a_preset.xml"], "the look does not load"),
            ("module preset", [*self.shot(), "--preset", "grain=not_a_preset.xml"], "the look does not load"),
            ("bad parameter value", [*self.shot(), "--set", "grain_enabled=maybe"], "the look does not load"),
            ("short name", self.shot(shot="sh"), 'the shot name "sh" is not an OpenCue name'),
            ("name with a blank", self.shot(shot="sh 010"), 'the shot name "sh 010" is not an OpenCue name'),
            ("name with a slash", self.shot(shot="a/b010"), 'the shot name "a/b010" is not an OpenCue name'),
            ("output under a file", self.shot(output="a_file/sh010.####.exr"), "a_file is not a folder"),
            ("output without a number", self.shot(output="graded/sh010.exr"), "has no frame number"),
            ("output over the input", self.shot(output="plates/sh010.####.exr"), "would replace the input"),
            ("output as JPEG", self.shot(output="graded/sh010.####.jpg"), "use .exr, .dpx, .tif, .tiff"),
            ("output over the input, %04d", self.shot(output="plates/sh010.%04d.exr"), self.replaced),
            ("output over the input, linked", self.shot(output="linked/sh010.####.exr"), self.replaced),
            ("output over the input, #", self.shot(output="plates/sh010.#.exr"), self.replaced),
            (
                "output folder not made",
                self.shot(output="/proc/graded/a.####.exr"),
                "/proc/graded cannot be made",
            ),
            (
                "output folder not written",
                self.shot(output="/proc/a.####.exr"),
                "folder /proc cannot be written",
            ),
            (
                "frames beyond 2^31-1",
                self.shot(frames="2147483647-2147483648"),
                "from -2147483648 to 2147483647",
            ),
            ("frames below 0", self.shot(frames="-1-1"), "the frames -1-1 go below 0"),
            ("300-character name", self.shot(shot="s" * 300), "is not an OpenCue name: 3 to 64 letters"),
        ]
        plates = self.plate_files()
        for name, arguments, message in cases:
            with self.subTest(name):
                self.assertRefused(self.opencue("--show", "demo", *arguments, "--local"), message)
        self.assertFalse((self.dir / "graded").exists())
        self.assertEqual(self.plate_files(), plates)

    replaced = "would replace the input's files (frames 1001-1003)"

    def test_every_problem_of_every_shot_is_listed(self):
        (self.dir / "shots.csv").write_text(
            "sh010,plates/sh010.####.exr,graded/sh010.####.exr,1001-1005\n"
            "sh-020,plates/sh010.####.exr,graded/sh020.####.exr,1001-1003,not_a_preset.xml\n"
            "SH_020,plates/sh010.####.exr,graded/sh021.####.exr,1001-1003\n"
            "sh030,plates/sh010.####.exr,graded/sh030.####.exr,1001-2147483648\n"
            "sh040,plates/sh010.####.exr,1001-1003\n"
            "sh050,plates/sh010.####.exr,plates/sh010.%04d.exr,1003-1005\n"
            "sh060,builtin:chart:64x36,linked/sh010.####.exr,1001-1002\n"
        )
        result = self.opencue("--show", "x", "--shots", "shots.csv", "--print-spec")
        self.assertRefused(
            result,
            'the show name "x" is not an OpenCue name',
            "shot sh010: missing input frames 1004 of",
            "shot sh-020: the look does not load",
            "shot SH_020: the same layer name as shot sh-020",
            "shots.csv, row 4: frames are FIRST, FIRST-LAST or FIRST-LASTxSTEP",
            "shots.csv, row 5: expected shot,input,output,frames[,preset]",
            "shot sh050: the output ",
            "would replace the input's files (frames 1003-1005)",
            "would replace files of shot sh010's input (frames 1003-1005)",
            "shot sh060: the output ",
            "would replace files of shot sh010's input (frames 1001-1002)",
        )

    def test_a_shots_file_as_spreadsheets_save_it(self):
        # A byte order mark, a row naming the columns, lines ending in CR LF.
        rows = ["shot,input,output,frames", "sh010,plates/sh010.####.exr,graded/sh010.####.exr,1001-1003"]
        (self.dir / "shots.csv").write_bytes("\r\n".join(["\ufeff" + rows[0], rows[1], ""]).encode())
        result = self.opencue("--show", "demo", "--shots", "shots.csv", "--print-spec")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn('<layer name="sh010"', result.stdout)

    def test_names_beyond_opencues_limits(self):
        # The Cuebot keeps a job's name (SHOW-SHOT-USER_tessaline) in 255 characters, a
        # user's in 32.
        show, shot = "s" * 180, "c" * 64
        cases = [
            (
                "job name",
                show,
                shot,
                "user",
                f"the job's name {show}-{shot}-user_tessaline has 260 characters",
            ),
            ("user name", "demo", "sh010", "u" * 33, 'the user name "' + "u" * 33 + '" (USER)'),
        ]
        for name, show, shot, user, message in cases:
            with self.subTest(name):
                arguments = [*self.shot(shot=shot), "--show", show, "--print-spec"]
                self.assertRefused(self.opencue(*arguments, env={"USER": user}), message)

    def test_session_folders_and_user_names_that_a_shell_would_misread(self):
        # Render nodes run a task's command, which names both, through a shell.
        sessions = self.dir / "job sessions"
        cases = [
            ("session folder with a blank", {"OUTLINE_OUTLINE_SESSION_DIR": str(sessions)}, "session_dir"),
            ("session folder with $()", {"HOME": str(self.dir / "$(touch pwned)")}, "session_dir"),
            ("user with a blank", {"USER": "a b"}, 'the user name "a b"'),
            ("user with $()", {"USER": "$(touch pwned)"}, 'the user name "$(touch pwned)"'),
        ]
        for name, env, message in cases:
            with self.subTest(name):
                result = self.opencue("--show", "demo", *self.shot(), "--print-spec", env=env)
                self.assertRefused(
                    result, message, "the render nodes' shell" if "USER" in env else "their shell"
                )
                self.assertFalse(sessions.exists())
                self.assertFalse((self.dir / "$(touch pwned)").exists())
                self.assertEqual(list(self.dir.rglob("pwned")), [])
        # PyOutline fills in {HOME}, {SHOW} and {SHOT} only.
        result = self.opencue(
            *SH010, "--frames", "1001", "--print-spec", env={"OUTLINE_OUTLINE_SESSION_DIR": "/{USER}"}
        )
        self.assertRefused(result, "PyOutline's session folder setting does not read (KeyError('USER'))")

    def test_wrong_command_lines_are_refused(self):
        shot = " ".join(SH010)
        cases = [
            ("no mode", f"{shot} --frames 1001-1003", "one of the arguments --print-spec --local --submit"),
            ("two modes", f"{shot} --frames 1001-1003 --local --submit", "not allowed with argument"),
            ("no show", "--shots s.csv --local", "the following arguments are required: --show"),
            ("no frames", f"{shot} --local", "--shot, --input, --output and --frames, or give --shots"),
            ("frames backwards", f"{shot} --frames 1003-1001 --local", "end before they start"),
            ("shots and input", "--show demo --shots s.csv --input a.#.exr --local", "--shots does not go"),
            ("memory without unit", f"{shot} --frames 1001-1003 --memory 4 --local", "4g or 2560m"),
            ("chunk of none", f"{shot} --frames 1001-1003 --chunk 0 --local", "above 0"),
            ("short tag", f"{shot} --frames 1001-1003 --tags general|gp --local", "3 or more letters"),
            ("no shots file", "--show demo --shots none.csv --local", "cannot read the shots file"),
            ("no program", f"{shot} --frames 1001-1003 --tessaline-render a_file --local", "not at"),
        ]
        for name, arguments, message in cases:
            with self.subTest(name):
                self.assertRefused(self.opencue(*arguments.split()), message)

    def test_wrong_shots_file_rows_are_refused(self):
        for name, row, message in [
            ("too few columns", "sh010,plates/sh010.####.exr,1001-1003", "row 1: expected shot,input,output"),
            ("bad frames", "sh010,plates/sh010.####.exr,graded/a.####.exr,1001-", "row 1: frames are"),
        ]:
            with self.subTest(name):
                (self.dir / "shots.csv").write_text(row + "\n")
                self.assertRefused(self.opencue("--show", "demo", "--shots", "shots.csv", "--local"), message)

    def test_an_unreadable_first_frame_asks_for_memory(self):
        (self.dir / "plates" / "sh010.1001.exr").write_bytes(b"not an image")
        result = self.opencue("--show", "demo", *self.shot(), "--print-spec")
        self.assertRefused(result, "cannot read the frame size of", "give --memory")
        # With the memory given, the job is described; the render would report the file.
        result = self.opencue("--show", "demo", *self.shot(), "--memory", "1g", "--print-spec")
        self.assertEqual(result.returncode, 0, result.stderr)


class VersionTest(FarmTest):
    def test_both_tools_name_the_products_version(self):
        version = os.environ["TESSALINE_VERSION"]
        result = self.opencue("--version")
        self.assertEqual((result.returncode, result.stdout), (0, f"tessaline-opencue {version}\n"))
        rendered = subprocess.run([RENDER, "--version"], capture_output=True, text=True)
        self.assertEqual((rendered.returncode, rendered.stdout), (0, f"tessaline-render {version}\n"))


if __name__ == "__main__":
    unittest.main()
