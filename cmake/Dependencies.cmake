# Every library the product needs, found through pkg-config or CMake config
# files. A missing one stops the configure step and names the Debian package
# that provides it; scripts/setup installs them all.
find_package(PkgConfig)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config fehlt: bitte das Debian-Paket 'pkg-config' installieren (scripts/setup).")
endif()

function(vantorine_require_pkg target module debian_package)
  pkg_check_modules(${target} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${target}_FOUND)
    message(FATAL_ERROR "Library '${module}' not found: install the Debian package '${debian_package}' (scripts/setup does this).")
  endif()
endfunction()

vantorine_require_pkg(SODIUM libsodium libsodium-dev)
vantorine_require_pkg(LIBZIP libzip libzip-dev)
vantorine_require_pkg(ZLIB zlib zlib1g-dev)
vantorine_require_pkg(CURL libcurl libcurl4-openssl-dev)
vantorine_require_pkg(BROTLIDEC libbrotlidec libbrotli-dev)
vantorine_require_pkg(BROTLIENC libbrotlienc libbrotli-dev)
vantorine_require_pkg(ICU "icu-uc" libicu-dev)
vantorine_require_pkg(LIBCRYPTO libcrypto libssl-dev)

find_package(nlohmann_json 3.11 QUIET)
if(NOT nlohmann_json_FOUND)
  message(FATAL_ERROR "nlohmann-json 3.11 not found: install the Debian package 'nlohmann-json3-dev' (scripts/setup does this).")
endif()

vantorine_require_pkg(HTTPLIB cpp-httplib libcpp-httplib-dev)

find_package(Threads REQUIRED)

if(VANTORINE_BUILD_TESTS)
  find_package(GTest QUIET)
  if(NOT GTest_FOUND)
    message(FATAL_ERROR "GoogleTest not found: install the Debian packages 'libgtest-dev' and 'libgmock-dev' (scripts/setup does this).")
  endif()
endif()

if(VANTORINE_BUILD_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(FATAL_ERROR "Google Benchmark not found: install the Debian package 'libbenchmark-dev' (scripts/setup does this).")
  endif()
endif()
