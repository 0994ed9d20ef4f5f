"""The size of a frame and the memory tessaline-render needs for it.

The size is read from the few header fields that hold it in the image types
tessaline-render reads, so a job is described without decoding a single image.
"""

import math
import re
import struct


def frame_size(path):
    """(width, height) of an EXR, DPX, TIFF or PNG image, or of builtin:chart[:WxH].

    Raises ValueError when the file is of another type or its header is cut short.
    """
    if path.startswith("builtin:chart"):
        match = re.fullmatch(r"builtin:chart(?::(\d+)x(\d+))?", path)
        if not match:
            raise ValueError("the chart size is not WIDTHxHEIGHT")
        return (int(match[1]), int(match[2])) if match[1] else (1920, 1080)
    with open(path, "rb") as file:
        magic = file.read(4)
        for signature, reader in _READERS:
            if magic == signature:
                try:
                    width, height = reader(file)
                except struct.error:
                    raise ValueError("its header is cut short") from None
                if width < 1 or height < 1:
                    raise ValueError(f"its header gives the size {width}x{height}")
                return width, height
    raise ValueError("it is not an EXR, DPX, TIFF or PNG image")


def _read(file, fmt, at=None):
    if at is not None:
        file.seek(at)
    return struct.unpack(fmt, file.read(struct.calcsize(fmt)))


def _exr(file):
    # After the magic number and version: attributes (name, type, size, value) up to an empty name.
    file.seek(8)
    while name := _exr_text(file):
        kind = _exr_text(file)
        (size,) = _read(file, "<i")
        if name == b"dataWindow" and kind == b"box2i":
            x_min, y_min, x_max, y_max = _read(file, "<4i")
            return x_max - x_min + 1, y_max - y_min + 1
        file.seek(size, 1)
    raise ValueError("its header has no data window")


def _exr_text(file):
    text = bytearray()
    while (byte := file.read(1)) != b"\0":
        if not byte:
            raise struct.error("end of file")
        if len(text) > 255:
            raise ValueError("its header is damaged")
        text += byte
    return bytes(text)


def _dpx(order):
    # The image information header: orientation, element count, pixels per line, lines.
    return lambda file: _read(file, order + "II", at=772)


def _tiff(order):
    def read(file):
        (directory,) = _read(file, order + "I", at=4)
        (count,) = _read(file, order + "H", at=directory)
        size = {}
        for _ in range(count):
            tag, kind, _, value = _read(file, order + "HHI4s")
            if tag in (256, 257):  # ImageWidth, ImageLength: SHORT (3) or LONG
                fmt, length = ("H", 2) if kind == 3 else ("I", 4)
                size[tag] = struct.unpack(order + fmt, value[:length])[0]
        if len(size) < 2:
            raise ValueError("its first directory has no image size")
        return size[256], size[257]

    return read


def _png(file):
    return _read(file, ">II", at=16)  # the IHDR chunk, always first


_READERS = [
    (b"\x76\x2f\x31\x01", _exr),
    (b"SDPX", _dpx(">")),
    (b"XPDS", _dpx("<")),
    (b"II*\0", _tiff("<")),
    (b"MM\0*", _tiff(">")),
    (b"\x89PNG", _png),
]

# Peak memory of tessaline-render on a sequence with every texture module on (measured,
# see the README's "Rendering on a farm"): under 320 bytes a pixel over 256 MiB.
MEMORY_BASE = 256 * 2**20
MEMORY_PER_PIXEL = 320


def memory_for(width, height):
    """The memory to reserve for tessaline-render on frames of this size, as OpenCue writes it."""
    return f"{math.ceil((MEMORY_BASE + MEMORY_PER_PIXEL * width * height) / 2**20)}m"
