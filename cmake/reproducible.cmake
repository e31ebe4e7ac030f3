# The same source gives the same binaries wherever it is built: no folder of the build machine
# is compiled in (__FILE__, debug information). The source folder becomes ".", the build
# folder, where it lies outside it, "build"; the later map wins where both match.
target_compile_options(kuzmerka_flags INTERFACE "-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.")
cmake_path(IS_PREFIX PROJECT_SOURCE_DIR "${PROJECT_BINARY_DIR}" NORMALIZE binary_in_source)
if(NOT binary_in_source)
    target_compile_options(kuzmerka_flags INTERFACE "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
endif()

# The date a package's members carry, whatever the build machine's clock says (as `touch -d`
# takes it), into kuzmerka_release_date: SOURCE_DATE_EPOCH where the build is given one
# (scripts/release.sh gives the commit's), else the date of the changelog's latest entry.
function(kuzmerka_find_release_date)
    if(DEFINED ENV{SOURCE_DATE_EPOCH})
        if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
            message(FATAL_ERROR "SOURCE_DATE_EPOCH is not a count of seconds: $ENV{SOURCE_DATE_EPOCH}")
        endif()
        set(date "@$ENV{SOURCE_DATE_EPOCH}")
    else()
        file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog.in line REGEX "^ -- ")
        string(REGEX MATCH "[0-9]+ [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9] [0-9:]+ [+-][0-9]+"
               date "${line}")
        if(NOT date)
            message(FATAL_ERROR "No release date found in packaging/changelog.in")
        endif()
    endif()
    set(kuzmerka_release_date "${date}" PARENT_SCOPE)
endfunction()
