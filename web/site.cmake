# Writes the service worker of the site folder SITE from its template SW_TEMPLATE: the list of
# the site's files, and a hash of their names and contents that names its cache.
#   cmake -DSITE=... -DSW_TEMPLATE=... -DFILES="a;b;..." -P site.cmake
set(hashed "")
set(KUZMERKA_SITE_FILES "'./'")
foreach(file IN LISTS FILES)
    file(SHA256 "${SITE}/${file}" sum)
    string(APPEND hashed "${file} ${sum}\n")
    string(APPEND KUZMERKA_SITE_FILES ", '${file}'")
endforeach()
string(SHA256 KUZMERKA_SITE_HASH "${hashed}")
string(SUBSTRING "${KUZMERKA_SITE_HASH}" 0 16 KUZMERKA_SITE_HASH)
configure_file("${SW_TEMPLATE}" "${SITE}/sw.js" @ONLY)
