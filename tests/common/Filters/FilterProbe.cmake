# tessaline_filter_probe: the CPU back end's results of the filter table, which
# the emulated CUDA device's test holds its own to (built by the emulated
# build's CPU sub-build, tests or not).
set(filter_probe_dir ${PROJECT_SOURCE_DIR}/tests/common/Filters)
add_executable(tessaline_filter_probe ${filter_probe_dir}/FilterProbe.cpp ${filter_probe_dir}/FilterTable.cpp)
target_link_libraries(tessaline_filter_probe PRIVATE tessaline_gpu_filters)
set_target_properties(tessaline_filter_probe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
tessaline_kernel_sources(${filter_probe_dir}/FilterTable.cpp)
