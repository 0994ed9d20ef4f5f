"""Frame ranges as OpenCue layers hold them, and their chunks."""

import re
from dataclasses import dataclass


@dataclass(frozen=True)
class FrameRange:
    """The frames FIRST-LAST[xSTEP]: first to last (inclusive), every step-th."""

    first: int
    last: int
    step: int = 1

    @classmethod
    def parse(cls, text):
        """Reads FIRST-LAST or FIRST-LASTxSTEP; raises ValueError."""
        match = re.fullmatch(r"(\d+)-(\d+)(?:x(\d+))?", text)
        if not match:
            raise ValueError(f'frames are FIRST-LAST or FIRST-LASTxSTEP (e.g. 1001-1100), not "{text}"')
        first, last, step = int(match[1]), int(match[2]), int(match[3] or 1)
        if last < first:
            raise ValueError(f'the frames "{text}" end before they start')
        if step < 1:
            raise ValueError(f'the frames "{text}" need a step of at least 1')
        return cls(first, last, step)

    @classmethod
    def spanning(cls, frames):
        """The range of evenly spaced frames, in order."""
        frames = list(frames)
        step = frames[1] - frames[0] if len(frames) > 1 else 1
        if step < 1 or frames != list(range(frames[0], frames[-1] + 1, step)):
            raise ValueError(f"the frames {frames} are not evenly spaced")
        return cls(frames[0], frames[-1], step)

    def frames(self):
        return list(range(self.first, self.last + 1, self.step))

    def chunks(self, size):
        """The range cut into chunks of `size` frames, in order; the last may be shorter.

        OpenCue starts a chunk at every size-th frame of a layer's range and hands the
        layer that frame; the layer renders it and the frames after it up to the chunk size.
        """
        frames = self.frames()
        return [FrameRange.spanning(frames[at : at + size]) for at in range(0, len(frames), size)]

    def __str__(self):
        return f"{self.first}-{self.last}" + (f"x{self.step}" if self.step > 1 else "")
