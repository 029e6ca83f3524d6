# Test builds carry named crash points (src/shared/crash_point.h) that end the
# process where a test asks; release builds never do.
if(CMAKE_BUILD_TYPE STREQUAL "Release" OR CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR CMAKE_BUILD_TYPE STREQUAL "MinSizeRel")
  set(_vantorine_crash_points_default OFF)
else()
  set(_vantorine_crash_points_default ON)
endif()
option(VANTORINE_CRASH_POINTS "Named crash points for the crash tests" ${_vantorine_crash_points_default})
if(VANTORINE_CRASH_POINTS)
  list(APPEND VANTORINE_SETTING_DEFINITIONS "VANTORINE_CRASH_POINTS=1")
else()
  list(APPEND VANTORINE_SETTING_DEFINITIONS "VANTORINE_CRASH_POINTS=0")
endif()
