"""The shots of a job, read from the command line or a shots file and checked before the
job is described: every problem found is reported, and nothing goes to OpenCue."""

import csv
import math
import os
import re
from dataclasses import dataclass

from . import renderer
from .frames import FrameRange


class InputError(Exception):
    """The command line, a shots file or a shot does not describe a job that can render."""


@dataclass
class Shot:
    name: str
    input: str  # an absolute path, or builtin:chart[:WxH]
    output: str  # an absolute numbered path
    frames: FrameRange
    look: list  # tessaline-render's --preset and --set arguments, in order
    memory: str = ""  # as OpenCue writes it; set by check()

    @classmethod
    def of(cls, name, input_path, output_path, frames, presets, sets, base="."):
        """The shot with these presets and sets, whose relative paths (input, output,
        preset files) lie in `base`."""
        look = []
        for preset in presets:
            look += ["--preset", _absolute_preset(preset, base)]
        for assignment in sets:
            look += ["--set", assignment]
        return cls(name, _absolute(input_path, base), _absolute(output_path, base), frames, look)

    @property
    def output_folder(self):
        return os.path.dirname(self.output)


def read_shots_file(path, presets, sets):
    """The shots of a CSV file, one a row: shot,input,output,frames[,preset]. A first row
    naming the columns, blank rows and rows starting with # are skipped. Relative paths
    lie in the file's folder; a row's preset applies after the job's `presets`.
    """
    try:
        with open(path, newline="", encoding="utf-8") as file:
            rows = list(csv.reader(file))
    except (OSError, UnicodeDecodeError, csv.Error) as error:
        raise InputError(f"cannot read the shots file {path}: {error}") from None
    base = os.path.dirname(os.path.abspath(path))
    shots = []
    for number, row in enumerate(rows, 1):
        fields = [field.strip() for field in row]
        if not any(fields) or fields[0].startswith("#") or (number == 1 and fields[0].lower() == "shot"):
            continue
        try:
            shots.append(_shot_of_row(fields, presets, sets, base))
        except ValueError as error:
            raise InputError(f"{path}, row {number}: {error}") from None
    if not shots:
        raise InputError(f"the shots file {path} names no shot")
    return shots


def _shot_of_row(fields, presets, sets, base):
    if len(fields) == 5 and not fields[4]:
        fields = fields[:4]  # an empty preset cell
    if len(fields) not in (4, 5) or not all(fields):
        raise ValueError("expected shot,input,output,frames[,preset]")
    name, input_path, output_path, frames, *preset = fields
    return Shot.of(name, input_path, output_path, FrameRange.parse(frames), presets + preset, sets, base)


def name_problem(kind, name):
    """What is wrong with `name` as an OpenCue show, shot or layer name; None if nothing."""
    if re.fullmatch(r"[A-Za-z0-9_.-]{3,}", name):
        return None
    return f'{kind} name "{name}" is not an OpenCue name: 3 or more letters, digits, "_", "-" or "."'


def check(shots, tessaline_render, memory=None, problems=()):
    """Checks every shot and sets its memory: `memory`, or what tessaline-render needs for
    the shot's frame size.

    What the shots' files hold comes from tessaline-render --info. Raises InputError
    listing every problem, after the job's own `problems`.
    """
    problems = list(problems)
    layers = {}
    for each in shots:
        # OpenCue compares layer names in lower case, "-" taken as "_".
        layer = each.name.lower().replace("-", "_")
        found = [
            name_problem("the shot", each.name),
            f"the same layer name as shot {layers[layer]}" if layer in layers else None,
            *_file_problems(each, tessaline_render, memory),
        ]
        layers.setdefault(layer, each.name)
        problems += [f"shot {each.name}: {problem}" for problem in found if problem]
    # Shots often share their look: each look is tried once.
    looks = {}
    for each in shots:
        looks.setdefault(tuple(each.look), []).append(each.name)
    for look, names in looks.items():
        if problem := renderer.look_problem(tessaline_render, look):
            problems.append(f"shot{'s' if len(names) > 1 else ''} {', '.join(names)}: {problem}")
    if problems:
        raise InputError("\n".join(problems))


def _absolute(path, base):
    return path if path.startswith("builtin:") else os.path.abspath(os.path.join(base, path))


def _absolute_preset(preset, base):
    # tessaline-render reads MODULE=FILE when the text before the first "=" is a module
    # name (letters and digits), else the whole text as a file.
    module, equals, file = preset.partition("=")
    if equals and module.isascii() and module.isalnum():
        return f"{module}={_absolute(file, base)}" if file else preset
    return _absolute(preset, base)


def _file_problems(shot, tessaline_render, memory):
    """What is wrong with the shot's input and output; sets its memory."""
    try:
        info = renderer.shot_info(tessaline_render, shot)
    except renderer.RenderError as error:
        return [str(error)]
    input_problem = _input_problem(shot, info)
    problems = [input_problem, *_output_problems(shot, info["output"])]
    if memory:
        shot.memory = memory
    elif not input_problem:
        image = info["image"]
        if "error" in image:
            problems.append(
                f"cannot read the frame size of {image['file']}: give --memory ({image['error']})"
            )
        else:
            # OpenCue reserves whole megabytes.
            shot.memory = f"{math.ceil(info['memory']['render'] / 2**20)}m"
    return problems


def _input_problem(shot, info):
    missing = info["frames"]["missing"]
    if not missing:
        return None
    if not info["numbered"]:
        return f"the input {shot.input} does not exist"
    runs = ", ".join(str(first) if first == last else f"{first}-{last}" for first, last in missing)
    return f"missing input frames {runs} of {shot.input}"


def _output_problems(shot, output):
    if not output["numbered"]:
        return [f"the output {shot.output} has no frame number (name.####.exr or name.%04d.exr)"]
    problems = [output["problem"]]
    if shot.output == shot.input:
        problems.append(f"the output {shot.output} would replace the input")
    folder = shot.output_folder
    existing = folder
    while not os.path.exists(existing):
        existing = os.path.dirname(existing)
    if not os.path.isdir(existing):
        problems.append(f"the output folder {folder} cannot be made: {existing} is not a folder")
    elif not os.access(existing, os.W_OK | os.X_OK):
        problems.append(f"the output folder {folder} cannot be made: {existing} is not writable")
    return problems
