import os
import subprocess
import unittest
import xml.etree.ElementTree as ElementTree

from farmtest import GRAIN_AND_HALATION, SH010, FarmTest


class JobXmlTest(FarmTest):
    def job_xml(self, *args):
        result = self.opencue(*args, "--print-spec")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRegex(result.stdout, r'^<\?xml version="1.0"\?><!DOCTYPE spec PUBLIC .*cjsl-1\.15\.dtd')
        return ElementTree.fromstring(result.stdout)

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
        self.assertTrue(os.path.isfile(session[0]))

    def test_a_task_renders_its_chunk_as_a_render_node_runs_it(self):
        # OpenCue puts the chunk's first frame for #IFRAME# and runs the command through a
        # shell, in an environment and folder of its own.
        self.plates()
        root = self.job_xml(*SH010, "--frames", "1001-1006", "--chunk", "2", *GRAIN_AND_HALATION)
        command = root.findtext("job/layers/layer/cmd").replace("#IFRAME#", "1003")
        node = {"PATH": os.environ["PATH"], "HOME": self.env["HOME"]}
        task = subprocess.run(["/bin/sh", "-c", command], cwd="/", env=node, capture_output=True, text=True)
        self.assertEqual(task.returncode, 0, task.stderr)
        rendered = sorted(path.name for path in (self.dir / "graded").iterdir())
        self.assertEqual(rendered, ["sh010.1003.exr", "sh010.1004.exr"])
        self.assertRenderedAsOneRun("1001-1006", [1003, 1004])

    def test_memory_defaults_to_what_the_frame_size_needs(self):
        # 256 MiB and 320 bytes a pixel (the README's measurements), rounded up to MiB:
        # 3840x2160 needs 2787.25 MiB, 128x72 258.8 MiB.
        self.plates()
        (self.dir / "shots.csv").write_text(
            "uhd010,builtin:chart:3840x2160,graded/uhd010.####.exr,1-10\n"
            "small010,plates/sh010.####.exr,graded/small010.####.exr,1001-1006\n"
        )
        layers = self.job_xml(*"--show demo --shot seq010 --shots shots.csv".split()).findall("job/layers/layer")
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
        self.assertEqual(len(self.sessions()), 1)


if __name__ == "__main__":
    unittest.main()
