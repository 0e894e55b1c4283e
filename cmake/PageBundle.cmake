# Writes a GResource bundle of every file under PAGE_DIST to OUTPUT; the
# bundle is only replaced when its content changed.
if(NOT EXISTS "${PAGE_DIST}/index.html")
  message(FATAL_ERROR "No built page at ${PAGE_DIST} (run the page build first: npm run build)")
endif()
file(GLOB_RECURSE files RELATIVE "${PAGE_DIST}" "${PAGE_DIST}/*")
list(SORT files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/velka/page\">\n")
foreach(f IN LISTS files)
  string(REPLACE "&" "&amp;" escaped "${f}")
  # Images are compressed already; stored plain they are served straight
  # from the executable's mapping instead of being inflated on every load.
  if(f MATCHES "\\.(png|jpe?g|webp|woff2)$")
    set(compressed "false")
  else()
    set(compressed "true")
  endif()
  string(APPEND xml "    <file compressed=\"${compressed}\">${escaped}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE "${OUTPUT}.xml" "${xml}")
execute_process(
  COMMAND glib-compile-resources --sourcedir=${PAGE_DIST} --target=${OUTPUT}.new ${OUTPUT}.xml
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "glib-compile-resources failed")
endif()
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
