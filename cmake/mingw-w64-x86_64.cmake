# Cross-compiles for 64-bit Windows with Debian's MinGW-w64: the posix thread model, or the
# win32 one where only that is installed. windres compiles the resource scripts.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KUZMERKA_MINGW_TRIPLE x86_64-w64-mingw32)

find_program(CMAKE_CXX_COMPILER NAMES
    ${KUZMERKA_MINGW_TRIPLE}-g++-posix ${KUZMERKA_MINGW_TRIPLE}-g++-win32 ${KUZMERKA_MINGW_TRIPLE}-g++
    REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${KUZMERKA_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${KUZMERKA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
