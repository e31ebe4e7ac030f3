# The site's text files precompressed, for a host that serves a copy beside the file (nginx's
# brotli_static and gzip_static, Caddy's `precompressed br gzip`): F.br (brotli, quality 11)
# and F.gz (gzip -9) beside each F. Pictures are compressed already and get none. The copies
# hold no name or time, so a rebuild writes the same bytes.
#
# Included, it defines kuzmerka_precompress(); run as a script, it writes the copies:
#   cmake -DSITE=... -DBROTLI=... -DGZIP=... -DFILES="a;b;..." -P compress.cmake

# The types a host compresses: HTML, scripts, styles, JSON, the manifest, SVG and WebAssembly
# (application/wasm is in nginx's usual gzip_types, and it shrinks to about a third).
set(kuzmerka_compressed_files "\\.(html|js|mjs|css|json|webmanifest|svg|wasm)$")

if(NOT CMAKE_SCRIPT_MODE_FILE)
    find_program(KUZMERKA_BROTLI brotli)
    find_program(KUZMERKA_GZIP gzip)
    if(NOT KUZMERKA_BROTLI OR NOT KUZMERKA_GZIP)
        message(FATAL_ERROR "The web site needs the brotli and gzip commands (Debian's brotli "
                            "and gzip, scripts/setup.sh's web_packages)")
    endif()

    # kuzmerka_precompress(<var> SITE <folder> AFTER <file> FILES <name>...)
    # Writes the copies of those of the named files of the folder that are text, once the
    # file AFTER is written (the last of the site's), and sets <var> to the copies' names,
    # relative to the folder, each file's .br then its .gz, in the order of FILES.
    function(kuzmerka_precompress var)
        cmake_parse_arguments(PARSE_ARGV 1 arg "" "SITE;AFTER" "FILES")
        set(text ${arg_FILES})
        list(FILTER text INCLUDE REGEX "${kuzmerka_compressed_files}")
        set(copies)
        foreach(file IN LISTS text)
            list(APPEND copies ${file}.br ${file}.gz)
        endforeach()
        list(TRANSFORM copies PREPEND ${arg_SITE}/ OUTPUT_VARIABLE outputs)
        add_custom_command(OUTPUT ${outputs}
            COMMAND ${CMAKE_COMMAND} -DSITE=${arg_SITE} -DBROTLI=${KUZMERKA_BROTLI}
                -DGZIP=${KUZMERKA_GZIP} "-DFILES=${text}" -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            DEPENDS ${arg_AFTER} ${CMAKE_CURRENT_FUNCTION_LIST_FILE}
            COMMENT "Compressing the site's text files (.br and .gz copies)"
            VERBATIM)
        set(${var} ${copies} PARENT_SCOPE)
    endfunction()
    return()
endif()

# gzip takes options from the environment's GZIP too: none here, whatever the builder's is.
unset(ENV{GZIP})

# Writes SITE/file.suffix from SITE/file, which the command given after it writes to its
# standard output; aside and renamed, so that a failed run leaves no partial copy.
function(write_copy file suffix)
    set(source "${SITE}/${file}")
    set(partial "${source}.${suffix}.partial")
    execute_process(COMMAND ${ARGN} "${source}" OUTPUT_FILE "${partial}"
                    RESULT_VARIABLE failed ERROR_VARIABLE said)
    if(failed)
        file(REMOVE "${partial}")
        message(FATAL_ERROR
                "Compressing ${file} into ${file}.${suffix} failed (${failed}): ${said}")
    endif()
    file(RENAME "${partial}" "${source}.${suffix}")
endfunction()

foreach(file IN LISTS FILES)
    write_copy(${file} br ${BROTLI} --quality=11 --stdout --)
    write_copy(${file} gz ${GZIP} -9 -n -c --)
endforeach()
