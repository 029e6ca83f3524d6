# The WBS billing service: the one HTTPS origin the WBS commands talk to
# (scheme https, host, optional port, nothing else).
#
# A shipped build defaults to the maker's own host, so that credentials never
# go to a guessed address; development and test builds to the loopback port of
# the stand-in service (tools/wbs_fake_service).
set(_vantorine_release_types Release RelWithDebInfo MinSizeRel)
if(CMAKE_BUILD_TYPE IN_LIST _vantorine_release_types)
  set(_vantorine_default_wbs_origin "https://wbs.vantorine.ch")
  set(_vantorine_wbs_overrides_default OFF)
else()
  set(_vantorine_default_wbs_origin "https://127.0.0.1:47616")
  set(_vantorine_wbs_overrides_default ON)
endif()
set(VANTORINE_WBS_ORIGIN "${_vantorine_default_wbs_origin}" CACHE STRING
  "Origin of the WBS HTTPS API (https://host or https://host:port, nothing else)")
if(NOT VANTORINE_WBS_ORIGIN MATCHES "^https://[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[1-9][0-9]?[0-9]?[0-9]?[0-9]?)?$")
  message(FATAL_ERROR "VANTORINE_WBS_ORIGIN must be https://host or https://host:port without path, query or user: '${VANTORINE_WBS_ORIGIN}'")
endif()
if(VANTORINE_WBS_ORIGIN MATCHES ":([0-9]+)$" AND CMAKE_MATCH_1 GREATER 65535)
  message(FATAL_ERROR "VANTORINE_WBS_ORIGIN names a port above 65535: '${VANTORINE_WBS_ORIGIN}'")
endif()

# Test builds may point the process elsewhere through its environment
# (VANTORINE_WBS_ORIGIN, and VANTORINE_WBS_CA_FILE: a PEM bundle that replaces
# the system's certificate store), like the crash points: never in a shipped
# build.
option(VANTORINE_WBS_TEST_OVERRIDES "Let the environment name the WBS origin and its CA bundle"
  ${_vantorine_wbs_overrides_default})
if(VANTORINE_WBS_TEST_OVERRIDES)
  set(_vantorine_wbs_overrides 1)
else()
  set(_vantorine_wbs_overrides 0)
endif()

# Into one generated header read by src/wbs alone, so that changing the
# origin recompiles one file, not the whole core.
file(CONFIGURE OUTPUT "${CMAKE_BINARY_DIR}/generated/wbs_settings.h"
  CONTENT "#pragma once\n#define VANTORINE_WBS_ORIGIN \"${VANTORINE_WBS_ORIGIN}\"\n#define VANTORINE_WBS_TEST_OVERRIDES ${_vantorine_wbs_overrides}\n")
