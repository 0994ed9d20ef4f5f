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
