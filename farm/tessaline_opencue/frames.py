"""Frame ranges and numbered file names, read as tessaline-render reads them, and a range's
chunks as OpenCue hands them out."""

import re
from dataclasses import dataclass

# tessaline-render's frame numbers are C ints.
FRAME_MIN = -(2**31)
FRAME_MAX = 2**31 - 1
# The most frames one tessaline-render run takes, and the widest padding it writes.
MAX_FRAMES = 1_000_000
MAX_FRAME_DIGITS = 16

_INTEGER = r"-?[0-9]+"
_RANGE = re.compile(rf"({_INTEGER})(?:-({_INTEGER})(?:x({_INTEGER}))?)?")


@dataclass(frozen=True)
class FrameRange:
    """The frames FIRST-LAST[xSTEP]: first to last (inclusive), every step-th."""

    first: int
    last: int
    step: int = 1

    @classmethod
    def parse(cls, text):
        """Reads FIRST, FIRST-LAST or FIRST-LASTxSTEP as tessaline-render's --frames does;
        raises ValueError."""
        match = _RANGE.fullmatch(text)
        numbers = [int(number) for number in match.groups() if number is not None] if match else []
        if not numbers or not all(FRAME_MIN <= number <= FRAME_MAX for number in numbers):
            raise ValueError(
                f"frames are FIRST, FIRST-LAST or FIRST-LASTxSTEP, each a whole number from {FRAME_MIN} "
                f'to {FRAME_MAX} (e.g. 1001-1100), not "{text}"'
            )
        first, last, step = int(match[1]), int(match[2] or match[1]), int(match[3] or 1)
        if last < first:
            raise ValueError(f'the frames "{text}" end before they start')
        if step < 1:
            raise ValueError(f'the frames "{text}" need a step of at least 1')
        frames = cls(first, last, step)
        if frames.count() > MAX_FRAMES:
            raise ValueError(
                f'the frames "{text}" are {frames.count()}; a shot has at most {MAX_FRAMES} '
                "(split it into shots)"
            )
        return frames

    @classmethod
    def spanning(cls, frames):
        """The range of evenly spaced frames, in order."""
        frames = list(frames)
        step = frames[1] - frames[0] if len(frames) > 1 else 1
        if step < 1 or frames != list(range(frames[0], frames[-1] + 1, step)):
            raise ValueError(f"the frames {frames} are not evenly spaced")
        return cls(frames[0], frames[-1], step)

    def count(self):
        return (self.last - self.first) // self.step + 1

    def frames(self):
        return range(self.first, self.last + 1, self.step)

    def chunks(self, size):
        """The range cut into chunks of `size` frames, in order; the last may be shorter.

        OpenCue starts a chunk at every size-th frame of a layer's range and hands the
        layer that frame; the layer renders it and the frames after it up to the chunk size.
        """
        frames = self.frames()
        return [FrameRange.spanning(frames[at : at + size]) for at in range(0, len(frames), size)]

    def __str__(self):
        return f"{self.first}-{self.last}" + (f"x{self.step}" if self.step > 1 else "")


# A run of "#" or printf's %d / %0Nd.
_PLACEHOLDER = re.compile(r"#+|%d|%0([0-9]+)d")


@dataclass(frozen=True)
class FramePattern:
    """A file name with a frame number placeholder, as tessaline-render reads it: a run of
    "#" pads to as many digits as it has, %d does not pad, %0Nd pads to N digits."""

    before: str
    width: int
    after: str

    @classmethod
    def find(cls, text):
        """The first placeholder of `text`; None when it has none. Raises ValueError for
        one wider than tessaline-render writes."""
        for match in _PLACEHOLDER.finditer(text):
            width = int(match[1]) if match[1] else len(match[0]) if match[0][0] == "#" else 1
            if width > MAX_FRAME_DIGITS:
                raise ValueError(
                    f"the frame number in {text} is padded to {width} digits; "
                    f"at most {MAX_FRAME_DIGITS} are possible"
                )
            if width >= 1:
                return cls(text[: match.start()], width, text[match.end() :])
        return None

    def path(self, frame):
        """The file name of `frame`; a negative frame keeps its sign before the padding."""
        return f"{self.before}{frame:0{self.width}d}{self.after}"
