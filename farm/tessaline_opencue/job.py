"""A job of shots as PyOutline describes it, what keeps one from running on OpenCue, and the
three things done with it: its OpenCue job spec, a run on this machine, a submission to a
Cuebot.

PyOutline reads its configuration (OL_CONFIG: our outline.cfg, with our frame wrapper)
when it is imported: installation.configure_pyoutline() sets it up before this module is
imported.
"""

import contextlib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import opencue
import outline
import outline.cuerun
import outline.exception
import outline.util

from .layer import TessalineRender
from .shots import folder_problem

# The time limit of the first call to a Cuebot, which tells whether one answers at all.
CUEBOT_PROBE_SECONDS = 10
# Every job is named SHOW-SHOT-USER_tessaline; the Cuebot keeps a job's name in 255
# characters and its user's name in 32.
JOB_NAME = "tessaline"
JOB_NAME_MAX = 255
USER_NAME_MAX = 32
# Words a shell takes as they are: render nodes run a task's command through one.
SHELL_WORD = re.compile(r"[A-Za-z0-9_@%+=:,./-]+")


class RunError(Exception):
    """A local run or a submission failed."""


def describe(show, shot, shots, resources, tessaline_render):
    """The outline of a job of `shots`: a TessalineRender layer for each.

    `resources` holds the layers' OpenCue settings besides the shot's memory: chunk, and
    cores, service and tags where given.
    """
    job = outline.Outline(JOB_NAME, show=show, shot=shot)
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
    return job


def problems(show, shot):
    """What keeps a job of `show` and `shot` (valid names) from being described by this
    user here: the user's name, the job's name, and the folders that the render nodes'
    command names, which must be shell words and, for the session folder, writable."""
    user = outline.util.get_user()
    found = []
    if not (SHELL_WORD.fullmatch(user) and "/" not in user and len(user) <= USER_NAME_MAX):
        found.append(
            f'the user name "{user}" (USER) is not one OpenCue and the render nodes\' shell take: '
            f'1 to {USER_NAME_MAX} letters, digits or "_-.,+=:@%"'
        )
    name = f"{show}-{shot}-{user}_{JOB_NAME}"
    if len(name) > JOB_NAME_MAX:
        found.append(
            f"the job's name {name} has {len(name)} characters, OpenCue takes {JOB_NAME_MAX}: "
            "shorten the show or shot name"
        )
    try:
        sessions = _session_folder(show, shot)
    except (KeyError, IndexError, ValueError) as error:
        return [*found, f"PyOutline's session folder setting does not read ({error!r})"]
    folders = {
        option: outline.config.get("outline", option) for option in ("wrapper_dir", "bin_dir", "user_dir")
    }
    folders["session_dir"] = sessions
    for option, folder in folders.items():
        if not SHELL_WORD.fullmatch(folder):
            found.append(
                f"PyOutline's {option} \"{folder}\", which the render nodes' command names, holds "
                "characters their shell would read (blanks, quotes, $ and the like): set "
                f"OUTLINE_OUTLINE_{option.upper()} to a folder named with letters, digits and "
                '"_-.,+=:@%/" only'
            )
    found.append(folder_problem("the session folder", sessions))
    return [problem for problem in found if problem]


def spec(job):
    """The OpenCue job spec, indented; the job's session made for it is removed."""
    try:
        return _indented(_serialize(job))
    finally:
        _remove_session(job)


def chunk_commands(job):
    """A line for each layer: its chunks and the tessaline-render command of the first."""
    for layer in job.get_layers():
        chunks = layer.frame_range().chunks(layer.get_chunk_size())
        command = shlex.join(layer.render_command(chunks[0]))
        yield f"layer {layer.get_name()}: {len(chunks)} chunk(s), the first runs {command}"


def run_local(job):
    """Renders every chunk here, shot after shot, through the command a render node runs
    (the layer's command in the job spec, with the chunk's first frame, through a shell);
    raises RunError naming the chunks that failed. The job's session is removed.

    PyOutline's own local dispatcher is not used: PyOutline 1.37 picks the chunks' first
    frames from an unordered set (1001-1100 in chunks of 10 starts at 1024 and never
    renders 1001-1003), and it keeps no count of failed frames.
    """
    try:
        spec_layers = ElementTree.fromstring(_serialize(job)).iter("layer")
        commands = {each.get("name"): each.findtext("cmd") for each in spec_layers}
        failed = []
        for layer in job.get_layers():
            name = layer.get_name()
            for chunk in layer.frame_range().chunks(layer.get_chunk_size()):
                print(f"tessaline-opencue: shot {name}, frames {chunk}", file=sys.stderr, flush=True)
                if _run_task(commands[name].replace("#IFRAME#", str(chunk.first))) != 0:
                    failed.append(f"{name} {chunk}")
    finally:
        _remove_session(job)
    if failed:
        raise RunError(f"{len(failed)} chunk(s) failed: " + ", ".join(failed))


def submit(job):
    """Sends the job to the Cuebot that OpenCue's configuration names; returns the names
    of the jobs it made. Raises RunError, having sent nothing, when none answers. The
    job's session stays for the render nodes, unless the Cuebot refuses the job.
    """
    _connect()
    try:
        jobs = opencue.api.launchSpecAndWait(_serialize(job))
    except opencue.exception.CueException as error:
        _remove_session(job)
        raise RunError(f"the Cuebot did not take the job: {error}") from None
    return [each.name() for each in jobs]


def _session_folder(show, shot):
    # As PyOutline names it.
    setting = outline.config.get("outline", "session_dir")
    return setting.format(HOME=os.path.expanduser("~"), SHOW=show, SHOT=shot)


def _serialize(job):
    """The job spec as PyOutline writes it; makes the job's session."""
    # No mail: the facility's mail domain is not known here.
    launcher = outline.cuerun.OutlineLauncher(job, backend="cue", nomail=True)
    try:
        return launcher.serialize()
    except outline.exception.SessionException as error:
        raise RunError(f"cannot make the job's session: {error}") from None


def _remove_session(job):
    """Removes the job's session folder, and the folder of the job's sessions when that is
    left empty."""
    try:
        session = job.get_session().get_path()
    except outline.exception.SessionException:
        return  # none was made
    shutil.rmtree(session, ignore_errors=True)
    with contextlib.suppress(OSError):
        os.rmdir(os.path.dirname(session))


def _indented(spec):
    # PyOutline writes the spec on one line: its XML declaration, document type and elements.
    prolog = re.findall(r"<\?xml[^>]*\?>|<!DOCTYPE[^>]*>", spec[: spec.index("<spec>")])
    root = ElementTree.fromstring(spec)
    ElementTree.indent(root)
    return "\n".join([*prolog, ElementTree.tostring(root, encoding="unicode")])


def _run_task(command):
    """Runs a task's command through a shell, as a render node does; its exit status.

    The task runs in a process group of its own, which a Ctrl-C at the terminal does not
    reach: when it stops this run, the task is ended with SIGTERM, on which
    tessaline-render removes its unfinished files and the task ends after it. The shell
    gives way to the task (exec), so that waiting for it waits for the render too.
    """
    task = subprocess.Popen(["/bin/sh", "-c", f"exec {command}"], start_new_session=True)
    try:
        return task.wait()
    except BaseException:
        with contextlib.suppress(ProcessLookupError):  # it has ended already
            os.killpg(task.pid, signal.SIGTERM)
        task.wait()
        raise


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
