"""The PyOutline layer type of a shot: tessaline-render over the shot's frames, a chunk at a time.

pycuerun loads a job's layers from its session on the render node (or here, for a local
run) and executes one chunk: OpenCue hands it the chunk's first frame, PyOutline works
out the chunk's frames from the layer's range and chunk size, and the layer renders
them with one tessaline-render run.
"""

import shlex
import signal
import subprocess
import sys

import outline.exception
import outline.io
import outline.layer

from .frames import FrameRange


class TessalineRender(outline.layer.Layer):
    """A shot's layer. Arguments besides PyOutline's own:

    tessaline_render: the program, as a path valid on the render nodes;
    input, output: the shot's numbered files (absolute paths);
    look: the --preset and --set arguments, in order;
    output_folder: the folder the shot writes into, named as the layer's output.
    """

    def __init__(self, name, **args):
        super().__init__(name, **args)
        for key in ("tessaline_render", "input", "output", "look", "output_folder"):
            self.require_arg(key)
        self.add_output("output", outline.io.Path(args["output_folder"]))

    def frame_range(self):
        return FrameRange.parse(self.get_frame_range())

    def render_command(self, frames):
        """The tessaline-render command of the chunk `frames`."""
        return [
            self.get_arg("tessaline_render"),
            "--frames",
            str(frames),
            *self.get_arg("look"),
            self.get_arg("input"),
            self.get_arg("output"),
        ]

    def _execute(self, frames):
        command = self.render_command(FrameRange.spanning(frames))
        print("tessaline-opencue: running", shlex.join(command), file=sys.stderr, flush=True)
        # A task is stopped with SIGTERM to its process group (OpenCue's kill, a Ctrl-C of
        # --local): tessaline-render removes its unfinished files and ends, and the task ends
        # after it, without a word of its own.
        stopped = []
        signal.signal(signal.SIGTERM, lambda number, frame: stopped.append(number))
        status = subprocess.call(command)
        if stopped:
            sys.exit(128 + signal.SIGTERM)
        if status != 0:
            # pycuerun ends the frame with this status.
            raise outline.exception.ShellCommandFailureException(
                f"tessaline-render failed with status {status}", status if status > 0 else 1
            )
