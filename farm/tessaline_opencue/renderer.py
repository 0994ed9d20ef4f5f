"""What tessaline-render knows of a shot and of a look, asked of it as a render would be run."""

import json
import os
import subprocess
import tempfile


class RenderError(Exception):
    """tessaline-render gave no answer; the text says why."""


def shot_info(tessaline_render, shot):
    """tessaline-render --info's report of the shot's input frames and output, as a dict
    (see the README's "The command-line renderer"). A report is given also when a render
    would stop (missing frames, a frame it cannot read); raises RenderError when there is none.
    """
    frames = ["--frames", str(shot.frames)]
    result = _run([tessaline_render, "-q", "--info", "--json", *frames, shot.input, shot.output])
    try:
        return json.loads(result.stdout)
    except ValueError:
        raise RenderError(_failure(result)) from None


def look_problem(tessaline_render, look):
    """Loads the look's presets and sets into tessaline-render, as a render would, and
    writes it out; what went wrong, or None."""
    with tempfile.TemporaryDirectory() as folder:
        result = _run([tessaline_render, "-q", *look, "--export-preset", os.path.join(folder, "look.xml")])
    return None if result.returncode == 0 else "the look does not load: " + _failure(result)


def _run(command):
    return subprocess.run(command, capture_output=True, text=True, errors="replace")


def _failure(result):
    message = " ".join(line.strip() for line in result.stderr.splitlines() if line.strip())
    return message or f"tessaline-render ended with status {result.returncode}"
