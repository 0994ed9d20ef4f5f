import json
import subprocess
import tempfile
import unittest
from pathlib import Path

from farmtest import RENDER
from tessaline_opencue.frames import FramePattern, FrameRange


def rendered_info(*args, cwd=None):
    """tessaline-render --info --json's exit status and report (None when it gave none)."""
    result = subprocess.run(
        [RENDER, "-q", "--info", "--json", *args], cwd=cwd, capture_output=True, text=True, timeout=60
    )
    return result.returncode, json.loads(result.stdout) if result.returncode != 2 else None


class FrameRangeTest(unittest.TestCase):
    def test_reads_first_last_and_step(self):
        cases = [
            ("1001-1003", [1001, 1002, 1003]),
            ("1-9x4", [1, 5, 9]),
            ("7-7", [7]),
            ("1003", [1003]),
            ("0010-0012", [10, 11, 12]),
            ("2147483646-2147483647", [2147483646, 2147483647]),
        ]
        for text, frames in cases:
            with self.subTest(text):
                self.assertEqual(list(FrameRange.parse(text).frames()), frames)

    def test_takes_and_refuses_what_tessaline_render_takes_and_refuses(self):
        # Both read each text; the range each took is the same, written as the renderer writes
        # it in --info's report.
        texts = [
            "1001-1100", "1003", "1-9x4", "7-7", "0", "-3-5", "-5--3", "0010-0012", "1-1000000",
            "2147483647", "-2147483648", "2147483640-2147483647x7", "1-2000001x2",
            "1003-1001", "1-9x0", "1-9x-1", "1-9x", "1-", "-", "", "a-b", " 1-9", "1-9 ", "1-9,12",
            "+5", "1--5", "5x2", "1-5-7", "2147483648", "-2147483649", "1-2147483648", "1-1000001",
            "1-9x2147483648", "\u0661\u0660\u0660\u0661", "1.5", "1e3",
        ]  # fmt: skip
        for text in texts:
            with self.subTest(text):
                status, info = rendered_info("--frames", text, "builtin:chart:8x8")
                try:
                    ours = str(FrameRange.parse(text))
                except ValueError:
                    ours = None
                self.assertIn(status, (0, 2))
                self.assertEqual(ours, info["frames"]["range"] if info else None)

    def test_chunks_cover_every_frame_once_in_order(self):
        # Chunks start at every size-th frame of the range, as OpenCue dispatches them.
        cases = [
            ("1001-1006", 2, ["1001-1002", "1003-1004", "1005-1006"]),
            ("1001-1100", 10, [f"{first}-{first + 9}" for first in range(1001, 1100, 10)]),
            ("1001-1007", 3, ["1001-1003", "1004-1006", "1007-1007"]),
            ("1-11x2", 2, ["1-3x2", "5-7x2", "9-11x2"]),
            ("1001-1004", 10, ["1001-1004"]),
            ("1003", 10, ["1003-1003"]),
        ]
        for text, size, chunks in cases:
            with self.subTest(text=text, size=size):
                self.assertEqual([str(chunk) for chunk in FrameRange.parse(text).chunks(size)], chunks)


class FramePatternTest(unittest.TestCase):
    def test_names_each_frame_as_tessaline_render_does(self):
        # A file named as we name a frame is the one tessaline-render finds for it.
        cases = [
            ("p.####.exr", [7, 12345, 0, -7]),
            ("p.#.exr", [7, 1001, -7]),
            ("p.%04d.exr", [7, 12345, -7]),
            ("p.%d.exr", [7, 1001]),
            ("p.%006d.exr", [7]),
            ("p.%0d_#.exr", [7]),  # %0d is no placeholder: the # is
            ("p.%00d_##.exr", [7]),  # nor is a width of 0
            ("a#b.####.exr", [7]),  # the first placeholder numbers the frame
            ("p.%5d.%02d.exr", [7]),
            ("p.################.exr", [7]),
        ]
        for text, frames in cases:
            for frame in frames:
                with self.subTest(text=text, frame=frame), tempfile.TemporaryDirectory() as folder:
                    name = FramePattern.find(text).path(frame)
                    (Path(folder) / name).write_bytes(b"")
                    status, info = rendered_info("--frames", f"{frame}-{frame}", text, cwd=folder)
                    self.assertEqual(info["frames"]["found"], [[frame, frame]], name)

    def test_names_without_a_placeholder_and_too_wide_ones(self):
        for text in ["p.exr", "p.%s.exr", "p.%x.exr", "p.%0d.exr", "100%.exr"]:
            with self.subTest(text):
                self.assertIsNone(FramePattern.find(text))
        for text in ["p.#################.exr", "p.%017d.exr", "p.%099999999999999999999d.exr"]:
            with self.subTest(text), self.assertRaisesRegex(ValueError, "at most 16"):
                FramePattern.find(text)
            with self.subTest(renderer=text):
                self.assertEqual(rendered_info("--frames", "1-2", text)[0], 2)


if __name__ == "__main__":
    unittest.main()
