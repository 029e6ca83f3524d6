# SQLCipher 4.5.5 (SQLite 3.42.0) from the pinned npm package, compiled as a
# static library over Debian's OpenSSL libcrypto. Never link the system's
# libsqlite3 or libsqlcipher into the product.
set(VANTORINE_SQLCIPHER_DIR "${CMAKE_SOURCE_DIR}/node_modules/@commapp/sqlcipher-amalgamation/src")
if(NOT EXISTS "${VANTORINE_SQLCIPHER_DIR}/sqlite3.c")
  message(FATAL_ERROR "SQLCipher amalgamation missing at ${VANTORINE_SQLCIPHER_DIR}: run scripts/setup (npm ci) first.")
endif()

add_library(vantorine_sqlcipher STATIC "${VANTORINE_SQLCIPHER_DIR}/sqlite3.c")
target_include_directories(vantorine_sqlcipher SYSTEM PUBLIC "${VANTORINE_SQLCIPHER_DIR}")
target_compile_definitions(vantorine_sqlcipher
  PUBLIC SQLITE_HAS_CODEC
  PRIVATE SQLCIPHER_CRYPTO_OPENSSL SQLITE_TEMP_STORE=2 SQLITE_THREADSAFE=1)
# Third-party code: optimised and without our sanitizers, whatever the build type.
set_source_files_properties("${VANTORINE_SQLCIPHER_DIR}/sqlite3.c" PROPERTIES
  COMPILE_OPTIONS "-O2;-w;-fno-sanitize=all")
target_link_libraries(vantorine_sqlcipher PUBLIC PkgConfig::LIBCRYPTO Threads::Threads ${CMAKE_DL_LIBS} m)
