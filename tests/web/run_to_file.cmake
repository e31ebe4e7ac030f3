# Runs PROGRAM under EMULATOR (Node.js for an Emscripten build) and writes what it prints to
# OUTPUT; fails when it fails.
#   cmake -DEMULATOR=... -DPROGRAM=... -DOUTPUT=... -P run_to_file.cmake
execute_process(COMMAND ${EMULATOR} ${PROGRAM}
    OUTPUT_FILE ${OUTPUT}.part RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE ${OUTPUT}.part)
    message(FATAL_ERROR "${PROGRAM} failed: ${status}")
endif()
file(RENAME ${OUTPUT}.part ${OUTPUT})
