import unittest

from tessaline_opencue.frames import FrameRange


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


if __name__ == "__main__":
    unittest.main()
