# Writes the service worker of the site folder SITE from its template SW_TEMPLATE: the site's
# files, each with the SHA-256 of its bytes, which the worker checks every copy it keeps
# against, a hash of their names and contents that names its cache, and what it keeps with the
# page.
#   cmake -DSITE=... -DSW_TEMPLATE=... -DFILES="a;b;..." -P site.cmake
cmake_minimum_required(VERSION 3.25)
set(hashed "")
set(KUZMERKA_SITE_FILES "")
foreach(file IN LISTS FILES)
    file(SHA256 "${SITE}/${file}" sum)
    string(APPEND hashed "${file} ${sum}\n")
    # The folder's own URL is the page, as a host answers it.
    if(file STREQUAL "index.html")
        string(APPEND KUZMERKA_SITE_FILES "\n  ['./', '${sum}'],")
    endif()
    string(APPEND KUZMERKA_SITE_FILES "\n  ['${file}', '${sum}'],")
endforeach()
# What the worker keeps with the page at its install: what the page's head links as its
# manifest and its icon, which every browser asks for as it loads the page (the
# apple-touch-icon only iOS does).
file(READ "${SITE}/index.html" page)
string(REGEX MATCHALL "<link rel=\"(manifest|icon)\" href=\"[^\"]+\"" links "${page}")
set(KUZMERKA_WITH_PAGE "")
foreach(link IN LISTS links)
    string(REGEX REPLACE ".* href=\"([^\"]+)\"" "\\1" linked "${link}")
    if(NOT linked IN_LIST FILES)
        message(FATAL_ERROR "index.html links ${linked}, which is no file of the site")
    endif()
    string(APPEND KUZMERKA_WITH_PAGE "'${linked}', ")
endforeach()
if(NOT links)
    message(FATAL_ERROR "index.html links no manifest and no icon in its head")
endif()
string(REGEX REPLACE ", $" "" KUZMERKA_WITH_PAGE "${KUZMERKA_WITH_PAGE}")
string(SHA256 KUZMERKA_SITE_HASH "${hashed}")
string(SUBSTRING "${KUZMERKA_SITE_HASH}" 0 16 KUZMERKA_SITE_HASH)
configure_file("${SW_TEMPLATE}" "${SITE}/sw.js" @ONLY)
