"""A job of shots as PyOutline describes it, and the three things done with it: its OpenCue
job spec, a run on this machine, a submission to a Cuebot.

PyOutline reads its configuration (OL_CONFIG: our outline.cfg, with our frame wrappers)
when it is imported: installation.configure_pyoutline() sets it up before this module is
imported.
"""

import subprocess
import sys

import opencue
import outline
import outline.backend.local
import outline.cuerun
import outline.versions

from .installation import FARM_DIR
from .layer import TessalineRender

# The time limit of the first call to a Cuebot, which tells whether one answers at all.
CUEBOT_PROBE_SECONDS = 10


class RunError(Exception):
    """A local run or a submission failed."""


def describe(show, shot, shots, resources, tessaline_render):
    """The outline of a job of `shots`: a TessalineRender layer for each.

    `resources` holds the layers' OpenCue settings besides the shot's memory: chunk, and
    cores, service and tags where given.
    """
    job = outline.Outline("tessaline", show=show, shot=shot)
    for each in shots:
        job.add_layer(
            TessalineRender(
                each.name,
                range=str(each.frames),
                tessaline_render=tessaline_render,
                input=each.input,
                output=each.output,
                look=each.look,
                output_folder=each.output_folder,
                memory=each.memory,
                **resources,
            )
        )
    # pycuerun is handed a versions folder on its command line: an empty one breaks the
    # local dispatcher's command. Ours holds no versions, so PyOutline stays as installed.
    outline.versions.set_repos(str(FARM_DIR))
    return job


def spec(job):
    """The OpenCue job spec, as PyOutline writes it for a Cuebot; makes the job's session."""
    return _launcher(job, "cue").serialize()


def run_local(job):
    """Renders every chunk here, shot after shot, as render nodes would; raises RunError
    naming the chunks that failed.

    Each chunk runs the command PyOutline's local dispatcher gives it (our wrapper,
    pycuerun, the job's session). Its dispatcher itself is not used: PyOutline 1.37 picks
    the chunks' first frames from an unordered set (1001-1100 in chunks of 10 starts at
    1024 and never renders 1001-1003), and it keeps no count of failed frames.
    """
    _launcher(job, "local").setup()
    failed = []
    for layer in job.get_layers():
        for chunk in layer.frame_range().chunks(layer.get_chunk_size()):
            print(f"tessaline-opencue: shot {layer.get_name()}, frames {chunk}", file=sys.stderr, flush=True)
            command = outline.backend.local.build_command(job, layer, chunk.first)
            if subprocess.call(command) != 0:
                failed.append(f"{layer.get_name()} {chunk}")
    if failed:
        raise RunError(f"{len(failed)} chunk(s) failed: " + ", ".join(failed))


def submit(job):
    """Sends the job to the Cuebot that OpenCue's configuration names; returns the names
    of the jobs it made. Raises RunError, having sent nothing, when none answers.
    """
    _connect()
    try:
        jobs = opencue.api.launchSpecAndWait(spec(job))
    except opencue.exception.CueException as error:
        raise RunError(f"the Cuebot did not take the job: {error}") from None
    return [each.name() for each in jobs]


def _connect():
    """Opens the connection to a Cuebot of CUEBOT_HOSTS or OpenCue's configuration files,
    with a short time limit for the first call."""
    cuebot = opencue.Cuebot
    timeout = cuebot.Timeout
    cuebot.setTimeout(CUEBOT_PROBE_SECONDS)
    try:
        cuebot.init()
    except opencue.exception.CueException as error:
        hosts = ", ".join(cuebot.Hosts or []) or "none"
        raise RunError(
            f"no Cuebot answers (hosts: {hosts}): set CUEBOT_HOSTS, or name the Cuebot in "
            f"OpenCue's configuration file ({error})"
        ) from None
    finally:
        cuebot.setTimeout(timeout)


def _launcher(job, backend):
    # No mail: the facility's mail domain is not known here.
    return outline.cuerun.OutlineLauncher(job, backend=backend, nomail=True)
