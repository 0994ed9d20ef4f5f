import os
import shlex
import unittest
import xml.etree.ElementTree as ElementTree

from farmtest import RENDER, SH010, FarmTest


class JobXmlTest(FarmTest):
    def job_xml(self, *args):
        """The job spec --print-spec writes, indented, with a line on standard error for each
        layer; the job's session is removed."""
        result = self.opencue(*args, "--print-spec")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(
            result.stdout, r'^<\?xml version="1.0"\?>\n<!DOCTYPE spec PUBLIC .*cjsl-1\.15\.dtd">\n<spec>\n  <'
        )
        root = ElementTree.fromstring(result.stdout)
        self.assertIn(f'\n      <layer name="{root.find("job/layers/layer").get("name")}"', result.stdout)
        self.commands = {}
        for line in result.stderr.splitlines():
            name, _, command = line.removeprefix("tessaline-opencue: layer ").partition(": ")
            self.commands[name] = command
        self.assertEqual(list(self.commands), [layer.get("name") for layer in root.iter("layer")])
        self.assertEqual(self.sessions(), [])
        return root

    def test_two_shots_are_two_layers_with_the_asked_settings(self):
        self.plates("plates/sh010.####.exr", "1001-1006")
        self.plates("plates/sh020.####.exr", "1001-1012")
        (self.dir / "shots.csv").write_text(
            "shot,input,output,frames\n"
            "sh010,plates/sh010.####.exr,graded/sh010.####.exr,1001-1006\n"
            "sh020,plates/sh020.####.exr,graded/sh020/sh020.%04d.exr,1001-1012x2\n"
        )
        root = self.job_xml(
            *"--show demo --shots shots.csv --chunk 4 --cores 4 --memory 6g --service tessaline".split(),
            *"--tags general|render --set grain_enabled=true".split(),
        )
        self.assertEqual(root.findtext("show"), "demo")
        self.assertEqual(root.findtext("shot"), "sh010")
        layers = root.findall("job/layers/layer")
        self.assertEqual([layer.get("name") for layer in layers], ["sh010", "sh020"])
        for layer, frames, output in zip(layers, ["1001-1006", "1001-1012x2"], ["graded", "graded/sh020"]):
            with self.subTest(layer.get("name")):
                self.assertEqual(layer.findtext("range"), frames)
                self.assertEqual(layer.findtext("chunk"), "4")
                self.assertEqual(layer.findtext("cores"), "4.0")
                self.assertEqual(layer.findtext("memory"), "6g")
                self.assertEqual(layer.findtext("services/service"), "tessaline")
                self.assertEqual(layer.findtext("tags"), "general | render")
                self.assertEqual(layer.findtext("outputs/output[@name='output']"), str(self.dir / output))
                self.assertRunsItsChunk(layer)

    def assertRunsItsChunk(self, layer):
        # Our frame wrapper runs pycuerun on the job's session, from the chunk's first frame.
        words = layer.findtext("cmd").split()
        self.assertTrue(words[0].endswith("/lib/tessaline-opencue/wrappers/opencue_wrap_frame"), words[0])
        self.assertTrue(os.access(words[0], os.X_OK))
        self.assertIn(f"#IFRAME#-{layer.get('name')}", words)
        session = [word for word in words if word.endswith("/outline.yaml")]
        self.assertEqual(len(session), 1, words)
        self.assertTrue(session[0].startswith(str(self.dir / "home" / ".opencue" / "sessions") + "/"))

    def test_memory_defaults_to_what_the_frame_size_needs(self):
        # 256 MiB and 320 bytes a pixel (the README's measurements), rounded up to MiB:
        # 3840x2160 needs 2787.25 MiB, 128x72 258.8 MiB.
        self.plates()
        (self.dir / "shots.csv").write_text(
            "uhd010,builtin:chart:3840x2160,graded/uhd010.####.exr,1-10\n"
            "small010,plates/sh010.####.exr,graded/small010.####.exr,1001-1006\n"
        )
        layers = self.job_xml(*"--show demo --shot seq010 --shots shots.csv".split()).findall(
            "job/layers/layer"
        )
        self.assertEqual([layer.findtext("memory") for layer in layers], ["2788m", "259m"])

    def test_jpeg_shots_reserve_what_their_frame_size_needs(self):
        # 256 MiB + 320 bytes x 40 x 24 = 256.29 MiB, rounded up; no --memory needed.
        self.jpeg_plates("plates/j010.####.jpg", range(1001, 1004))
        root = self.job_xml(
            *"--show demo --shot j010 --input plates/j010.####.jpg --output graded/j010.####.exr".split(),
            *"--frames 1001-1003".split(),
        )
        self.assertEqual(root.findtext("job/layers/layer/memory"), "257m")

    def test_a_single_shot_from_the_command_line_with_the_defaults(self):
        self.plates()
        root = self.job_xml(*SH010, "--frames", "1001-1006")
        self.assertEqual(root.findtext("shot"), "sh010")
        (layer,) = root.findall("job/layers/layer")
        self.assertEqual((layer.get("name"), layer.findtext("range")), ("sh010", "1001-1006"))
        self.assertEqual(layer.findtext("chunk"), "10")
        self.assertIsNone(layer.find("cores"))  # the service's
        self.assertEqual(layer.findtext("services/service"), "shell")
        run = shlex.join([RENDER, "--frames", "1001-1006", *self.shot_files("sh010")])
        self.assertEqual(self.commands["sh010"], f"1 chunk(s), the first runs {run}")

    def shot_files(self, shot):
        """The input and output of `shot`, of the sh010 plates, as its command names them."""
        return [str(self.dir / "plates" / "sh010.####.exr"), str(self.dir / "graded" / f"{shot}.####.exr")]

    def test_each_chunk_applies_the_looks_before_the_sets(self):
        # The job's presets and preset menus in their order, then a row's preset, then the
        # job's other sets. The job's relative presets lie in the current folder, a row's in
        # the shots file's.
        self.plates()
        self.render("--set", "grain_enabled=true", "--export-preset", "job.xml")
        (self.dir / "shots").mkdir()
        self.render("--set", "halation_enabled=true", "--export-preset", "shots/row.xml")
        (self.dir / "shots" / "shots.csv").write_text(
            "sh010,../plates/sh010.####.exr,../graded/sh010.####.exr,1001-1006,row.xml\n"
            "sh020,../plates/sh010.####.exr,../graded/sh020.####.exr,1001-1006\n"
        )
        job, row = str(self.dir / "job.xml"), str(self.dir / "shots" / "row.xml")
        options = [
            ("--set", "grain_grainSize=2"),
            ("--preset", "job.xml"),
            ("--set", "preset_global=Gentle 35mm"),
            ("--set", "halation_enabled=true"),
            ("--set", "preset_drt_target=aces20"),
            ("--set", "grain_preset=Clean Grain"),
            ("--preset", "grain=job.xml"),
            ("--set", "grain_grainSeed=7"),
        ]
        looks = ["--preset", job, "--set", "preset_global=Gentle 35mm", "--set", "preset_drt_target=aces20"]
        looks += ["--set", "grain_preset=Clean Grain", "--preset", f"grain={job}"]
        sets = [
            "--set",
            "grain_grainSize=2",
            "--set",
            "halation_enabled=true",
            "--set",
            "grain_grainSeed=7",
        ]
        self.job_xml(
            "--show", "demo", "--shots", "shots/shots.csv", *[word for option in options for word in option]
        )
        for shot, row_look in [("sh010", ["--preset", row]), ("sh020", [])]:
            with self.subTest(shot):
                run = [RENDER, "--frames", "1001-1006", *looks, *row_look, *sets, *self.shot_files(shot)]
                self.assertEqual(self.commands[shot], f"1 chunk(s), the first runs {shlex.join(run)}")

    def test_frames_as_tessaline_render_takes_them(self):
        # One frame; the last frames a C int holds, of the built-in chart.
        self.plates()
        root = self.job_xml(*SH010, "--frames", "1003")
        self.assertEqual(root.findtext("job/layers/layer/range"), "1003-1003")
        last = "--show demo --shot sh010 --input builtin:chart:16x16 --output graded/sh010.####.exr".split()
        root = self.job_xml(*last, "--frames", "2147483646-2147483647", "--chunk", "1")
        self.assertEqual(root.findtext("job/layers/layer/range"), "2147483646-2147483647")
        self.assertIn("2 chunk(s), the first runs ", self.commands["sh010"])
        self.assertIn(" --frames 2147483646-2147483646 builtin:chart:16x16 ", self.commands["sh010"])


if __name__ == "__main__":
    unittest.main()
