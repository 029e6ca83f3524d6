# The web interface built into the program: the Vite build of ui/ (into this
# build folder, so that build folders never share output), then a generator
# that Brotli-compresses every file into a table compiled into vantorine_core.

find_program(VANTORINE_NPM npm)
if(NOT VANTORINE_NPM)
  message(FATAL_ERROR "npm not found: install the Debian packages 'nodejs' and 'npm' (scripts/setup does this).")
endif()
if(NOT EXISTS "${CMAKE_SOURCE_DIR}/node_modules/vite")
  message(FATAL_ERROR "The web interface's npm packages are missing: run scripts/setup (npm ci).")
endif()

set(VANTORINE_UI_DIST "${CMAKE_BINARY_DIR}/ui-dist")
set(VANTORINE_UI_STAMP "${CMAKE_BINARY_DIR}/ui-dist.stamp")
set(VANTORINE_ASSET_TABLE_SOURCE "${CMAKE_BINARY_DIR}/generated/config/embedded_assets.cc")

file(GLOB_RECURSE VANTORINE_UI_SOURCES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/ui/src/*")
list(FILTER VANTORINE_UI_SOURCES EXCLUDE REGEX "\\.test\\.(ts|tsx)$")
set(VANTORINE_UI_INPUTS ${VANTORINE_UI_SOURCES}
  "${CMAKE_SOURCE_DIR}/ui/index.html" "${CMAKE_SOURCE_DIR}/ui/vite.config.ts" "${CMAKE_SOURCE_DIR}/ui/tsconfig.json"
  "${CMAKE_SOURCE_DIR}/package.json" "${CMAKE_SOURCE_DIR}/package-lock.json")

add_custom_command(
  OUTPUT "${VANTORINE_UI_STAMP}"
  COMMAND "${VANTORINE_NPM}" run --silent ui:build -- --outDir "${VANTORINE_UI_DIST}" --emptyOutDir --logLevel warn
  COMMAND "${CMAKE_COMMAND}" -E touch "${VANTORINE_UI_STAMP}"
  WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
  DEPENDS ${VANTORINE_UI_INPUTS}
  COMMENT "Building the web interface"
  VERBATIM)

add_executable(vantorine_asset_table_generator "${CMAKE_SOURCE_DIR}/cmake/tools/asset_table_generator.cc")
target_link_libraries(vantorine_asset_table_generator PRIVATE PkgConfig::BROTLIENC PkgConfig::SODIUM)
target_compile_options(vantorine_asset_table_generator PRIVATE ${VANTORINE_WARNINGS})

add_custom_command(
  OUTPUT "${VANTORINE_ASSET_TABLE_SOURCE}"
  COMMAND vantorine_asset_table_generator "${VANTORINE_UI_DIST}" "${VANTORINE_ASSET_TABLE_SOURCE}"
  DEPENDS vantorine_asset_table_generator "${VANTORINE_UI_STAMP}"
  COMMENT "Compressing the web interface into the asset table"
  VERBATIM)

target_sources(vantorine_core PRIVATE "${VANTORINE_ASSET_TABLE_SOURCE}")

# Connections the window's pages may open besides their own scheme: the login
# service (token exchange of the browser sign-in) and any configured extras.
set(_vantorine_connect "${VANTORINE_CSP_EXTRA_CONNECT_SOURCES}")
if(DEFINED VANTORINE_LOGIN_SERVER_ORIGIN AND NOT "${VANTORINE_LOGIN_SERVER_ORIGIN}" STREQUAL "")
  string(STRIP "${VANTORINE_LOGIN_SERVER_ORIGIN} ${_vantorine_connect}" _vantorine_connect)
endif()
target_compile_definitions(vantorine_core PRIVATE "VANTORINE_CSP_CONNECT_SOURCES=\"${_vantorine_connect}\"")
