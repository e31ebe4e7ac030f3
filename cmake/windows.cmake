# The Windows build, included by the top-level CMakeLists.txt when cross-compiling: one
# self-contained kuzmerka.exe, its Wine tests and its packages.
enable_language(RC)

# The same warnings and hardening as the Linux build, where MinGW has them; the C++ run-time is
# linked in, so that no DLL has to sit beside the exe.
add_library(kuzmerka_flags INTERFACE)
target_compile_options(kuzmerka_flags INTERFACE
    -Wall -Wextra -Werror -fstack-protector-strong)
target_compile_definitions(kuzmerka_flags INTERFACE
    UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00 WINVER=0x0A00)
# MinGW's stack protector lives in libssp, which the driver links only when told at link time.
# No link time in the header: the same sources give the same bytes.
target_link_options(kuzmerka_flags INTERFACE
    -static -fstack-protector-strong -Wl,--dynamicbase,--nxcompat,--high-entropy-va
    -Wl,--no-insert-timestamp)
include(cmake/reproducible.cmake)

add_subdirectory(game)
add_subdirectory(design)
add_subdirectory(win32)

if(BUILD_TESTING)
    enable_testing()
    # The Wine prefix the fixture wine_prefix makes once per test run; Wine tests copy it.
    set(KUZMERKA_WINE_TEMPLATE ${CMAKE_BINARY_DIR}/wine-template)
    add_subdirectory(tests/wine)
endif()

# The installer and the portable zip, and the benchmark's empty window.
add_subdirectory(packaging/windows)
add_subdirectory(bench/win32)
