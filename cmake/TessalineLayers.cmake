# How the plug-in's code is built in layers. Every layer is a library of its
# own, linked to the layers below it only, and sees only their headers: each
# library publishes an include root of its own under build/include/<library>/,
# which holds nothing but links to the folders the library owns. An include of
# a layer above, or of another module's folder, then fails to compile.

# tessaline_kernel_sources(file ...): sources that launch kernels. nvcc
# compiles them in CUDA builds; the emulated back end compiles them (and the
# .cu files) with the host compiler as nvcc's host and device passes would see
# them (__CUDACC__, multiply-adds contracted as nvcc does); for the CPU back
# end they are optimised so that the kernels' row loops vectorise (-O3: GCC's
# -O2 vectorises only loops of a known trip count; -fno-math-errno: sqrtf
# vectorises only when it need not set errno, which nothing here reads).
function(tessaline_kernel_sources)
  if(TESSALINE_GPU_BACKEND STREQUAL "cuda")
    set_source_files_properties(${ARGN} PROPERTIES LANGUAGE CUDA)
  elseif(TESSALINE_GPU_BACKEND STREQUAL "emulated")
    set_source_files_properties(${ARGN} PROPERTIES LANGUAGE CXX COMPILE_DEFINITIONS __CUDACC__
                                COMPILE_OPTIONS "-O2;-fno-math-errno;-ffp-contract=fast")
  else()
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O3>;-fno-math-errno")
  endif()
endfunction()

# tessaline_publish(TARGET FOLDER [AS PREFIX] [EXCEPT NAME ... | ONLY NAME ...]):
# makes the source folder FOLDER visible to TARGET and to everything that links
# it as "PREFIX/<file>" (PREFIX defaults to the folder's own name), without the
# entries named after EXCEPT, which belong to another library, or with only
# those named after ONLY.
function(tessaline_publish target folder)
  cmake_parse_arguments(ARG "" "AS" "EXCEPT;ONLY" ${ARGN})
  get_filename_component(name ${folder} NAME)
  if(NOT ARG_AS)
    set(ARG_AS ${name})
  endif()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  set(link ${root}/${ARG_AS})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  set(source ${PROJECT_SOURCE_DIR}/${folder})
  if(ARG_EXCEPT OR ARG_ONLY)
    # A folder of links to the entries published.
    file(REMOVE ${link})
    file(MAKE_DIRECTORY ${link})
    file(GLOB entries RELATIVE ${source} CONFIGURE_DEPENDS ${source}/*)
    foreach(entry ${entries})
      if((ARG_EXCEPT AND NOT entry IN_LIST ARG_EXCEPT) OR (ARG_ONLY AND entry IN_LIST ARG_ONLY))
        file(CREATE_LINK ${source}/${entry} ${link}/${entry} SYMBOLIC)
      endif()
    endforeach()
  else()
    file(CREATE_LINK ${source} ${link} SYMBOLIC)
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE ${root})
  else()
    target_include_directories(${target} PUBLIC ${root})
  endif()
endfunction()

# tessaline_add_module(FOLDER [STAGE N]): the effect module in
# sources/modules/FOLDER, built from every source in its folder into the
# library tessaline_module_FOLDER on the framework and the kernel maths. Its
# classes are <Folder>Module (with <Folder>Module::Settings, the block it fills
# in the render settings, whose member is named FOLDER) and, for a module that
# draws on the frame, <Folder>Stage, run as step N of the texture stages. Its
# <Folder>Stage.cpp launches kernels; everything else is plain C++. Modules
# are created, described and their blocks laid out in the order of these calls.
# Its tests and their data live in its folder's tests/ (see
# tessaline_write_module_tests).
function(tessaline_add_module folder)
  cmake_parse_arguments(ARG "" "STAGE" "" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/sources/modules/${folder})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(target tessaline_module_${folder})
  add_library(${target} STATIC ${sources})
  tessaline_publish(${target} sources/modules/${folder} AS modules/${folder})
  target_link_libraries(${target} PUBLIC tessaline_framework tessaline_kernels)

  string(SUBSTRING ${folder} 0 1 first)
  string(SUBSTRING ${folder} 1 -1 rest)
  string(TOUPPER ${first} first)
  set(class ${first}${rest})
  if(DEFINED ARG_STAGE)
    if(NOT EXISTS ${dir}/${class}Stage.cpp)
      message(FATAL_ERROR "module ${folder} has a STAGE but no ${class}Stage.cpp")
    endif()
    tessaline_kernel_sources(${dir}/${class}Stage.cpp)
    set_property(GLOBAL APPEND PROPERTY TESSALINE_STAGES "${ARG_STAGE}:${class}:${folder}")
  endif()
  set_property(GLOBAL APPEND PROPERTY TESSALINE_MODULES "${class}:${folder}")
  set_property(GLOBAL APPEND PROPERTY TESSALINE_MODULE_LIBRARIES ${target})
endfunction()

# tessaline_write_module_list(TARGET): after the modules are added, writes the
# header "modules/Modules.h" that lists them for TARGET (an interface library
# that links them all): their classes' headers and two X-macros,
# TESSALINE_MODULES(X) with X(Module, member) in creation order, and
# TESSALINE_STAGES(X) with X(Stage, member) in render order.
function(tessaline_write_module_list target)
  get_property(modules GLOBAL PROPERTY TESSALINE_MODULES)
  get_property(stages GLOBAL PROPERTY TESSALINE_STAGES)
  get_property(libraries GLOBAL PROPERTY TESSALINE_MODULE_LIBRARIES)
  set(includes "")
  set(moduleList "")
  foreach(module ${modules})
    string(REPLACE ":" ";" parts ${module})
    list(GET parts 0 class)
    list(GET parts 1 folder)
    string(APPEND includes "#include \"modules/${folder}/${class}Module.h\"\n")
    string(APPEND moduleList " \\\n    X(${class}Module, ${folder})")
  endforeach()
  list(SORT stages COMPARE NATURAL)
  set(stageList "")
  foreach(stage ${stages})
    string(REPLACE ":" ";" parts ${stage})
    list(GET parts 1 class)
    list(GET parts 2 folder)
    string(APPEND includes "#include \"modules/${folder}/${class}Stage.h\"\n")
    string(APPEND stageList " \\\n    X(${class}Stage, ${folder})")
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(CONFIGURE OUTPUT ${root}/modules/Modules.h CONTENT
"#pragma once
// The effect's modules, written by CMake from the list in
// sources/modules/CMakeLists.txt.

${includes}
/// X(Module, member) for every module in creation order; member names the
/// module's block in the render settings.
#define TESSALINE_MODULES(X)${moduleList}

/// X(Stage, member) for every module that draws on the frame, in render order.
#define TESSALINE_STAGES(X)${stageList}
")
  target_include_directories(${target} INTERFACE ${root})
  target_link_libraries(${target} INTERFACE ${libraries})
endfunction()

# tessaline_write_module_tests(TARGET): after the modules are added, makes
# TARGET an interface library for the tests and benchmarks of every module,
# which each module keeps in its folder's tests/:
#   Expected.h   the parameters hosts receive from it, expected::<member>Params(HostKind)
#   Defaults.h   a module with a stage: its block at the defaults, switched on,
#                texture_defaults::<member>()
#   *Test.cpp    its own tests, built into the test binary test_module_stages
#   looks.txt    its looks, whose kept renders <name>.exr lie beside it
# Two headers include them and list the modules: "modules/ModuleExpectations.h"
# with TESSALINE_MODULE_EXPECTATIONS(X), X(member) in creation order, and
# "modules/StageDefaults.h" with TESSALINE_STAGE_DEFAULTS(X), X(Stage, member)
# in render order. The global properties TESSALINE_MODULE_TEST_SOURCES and
# TESSALINE_MODULE_LOOK_FOLDERS hold their test sources and look folders.
function(tessaline_write_module_tests target)
  get_property(modules GLOBAL PROPERTY TESSALINE_MODULES)
  get_property(stages GLOBAL PROPERTY TESSALINE_STAGES)
  set(expectedIncludes "")
  set(expectations "")
  set(sources "")
  set(looks "")
  foreach(module ${modules})
    string(REPLACE ":" ";" parts ${module})
    list(GET parts 1 folder)
    set(tests ${PROJECT_SOURCE_DIR}/sources/modules/${folder}/tests)
    if(NOT EXISTS ${tests}/Expected.h)
      message(FATAL_ERROR "module ${folder} has no tests/Expected.h")
    endif()
    string(APPEND expectedIncludes "#include \"${tests}/Expected.h\"\n")
    string(APPEND expectations " \\\n    X(${folder})")
    file(GLOB module_sources CONFIGURE_DEPENDS ${tests}/*.cpp)
    list(APPEND sources ${module_sources})
    if(EXISTS ${tests}/looks.txt)
      list(APPEND looks ${tests})
    endif()
  endforeach()
  list(SORT stages COMPARE NATURAL)
  set(defaultIncludes "")
  set(defaults "")
  foreach(stage ${stages})
    string(REPLACE ":" ";" parts ${stage})
    list(GET parts 1 class)
    list(GET parts 2 folder)
    set(tests ${PROJECT_SOURCE_DIR}/sources/modules/${folder}/tests)
    if(NOT EXISTS ${tests}/Defaults.h)
      message(FATAL_ERROR "module ${folder} has a stage but no tests/Defaults.h")
    endif()
    string(APPEND defaultIncludes "#include \"${tests}/Defaults.h\"\n")
    string(APPEND defaults " \\\n    X(${class}Stage, ${folder})")
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(CONFIGURE OUTPUT ${root}/modules/ModuleExpectations.h CONTENT
"#pragma once
// What hosts receive from each module, as each module's tests/Expected.h
// holds it; written by CMake from the list in sources/modules/CMakeLists.txt.

${expectedIncludes}
/// X(member) for every module, in creation order: expected::<member>Params.
#define TESSALINE_MODULE_EXPECTATIONS(X)${expectations}
")
  file(CONFIGURE OUTPUT ${root}/modules/StageDefaults.h CONTENT
"#pragma once
// The block of each module that draws on the frame at its defaults, switched
// on, as each module's tests/Defaults.h holds it; written by CMake from the
// list in sources/modules/CMakeLists.txt.

${defaultIncludes}
/// X(Stage, member) for every module that draws on the frame, in render
/// order: texture_defaults::<member>().
#define TESSALINE_STAGE_DEFAULTS(X)${defaults}
")
  add_library(${target} INTERFACE)
  target_include_directories(${target} INTERFACE ${root})
  target_link_libraries(${target} INTERFACE tessaline_modules)
  set_property(GLOBAL PROPERTY TESSALINE_MODULE_TEST_SOURCES ${sources})
  set_property(GLOBAL PROPERTY TESSALINE_MODULE_LOOK_FOLDERS ${looks})
endfunction()
