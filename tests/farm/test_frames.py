import unittest

from tessaline_opencue.frames import FramePattern, FrameRange, frame_list


class FrameRangeTest(unittest.TestCase):
    def test_reads_first_last_and_step(self):
        for text, frames in [("1001-1003", [1001, 1002, 1003]), ("1-9x4", [1, 5, 9]), ("7-7", [7])]:
            with self.subTest(text):
                self.assertEqual(FrameRange.parse(text).frames(), frames)

    def test_refuses_other_text(self):
        for text in ["1001", "1003-1001", "1-9x0", "-3-5", "1-9x", "a-b", " 1-9", "1-9,12"]:
            with self.subTest(text), self.assertRaises(ValueError):
                FrameRange.parse(text)

    def test_chunks_cover_every_frame_once_in_order(self):
        # Chunks start at every size-th frame of the range, as OpenCue dispatches them.
        cases = [
            ("1001-1006", 2, ["1001-1002", "1003-1004", "1005-1006"]),
            ("1001-1100", 10, [f"{first}-{first + 9}" for first in range(1001, 1100, 10)]),
            ("1001-1007", 3, ["1001-1003", "1004-1006", "1007-1007"]),
            ("1-11x2", 2, ["1-3x2", "5-7x2", "9-11x2"]),
            ("1001-1004", 10, ["1001-1004"]),
        ]
        for text, size, chunks in cases:
            with self.subTest(text=text, size=size):
                self.assertEqual([str(chunk) for chunk in FrameRange.parse(text).chunks(size)], chunks)


class FramePatternTest(unittest.TestCase):
    def test_numbers_frames_as_tessaline_render_does(self):
        # "#" stands for a digit each, %0Nd pads to N digits, %d does not pad.
        cases = [
            ("a.####.exr", 7, "a.0007.exr"),
            ("a.#.exr", 1001, "a.1001.exr"),
            ("a.%04d.exr", 7, "a.0007.exr"),
            ("a.%d.exr", 7, "a.7.exr"),
            ("%06d/a.####.exr", 12, "000012/a.####.exr"),
        ]
        for text, frame, path in cases:
            with self.subTest(text):
                self.assertEqual(FramePattern.find(text).path(frame), path)

    def test_finds_no_placeholder_where_tessaline_render_finds_none(self):
        for text in ["a.exr", "a.%4d.exr", "a.%0d.exr", "a.%00d.exr", "a.%s.exr"]:
            with self.subTest(text):
                self.assertIsNone(FramePattern.find(text))

    def test_lists_frames_in_runs(self):
        self.assertEqual(frame_list([3, 7, 8, 9, 12]), "3, 7-9, 12")


if __name__ == "__main__":
    unittest.main()
