import unittest

from farmtest import FarmTest
from tessaline_opencue.framesize import frame_size, memory_for


class FrameSizeTest(FarmTest):
    def test_reads_the_size_of_every_image_type_tessaline_render_writes(self):
        for name, samples in [
            ("chart.exr", "float"),
            ("chart_half.exr", "half"),
            ("chart.dpx", "uint16"),
            ("chart.tif", "float"),
            ("chart16.tif", "uint16"),
            ("chart.png", "uint16"),
        ]:
            with self.subTest(name):
                self.render("--format", samples, "builtin:chart:37x23", name)
                self.assertEqual(frame_size(str(self.dir / name)), (37, 23))

    def test_reads_the_size_of_the_builtin_chart(self):
        self.assertEqual(frame_size("builtin:chart"), (1920, 1080))
        self.assertEqual(frame_size("builtin:chart:3840x2160"), (3840, 2160))

    def test_refuses_other_and_damaged_files(self):
        self.render("builtin:chart:37x23", "chart.exr")
        whole = (self.dir / "chart.exr").read_bytes()
        for name, data in [("notes.txt", b"a text file\n"), ("cut.exr", whole[:40]), ("empty.png", b"")]:
            with self.subTest(name):
                (self.dir / name).write_bytes(data)
                with self.assertRaises(ValueError):
                    frame_size(str(self.dir / name))

    def test_memory_follows_the_measured_formula(self):
        # 256 MiB + 320 bytes x 3840 x 2160 = 2787.25 MiB, rounded up.
        self.assertEqual(memory_for(3840, 2160), "2788m")


if __name__ == "__main__":
    unittest.main()
