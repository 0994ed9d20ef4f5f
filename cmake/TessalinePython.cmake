# Python environments of the build, each made from pinned requirements on PyPI.
#
# tessaline_python_venv(NAME REQUIREMENTS FILE [DIRECTORY DIR])
#   The target NAME, built by default: a Python virtual environment in DIR
#   (default ${CMAKE_BINARY_DIR}/python/NAME/venv) with the packages FILE pins.
#   Their wheels are kept in DIR/../wheels, so that an install step can make
#   the same environment offline. The environment is made once and again only
#   when FILE changes (its copy inside the environment is the stamp): only
#   making it needs PyPI, using it does not.
#   Sets in the caller's scope NAME_PYTHON (the environment's interpreter) and
#   NAME_WHEELS (the wheel folder).

find_package(Python3 3.9 REQUIRED COMPONENTS Interpreter)

function(tessaline_python_venv name)
  cmake_parse_arguments(ARG "" "REQUIREMENTS;DIRECTORY" "" ${ARGN})
  if(NOT ARG_REQUIREMENTS)
    message(FATAL_ERROR "tessaline_python_venv(${name}) needs REQUIREMENTS")
  endif()
  if(NOT ARG_DIRECTORY)
    set(ARG_DIRECTORY ${CMAKE_BINARY_DIR}/python/${name}/venv)
  endif()
  get_filename_component(requirements ${ARG_REQUIREMENTS} ABSOLUTE)
  get_filename_component(wheels ${ARG_DIRECTORY}/../wheels ABSOLUTE)
  execute_process(COMMAND ${Python3_EXECUTABLE} -c "import ensurepip, venv" RESULT_VARIABLE venv_missing
                  OUTPUT_QUIET ERROR_QUIET)
  if(venv_missing)
    message(FATAL_ERROR "${name} needs Python's venv module (Debian: python3-venv)")
  endif()

  set(python ${ARG_DIRECTORY}/bin/python)
  set(pip ${python} -m pip --quiet --disable-pip-version-check --no-input)
  set(stamp ${ARG_DIRECTORY}/requirements.txt)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${Python3_EXECUTABLE} -m venv --clear ${ARG_DIRECTORY}
    COMMAND ${pip} wheel --wheel-dir ${wheels} --requirement ${requirements}
    COMMAND ${pip} install --no-index --find-links ${wheels} --requirement ${requirements}
    COMMAND ${CMAKE_COMMAND} -E copy ${requirements} ${stamp}
    DEPENDS ${requirements}
    COMMENT "Making the Python environment ${name} (pinned packages from PyPI)"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${stamp})
  set(${name}_PYTHON ${python} PARENT_SCOPE)
  set(${name}_WHEELS ${wheels} PARENT_SCOPE)
endfunction()

# tessaline_python_package(NAME PROJECT DIR DIRECTORY VENV INTERPRETER PYTHON SOURCES FILE...)
#   The target NAME, built by default: a Python virtual environment in VENV, made
#   from the interpreter PYTHON (3.9 or later), with
#   the Python project in DIR (its pyproject.toml) pip-installed, together with
#   the pinned dependencies it declares. The project's wheel, its dependencies'
#   and its build backend's are kept in VENV/../wheels, so that an install step
#   can make the same environment offline (pip install --no-index --find-links
#   WHEELS PACKAGE==VERSION). The environment is made anew from PyPI when
#   pyproject.toml changes; a change of SOURCES (the project's files) builds and
#   installs the project again, offline.
#   Sets in the caller's scope NAME_PYTHON, NAME_WHEELS, NAME_PACKAGE (the
#   project's name) and NAME_VERSION (its version).
function(tessaline_python_package name)
  cmake_parse_arguments(ARG "" "PROJECT;DIRECTORY;INTERPRETER" "SOURCES" ${ARGN})
  execute_process(COMMAND ${ARG_INTERPRETER} -c "import ensurepip, sys, venv; sys.exit(sys.version_info < (3, 9))"
                  RESULT_VARIABLE unusable OUTPUT_QUIET ERROR_QUIET)
  if(unusable)
    message(FATAL_ERROR "${name} needs ${ARG_INTERPRETER}: Python 3.9 or later with its venv module "
                        "(Debian: python3-venv)")
  endif()
  get_filename_component(project ${ARG_PROJECT} ABSOLUTE)
  get_filename_component(wheels ${ARG_DIRECTORY}/../wheels ABSOLUTE)
  set(pyproject ${project}/pyproject.toml)
  file(STRINGS ${pyproject} package REGEX "^name = \"[^\"]+\"$")
  file(STRINGS ${pyproject} version REGEX "^version = \"[^\"]+\"$")
  file(STRINGS ${pyproject} backend REGEX "^requires = \\[\"[^\"]+\"\\]$")
  string(REGEX REPLACE "^name = \"([^\"]+)\"$" "\\1" package "${package}")
  string(REGEX REPLACE "^version = \"([^\"]+)\"$" "\\1" version "${version}")
  string(REGEX REPLACE "^requires = \\[\"([^\"]+)\"\\]$" "\\1" backend "${backend}")
  if(NOT package OR NOT version OR NOT backend)
    message(FATAL_ERROR "${pyproject} needs name = \"...\", version = \"...\" and one build requirement, "
                        "each on a line of its own")
  endif()

  set(python ${ARG_DIRECTORY}/bin/python)
  set(pip ${python} -m pip --quiet --disable-pip-version-check --no-input)
  set(offline --no-index --find-links ${wheels})
  set(made ${ARG_DIRECTORY}/pyproject.toml)
  add_custom_command(
    OUTPUT ${made}
    COMMAND ${ARG_INTERPRETER} -m venv --clear ${ARG_DIRECTORY}
    COMMAND ${pip} download --dest ${wheels} ${backend}
    COMMAND ${pip} wheel --wheel-dir ${wheels} ${project}
    COMMAND ${pip} install ${offline} ${package}==${version}
    COMMAND ${CMAKE_COMMAND} -E copy ${pyproject} ${made}
    DEPENDS ${pyproject}
    COMMENT "Making the Python environment ${name} (pinned packages from PyPI)"
    VERBATIM)
  set(installed ${ARG_DIRECTORY}/${package}.installed)
  add_custom_command(
    OUTPUT ${installed}
    COMMAND ${pip} wheel ${offline} --no-deps --wheel-dir ${wheels} ${project}
    COMMAND ${pip} install ${offline} --no-deps --force-reinstall ${package}==${version}
    COMMAND ${CMAKE_COMMAND} -E touch ${installed}
    DEPENDS ${made} ${ARG_SOURCES}
    COMMENT "Installing ${package} into ${name}"
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS ${installed})
  set(${name}_PYTHON ${python} PARENT_SCOPE)
  set(${name}_WHEELS ${wheels} PARENT_SCOPE)
  set(${name}_PACKAGE ${package} PARENT_SCOPE)
  set(${name}_VERSION ${version} PARENT_SCOPE)
endfunction()
