# Writes the site's service worker (cmake -P, after the link): SITE/sw.js from the
# template TEMPLATE, with the files to keep (FILES, comma-separated, beside sw.js)
# and the cache's name: the program's VERSION and the start of a SHA-256 over those
# files, so that any change to the site gives a new cache and a new worker.
string(REPLACE "," ";" files "${FILES}")
set(sums "")
foreach(f ${files})
  file(SHA256 ${SITE}/${f} sum)
  string(APPEND sums "${f} ${sum}\n")
endforeach()
string(SHA256 all "${sums}")
string(SUBSTRING ${all} 0 12 hash)
set(DK_SITE_VERSION "${VERSION}-${hash}")
set(DK_SITE_FILES "'./'")
foreach(f ${files})
  string(APPEND DK_SITE_FILES ", '${f}'")
endforeach()
configure_file(${TEMPLATE} ${SITE}/sw.js @ONLY)
