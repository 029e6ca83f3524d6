# Build settings of the product. Values that differ between the shipped build
# and tests are CMake cache variables, handed to the code as definitions.
# Each concern keeps its own settings file in cmake/settings/.
set(VANTORINE_PRODUCTION_IDENTIFIER "ch.vantorine.desktop" CACHE STRING "Production application identifier")
set(VANTORINE_APP_IDENTIFIER "${VANTORINE_PRODUCTION_IDENTIFIER}" CACHE STRING "Application identifier of this build")

set(VANTORINE_SETTING_DEFINITIONS
  "VANTORINE_PRODUCTION_IDENTIFIER=\"${VANTORINE_PRODUCTION_IDENTIFIER}\""
  "VANTORINE_APP_IDENTIFIER=\"${VANTORINE_APP_IDENTIFIER}\"")

file(GLOB VANTORINE_SETTING_FILES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/settings/*.cmake")
foreach(f IN LISTS VANTORINE_SETTING_FILES)
  include("${f}")
endforeach()
