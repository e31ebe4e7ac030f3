# The toolchain of the `web` preset: Emscripten's own CMake toolchain file, wherever this
# machine's Emscripten keeps it (em-config knows; Debian's is /usr/share/emscripten).
execute_process(COMMAND em-config EMSCRIPTEN_ROOT
    OUTPUT_VARIABLE kuzmerka_emscripten_root OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE kuzmerka_em_config_failed ERROR_QUIET)
if(kuzmerka_em_config_failed OR NOT kuzmerka_emscripten_root)
    set(kuzmerka_emscripten_root /usr/share/emscripten)
endif()
if(NOT EXISTS "${kuzmerka_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
    message(FATAL_ERROR "No Emscripten toolchain file under ${kuzmerka_emscripten_root}: "
        "install Debian's emscripten (scripts/setup.sh lists it)")
endif()
include("${kuzmerka_emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")
