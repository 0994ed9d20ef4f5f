import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from farmtest import GRAIN_AND_HALATION, RENDER, SH010, FarmTest


class InstalledToolTest(FarmTest):
    """cmake --install puts tessaline-opencue beside tessaline-render with an environment
    of its own; the installed tool finds it and its wrappers there."""

    @classmethod
    def setUpClass(cls):
        root = tempfile.TemporaryDirectory()
        cls.addClassCleanup(root.cleanup)
        subprocess.run(
            ["cmake", "--install", os.environ["TESSALINE_BUILD_DIR"], "--prefix", "/opt/tessaline"],
            env=dict(os.environ, DESTDIR=root.name),
            check=True,
            capture_output=True,
            timeout=600,
        )
        cls.prefix = Path(root.name) / "opt" / "tessaline"

    def setUp(self):
        super().setUp()
        self.plates(frames="1001-1003")

    def installed(self, *args):
        # The installed command names its interpreter where it will be installed, not under
        # this DESTDIR: it runs here through the staged one. The installed tessaline-render
        # looks for the bundle where it is installed too: the built one renders.
        venv = self.prefix / "lib" / "tessaline-opencue" / "venv"
        program = [str(venv / "bin" / "python"), str(venv / "bin" / "tessaline-opencue")]
        return self.opencue(
            *SH010, "--frames", "1001-1003", "--tessaline-render", RENDER, *args, program=program
        )

    def test_the_command_is_the_packages_in_its_environment(self):
        command = self.prefix / "bin" / "tessaline-opencue"
        self.assertEqual(os.readlink(command), "../lib/tessaline-opencue/venv/bin/tessaline-opencue")
        with open(command, encoding="utf-8") as script:
            self.assertEqual(script.readline(), "#!/opt/tessaline/lib/tessaline-opencue/venv/bin/python\n")
        self.assertTrue(os.access(command, os.X_OK))

    def test_the_environments_are_made_from_the_system_python(self):
        # Render nodes run tasks as other users, who must be able to run the interpreter.
        python = os.environ["TESSALINE_FARM_PYTHON"]
        built = Path(os.environ["TESSALINE_BUILD_DIR"]) / "lib" / "tessaline-opencue" / "venv"
        for venv in (built, self.prefix / "lib" / "tessaline-opencue" / "venv"):
            with self.subTest(str(venv)):
                self.assertEqual(os.path.realpath(venv / "bin" / "python"), os.path.realpath(python))
                settings = (venv / "pyvenv.cfg").read_text().splitlines()
                self.assertIn(f"home = {os.path.dirname(python)}", settings)

    def test_the_job_runs_the_installed_wrapper_and_environment(self):
        self.assertTrue((self.prefix / "bin" / "tessaline-render").is_file())
        result = self.installed("--print-spec")
        self.assertEqual(result.returncode, 0, result.stderr)
        words = ElementTree.fromstring(result.stdout).findtext("job/layers/layer/cmd").split()
        farm = self.prefix / "lib" / "tessaline-opencue"
        self.assertEqual(words[0], str(farm / "wrappers" / "opencue_wrap_frame"))
        self.assertEqual(words[2], str(farm / "venv" / "bin" / "pycuerun"))

    def test_the_installed_tool_renders_locally(self):
        result = self.installed("--chunk", "2", *GRAIN_AND_HALATION, "--local")
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertRenderedAsOneRun("1001-1003", range(1001, 1004))


if __name__ == "__main__":
    unittest.main()
