"""The shots of a job, read from the command line or a shots file and checked before the
job is described: every problem found is reported, and nothing goes to OpenCue."""

import csv
import math
import os
import re
import tempfile
from dataclasses import dataclass

from . import renderer
from .frames import FramePattern, FrameRange


class InputError(Exception):
    """The command line, a shots file or a shot does not describe a job that can render."""


# The Cuebot keeps a shot's name (a layer is named after its shot) in 64 characters.
SHOT_NAME_MAX = 64

# The --set options that apply a look: the whole look's preset menu, the DRT target its
# menus are for, and each module's preset menu (MODULE_preset).
LOOK_SET = re.compile(r"preset_global|preset_drt_target|[A-Za-z0-9]+_preset")


@dataclass
class Shot:
    name: str
    input: str  # an absolute path, or builtin:chart[:WxH]
    output: str  # an absolute numbered path
    frames: FrameRange
    look: list  # tessaline-render's --preset and --set arguments, in order
    memory: str = ""  # as OpenCue writes it; set by check()

    @classmethod
    def of(cls, name, input_path, output_path, frames, look, base="."):
        """The shot with these look arguments, whose input and output lie in `base` when relative."""
        return cls(name, _absolute(input_path, base), _absolute(output_path, base), frames, look)

    @property
    def output_folder(self):
        return os.path.dirname(self.output)


def look_arguments(job_look, shot_preset=None, base="."):
    """tessaline-render's look arguments of a shot: the looks first (the job's --preset
    options and its --set options of a preset menu, in their order, then the shot's own
    preset, whose path lies in `base` when relative), the job's other --set options after
    them, so that a look never replaces a value set for the job.

    `job_look` holds the job's (option, value) pairs in command-line order; relative
    preset paths in it lie in the current folder.
    """
    looks, sets = [], []
    for option, value in job_look:
        if option == "--preset":
            looks += ["--preset", _absolute_preset(value, ".")]
        elif LOOK_SET.fullmatch(value.partition("=")[0]):
            looks += ["--set", value]
        else:
            sets += ["--set", value]
    if shot_preset:
        looks += ["--preset", _absolute_preset(shot_preset, base)]
    return looks + sets


def read_shots_file(path, job_look):
    """The shots of a CSV file, one a row: shot,input,output,frames[,preset], and the
    problems of the rows that describe none. A first row naming the columns, blank rows
    and rows starting with # are skipped, and a byte order mark (spreadsheets write one)
    is read past. Relative paths lie in the file's folder.
    """
    try:
        with open(path, newline="", encoding="utf-8-sig") as file:
            rows = list(csv.reader(file))
    except (OSError, UnicodeDecodeError, csv.Error) as error:
        raise InputError(f"cannot read the shots file {path}: {error}") from None
    base = os.path.dirname(os.path.abspath(path))
    shots, problems = [], []
    for number, row in enumerate(rows, 1):
        fields = [field.strip() for field in row]
        if not any(fields) or fields[0].startswith("#") or (number == 1 and fields[0].lower() == "shot"):
            continue
        try:
            shots.append(_shot_of_row(fields, job_look, base))
        except ValueError as error:
            problems.append(f"{path}, row {number}: {error}")
    if not shots and not problems:
        raise InputError(f"the shots file {path} names no shot")
    return shots, problems


def _shot_of_row(fields, job_look, base):
    if len(fields) == 5 and not fields[4]:
        fields = fields[:4]  # an empty preset cell
    if len(fields) not in (4, 5) or not all(fields):
        raise ValueError("expected shot,input,output,frames[,preset]")
    name, input_path, output_path, frames = fields[:4]
    look = look_arguments(job_look, fields[4] if len(fields) == 5 else None, base)
    return Shot.of(name, input_path, output_path, FrameRange.parse(frames), look, base)


def name_problem(kind, name, longest=None):
    """What is wrong with `name` as an OpenCue show, shot or layer name of at most
    `longest` characters; None if nothing."""
    if re.fullmatch(r"[A-Za-z0-9_.-]{3,}", name) and len(name) <= (longest or len(name)):
        return None
    length = f"3 to {longest}" if longest else "3 or more"
    return f'{kind} name "{name}" is not an OpenCue name: {length} letters, digits, "_", "-" or "."'


def folder_problem(kind, folder):
    """What keeps files from being written into `folder`, made first where missing; None if
    nothing. Tried for real (permissions alone do not tell: a read-only file system, the
    superuser, access lists); whatever the try made is removed again."""
    existing = folder
    missing = []
    while not os.path.lexists(existing):
        missing.append(existing)
        existing = os.path.dirname(existing)
    if not os.path.isdir(existing):
        return f"{kind} {folder} cannot be made: {existing} is not a folder"
    made = []
    try:
        for each in reversed(missing):
            os.mkdir(each)
            made.append(each)
        with tempfile.TemporaryFile(dir=folder):
            pass
    except OSError as error:
        done = "made" if len(made) < len(missing) else "written"
        return f"{kind} {folder} cannot be {done}: {error.strerror}"
    finally:
        for each in reversed(made):
            os.rmdir(each)
    return None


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
            name_problem("the shot", each.name, SHOT_NAME_MAX),
            f"the same layer name as shot {layers[layer]}" if layer in layers else None,
            *_file_problems(each, tessaline_render, memory),
        ]
        layers.setdefault(layer, each.name)
        problems += [f"shot {each.name}: {problem}" for problem in found if problem]
    problems += _overlap_problems(shots)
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
    """What is wrong with the shot's frames, input and output; sets its memory."""
    if shot.frames.first < 0:
        # pycuerun reads the task it runs, FRAME-LAYER, up to the first "-".
        return [f"the frames {shot.frames} go below 0; OpenCue's tasks run frames from 0 up"]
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
    return f"missing input frames {_runs_text(missing)} of {shot.input}"


def _output_problems(shot, output):
    if not output["numbered"]:
        return [f"the output {shot.output} has no frame number (name.####.exr or name.%04d.exr)"]
    return [output["problem"], folder_problem("the output folder", shot.output_folder)]


def _overlap_problems(shots):
    """The outputs that would replace files of an input of the job, any frame of either."""
    folders = {}
    inputs = {}
    for each in shots:
        for path in _input_files(each):
            inputs.setdefault(_file_key(path, folders), []).append(each.name)
    problems = []
    for each in shots:
        output = _pattern(each.output)
        replaced = {}
        for frame in each.frames.frames() if output else ():
            for owner in inputs.get(_file_key(output.path(frame), folders), ()):
                replaced.setdefault(owner, []).append(frame)
        for owner, frames in replaced.items():
            whose = "the input's files" if owner == each.name else f"files of shot {owner}'s input"
            runs = _runs_text(_runs(frames))
            problems.append(
                f"shot {each.name}: the output {each.output} would replace {whose} (frames {runs})"
            )
    return problems


def _input_files(shot):
    if shot.input.startswith("builtin:"):
        return []
    pattern = _pattern(shot.input)
    return [pattern.path(frame) for frame in shot.frames.frames()] if pattern else [shot.input]


def _pattern(path):
    # A placeholder tessaline-render refuses has been reported from --info already.
    try:
        return FramePattern.find(path)
    except ValueError:
        return None


def _file_key(path, folders):
    """What tells the file `path` names from others: its folder's device and inode (links
    and mounts name a folder in many ways) and its name. `folders` keeps the keys of the
    folders seen."""
    folder, name = os.path.split(path)
    if folder not in folders:
        try:
            status = os.stat(folder)
            folders[folder] = (status.st_dev, status.st_ino)
        except OSError:
            # A folder still to be made holds no input.
            folders[folder] = os.path.realpath(folder)
    return folders[folder], name


def _runs(frames):
    """Frame numbers in increasing order as runs [first, last] of consecutive numbers."""
    runs = []
    for frame in frames:
        if runs and runs[-1][1] == frame - 1:
            runs[-1][1] = frame
        else:
            runs.append([frame, frame])
    return runs


def _runs_text(runs):
    return ", ".join(str(first) if first == last else f"{first}-{last}" for first, last in runs)
