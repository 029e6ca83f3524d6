# Desktop login: the login service's origin and the public key that verifies
# signed desktop authorizations (32 bytes, unpadded base64url). The private
# half of the production key never enters this tree.
set(VANTORINE_DESKTOP_PUBLIC_KEY "" CACHE STRING
  "Ed25519 public key of desktop authorizations (unpadded base64url of 32 bytes)")

# Development and test builds talk to the development login service
# (tools/dev_login_service) on the loopback address and, without a configured
# key, embed the public half of the test key pair in tests/fixtures/login_keys.
# A Release build embeds only what it was given: without a key it refuses to start.
set(_vantorine_release_types Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST _vantorine_release_types)
  set(_vantorine_default_login_origin "https://login.vantorine.ch")
else()
  set(_vantorine_default_login_origin "http://127.0.0.1:47615")
endif()
set(VANTORINE_LOGIN_ORIGIN "${_vantorine_default_login_origin}" CACHE STRING
  "Origin of the login service (scheme, host and port, no path); issuer of desktop authorizations")
set(VANTORINE_DEV_LOGIN_PORT 47615 CACHE STRING "Port of the development login service")

set(_vantorine_public_key "${VANTORINE_DESKTOP_PUBLIC_KEY}")
if(_vantorine_public_key STREQUAL "" AND NOT CMAKE_BUILD_TYPE IN_LIST _vantorine_release_types)
  file(READ "${CMAKE_SOURCE_DIR}/tests/fixtures/login_keys/test_ed25519_public.txt" _vantorine_public_key)
  string(STRIP "${_vantorine_public_key}" _vantorine_public_key)
  message(STATUS "Desktop authorizations: test key of tests/fixtures/login_keys (development build)")
endif()

# Build identifier of the build line: the project version, plus the short
# commit when the source tree is a git work tree.
set(VANTORINE_BUILD_ID "${PROJECT_VERSION}")
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(COMMAND "${GIT_EXECUTABLE}" rev-parse --short HEAD
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}" OUTPUT_VARIABLE _vantorine_git_hash
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE _vantorine_git_result)
  if(_vantorine_git_result EQUAL 0 AND NOT _vantorine_git_hash STREQUAL "")
    set(VANTORINE_BUILD_ID "${PROJECT_VERSION}+${_vantorine_git_hash}")
  endif()
endif()

# The window's content-security policy lets the web interface reach the login
# service for the token exchange.
set(VANTORINE_LOGIN_SERVER_ORIGIN "${VANTORINE_LOGIN_ORIGIN}")

list(APPEND VANTORINE_SETTING_DEFINITIONS
  "VANTORINE_LOGIN_ORIGIN=\"${VANTORINE_LOGIN_ORIGIN}\""
  "VANTORINE_DESKTOP_PUBLIC_KEY=\"${_vantorine_public_key}\"")

# The build identifier changes with every commit: it goes into one generated
# header (rewritten only when it changes) instead of the library's
# definitions, so a new commit recompiles one file, not the whole core.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/desktop_build_id.h"
  CONTENT "#pragma once\n#define VANTORINE_BUILD_ID \"${VANTORINE_BUILD_ID}\"\n")
