# Build-time values from config/build-config.mjs, the one reader of
# config/build-defaults.env: an environment variable of the same name
# overrides a default, and an explicitly empty one stays empty.
find_program(VELKA_NODE node REQUIRED)
execute_process(
  COMMAND "${VELKA_NODE}" "${CMAKE_SOURCE_DIR}/config/build-config.mjs"
  OUTPUT_VARIABLE _velka_build_values
  RESULT_VARIABLE _velka_result)
if(NOT _velka_result EQUAL 0)
  message(FATAL_ERROR "config/build-config.mjs failed")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${CMAKE_SOURCE_DIR}/config/build-config.mjs" "${CMAKE_SOURCE_DIR}/config/build-defaults.env")
string(JSON _velka_count LENGTH "${_velka_build_values}")
math(EXPR _velka_last "${_velka_count} - 1")
foreach(_index RANGE ${_velka_last})
  string(JSON _key MEMBER "${_velka_build_values}" ${_index})
  string(JSON ${_key} GET "${_velka_build_values}" "${_key}")
  message(STATUS "${_key}=${${_key}}")
endforeach()
set(VELKA_PRODUCT_NAME "Velka Chat")
set(VELKA_VERSION "${PROJECT_VERSION}")
set(VELKA_EXECUTABLE_NAME "velka-chat")
set(VELKA_URL_SCHEME "nelochat")
# The web process extension's folder, relative to the executable's own: beside
# it in a build tree; under lib/ once installed (<prefix>/bin/velka-chat).
set(VELKA_WEB_EXTENSIONS_BUILD_DIR "web-extensions")
set(VELKA_WEB_EXTENSIONS_INSTALL_DIR "lib/velka-chat/web-extensions")
configure_file("${CMAKE_SOURCE_DIR}/src/core/build_config.h.in" "${CMAKE_BINARY_DIR}/generated/velka/build_config.h" @ONLY)
