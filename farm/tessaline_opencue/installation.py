"""Where tessaline-opencue is installed, and PyOutline's configuration there.

The package runs in a Python environment of its own, lib/tessaline-opencue/venv, in the
build folder and under the install prefix alike; our outline.cfg and the frame wrappers lie
beside it, and tessaline-render in the prefix's bin/.
"""

import logging
import os
import sys
from pathlib import Path

FARM_DIR = Path(sys.prefix).parent

# tessaline-render as it is installed beside this tool.
TESSALINE_RENDER = FARM_DIR.parent.parent / "bin" / "tessaline-render"


def configure_pyoutline():
    """Points PyOutline at our outline.cfg (its frame wrappers, session and work folders).

    PyOutline reads its configuration when it is first imported: call this before. Its
    OUTLINE_OUTLINE_<OPTION> variables still change any option.
    """
    config = str(FARM_DIR / "outline.cfg")
    os.environ.update(OL_CONFIG=config, OUTLINE_CONFIG_FILE=config, OUTLINE_OUTLINE_HOME=str(FARM_DIR))


def quiet_pyoutline():
    """Keeps PyOutline's log to its errors: it notes each step it takes, and warns of what
    does not concern a tessaline-opencue job (that no versions folder holds PyOutline, for
    one). Call before PyOutline sets up its log, which then leaves this set-up in place."""
    logging.basicConfig(level=logging.ERROR, format="tessaline-opencue: PyOutline: %(message)s")
