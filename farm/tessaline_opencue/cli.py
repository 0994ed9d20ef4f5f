"""tessaline-opencue's command line."""

import argparse
import importlib.metadata
import math
import os
import re
import sys

from . import installation
from .frames import FrameRange
from .shots import SHOT_NAME_MAX, InputError, Shot, check, look_arguments, name_problem, read_shots_file

EXAMPLES = """\
A job has one layer per shot; each layer renders its shot in chunks of frames, a
tessaline-render --frames run per chunk.

examples:
  tessaline-opencue --show demo --shot sh010 --input plates/sh010.####.exr \\
      --output graded/sh010.####.exr --frames 1001-1100 --preset look.xml --print-spec
  tessaline-opencue --show demo --shots shots.csv --set grain_enabled=true --submit

shots.csv has a row per shot: shot,input,output,frames[,preset] (relative paths lie in
its folder). Each chunk applies the looks first, in order: the job's --preset options and
its --set options of a preset menu (preset_global, preset_drt_target, MODULE_preset), then
the row's preset; then the job's other --set options, so that a look never undoes them.

--submit sends the job to the Cuebot named by CUEBOT_HOSTS (host[:port],...) or by
OpenCue's configuration file (OPENCUE_CONFIG_FILE, else ~/.config/opencue/opencue.yaml).

exit status: 0 done, 1 a local run or the submission failed, 2 the command line or a shot
is wrong (nothing was printed, run or sent), 130 stopped by Ctrl-C.
"""


def main(argv=None):
    try:
        return _run(_parse(argv))
    except KeyboardInterrupt:
        print("tessaline-opencue: stopped", file=sys.stderr)
        return 130


def _run(args):
    installation.configure_pyoutline()
    installation.quiet_pyoutline()
    from . import job  # imports PyOutline, which reads the configuration just set

    try:
        shots, problems = _shots(args)
        shot = args.shot or (shots[0].name if shots else "")
        check(shots, args.tessaline_render, args.memory, [*problems, *_job_problems(args, shot, job)])
        resources = {
            key: getattr(args, key) for key in ("chunk", "cores", "service", "tags") if getattr(args, key)
        }
        described = job.describe(args.show, shot, shots, resources, args.tessaline_render)
        if args.print_spec:
            print(job.spec(described))
            for line in job.chunk_commands(described):
                print(f"tessaline-opencue: {line}", file=sys.stderr)
        elif args.local:
            job.run_local(described)
        else:
            for name in job.submit(described):
                print(f"tessaline-opencue: submitted {name}")
    except InputError as error:
        _report(error)
        return 2
    except job.RunError as error:
        _report(error)
        return 1
    return 0


def _report(error):
    for line in str(error).splitlines():
        print(f"tessaline-opencue: {line}", file=sys.stderr)


def _shots(args):
    """The job's shots, and the problems of the shots file's rows that describe none;
    raises InputError when tessaline-render or the shots file is missing."""
    if not (os.path.isfile(args.tessaline_render) and os.access(args.tessaline_render, os.X_OK)):
        raise InputError(
            f"tessaline-render is not at {args.tessaline_render}: name it with --tessaline-render"
        )
    if args.shots:
        return read_shots_file(args.shots, args.look)
    return [Shot.of(args.shot, args.input, args.output, args.frames, look_arguments(args.look))], []


def _job_problems(args, shot, job):
    """What is wrong with the job of `shot` (the job's shot): its show's and shot's names,
    and, when they are names, what else keeps it from OpenCue (job.problems)."""
    problems = [name_problem("the show", args.show)]
    if args.shots and args.shot:
        problems.append(name_problem("the job's shot", args.shot, SHOT_NAME_MAX))
    if not any(problems) and not name_problem("the shot", shot, SHOT_NAME_MAX):
        problems += job.problems(args.show, shot)
    return [problem for problem in problems if problem]


class _InOrder(argparse.Action):
    """Keeps the look options, --preset and --set, in their command-line order."""

    def __call__(self, parser, namespace, value, option_string=None):
        namespace.look.append((option_string, value))


def _parse(argv):
    parser = argparse.ArgumentParser(
        prog="tessaline-opencue",
        usage="%(prog)s --show SHOW (--shot SHOT --input IN --output OUT --frames FIRST-LAST | --shots CSV)\n"
        "                         [options] (--print-spec | --local | --submit)",
        description="Describes an OpenCue job that renders shots with tessaline-render.",
        epilog=EXAMPLES,
        formatter_class=argparse.RawDescriptionHelpFormatter,
    )
    version = importlib.metadata.version("tessaline-opencue")
    parser.add_argument("--version", action="version", version=f"%(prog)s {version}")
    shots = parser.add_argument_group("the shots")
    shots.add_argument("--show", required=True, help="the OpenCue show of the job")
    shots.add_argument("--shot", help="the shot (with --shots: the job's shot; default: the first row's)")
    shots.add_argument("--input", metavar="IN", help="the shot's input, e.g. plates/sh010.####.exr")
    shots.add_argument(
        "--output", metavar="OUT", help="the shot's numbered output, e.g. graded/sh010.####.exr"
    )
    shots.add_argument(
        "--frames",
        type=_frames,
        metavar="FIRST-LAST",
        help="the shot's frames as tessaline-render takes them: FIRST, FIRST-LAST or FIRST-LASTxSTEP",
    )
    shots.add_argument(
        "--shots", metavar="CSV", help="a file of shots, a row each: shot,input,output,frames[,preset]"
    )
    look = parser.add_argument_group(
        "the look, passed to tessaline-render: looks first (presets, preset menus), then the sets"
    )
    look.add_argument(
        "--preset",
        action=_InOrder,
        dest="look",
        default=[],
        metavar="[MODULE=]FILE",
        help="load a preset file, whole or a module's part",
    )
    look.add_argument("--set", action=_InOrder, dest="look", metavar="NAME=VALUE", help="set a parameter")
    layer = parser.add_argument_group("each shot's layer")
    layer.add_argument(
        "--chunk", type=_positive(int), default=10, metavar="N", help="frames a task renders (default 10)"
    )
    layer.add_argument(
        "--cores", type=_positive(float), metavar="N", help="cores a task reserves (default: the service's)"
    )
    layer.add_argument(
        "--memory",
        type=_memory,
        metavar="SIZE",
        help="memory a task reserves, e.g. 4g or 2560m (default: what the shot's frame size needs)",
    )
    layer.add_argument(
        "--service", default="shell", metavar="NAME", help="the OpenCue service (default shell)"
    )
    layer.add_argument("--tags", type=_tags, metavar="TAGS", help="host tags, TAG|TAG...")
    layer.add_argument(
        "--tessaline-render",
        metavar="PATH",
        default=str(installation.TESSALINE_RENDER),
        help="tessaline-render as the render nodes find it (default: the one beside this tool)",
    )
    mode = parser.add_argument_group("what to do").add_mutually_exclusive_group(required=True)
    mode.add_argument(
        "--print-spec", action="store_true", help="write the OpenCue job spec to standard output"
    )
    mode.add_argument("--local", action="store_true", help="render the job here, chunk after chunk")
    mode.add_argument("--submit", action="store_true", help="send the job to the Cuebot")

    args = parser.parse_args(argv)
    single = {"--shot": args.shot, "--input": args.input, "--output": args.output, "--frames": args.frames}
    if args.shots:
        given = [option for option in ("--input", "--output", "--frames") if single[option]]
        if given:
            parser.error(f"--shots does not go together with {', '.join(given)}")
    elif not all(single.values()):
        parser.error("name the shot with --shot, --input, --output and --frames, or give --shots")
    args.tessaline_render = os.path.abspath(args.tessaline_render)
    return args


def _frames(text):
    try:
        return FrameRange.parse(text)
    except ValueError as error:
        raise argparse.ArgumentTypeError(str(error)) from None


def _positive(kind):
    def read(text):
        try:
            value = kind(text)
        except ValueError:
            value = 0
        if not 0 < value < math.inf:
            raise argparse.ArgumentTypeError(f'expects a number above 0, not "{text}"')
        return value

    return read


def _memory(text):
    # Cuebot reads whole gigabytes ("4g") or megabytes ("2560m").
    match = re.fullmatch(r"([1-9]\d*)([mg])", text.strip().lower())
    if not match:
        raise argparse.ArgumentTypeError(f'expects gigabytes or megabytes such as 4g or 2560m, not "{text}"')
    return match[1] + match[2]


def _tags(text):
    # Cuebot takes tags of 3 or more letters and digits.
    tags = [tag.strip() for tag in text.split("|")]
    if not all(re.fullmatch(r"[A-Za-z0-9]{3,}", tag) for tag in tags):
        raise argparse.ArgumentTypeError(
            f'expects tags of 3 or more letters and digits, TAG|TAG..., not "{text}"'
        )
    return tags
