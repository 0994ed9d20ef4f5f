"""One task of a job as a render node runs it: `python -m tessaline_opencue.task PYCUERUN
ARGUMENTS...`, which our frame wrapper runs. pycuerun loads the job's outline from its
session and executes the layer's chunk, here with PyOutline's configuration and with its
log kept to errors (it logs every step of every task, and warnings that do not concern
the job).
"""

import runpy
import sys

from . import installation


def main():
    installation.configure_pyoutline()
    installation.quiet_pyoutline()
    sys.argv = sys.argv[1:]
    runpy.run_path(sys.argv[0], run_name="__main__")


if __name__ == "__main__":
    main()
