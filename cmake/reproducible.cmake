# The same source gives the same binaries wherever it is built: no folder of the build machine
# is compiled in (__FILE__, debug information). The source folder becomes ".", the build
# folder, where it lies outside it, "build"; the later map wins where both match.
target_compile_options(kuzmerka_flags INTERFACE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_in_source)
if(NOT binary_in_source)
    target_compile_options(kuzmerka_flags INTERFACE "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()
