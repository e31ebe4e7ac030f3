# Writes the service worker of the site folder SITE from its template SW_TEMPLATE: the site's
# files, each with the SHA-256 of its bytes, which the worker checks every copy it keeps
# against, and a hash of their names and contents that names its cache.
#   cmake -DSITE=... -DSW_TEMPLATE=... -DFILES="a;b;..." -P site.cmake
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
string(SHA256 KUZMERKA_SITE_HASH "${hashed}")
string(SUBSTRING "${KUZMERKA_SITE_HASH}" 0 16 KUZMERKA_SITE_HASH)
configure_file("${SW_TEMPLATE}" "${SITE}/sw.js" @ONLY)
