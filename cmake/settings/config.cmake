# Built-in configuration of the desktop window and its self-updater.

# Release description of the stable channel. Every installation asks this one
# address; it carries no placeholders.
set(VANTORINE_UPDATE_ENDPOINT "https://updates.vantorine.ch/updates/stable/latest.json"
  CACHE STRING "Address of the release description (HTTPS)")
# Minisign public key (Base64 of the two-line public-key file) that release
# signatures are verified against. The matching secret key is kept by whoever
# publishes releases and never enters this tree.
set(VANTORINE_UPDATER_PUBKEY
  "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNzk2NjA5MUIxQjg5RjY1MQpSV1JSOW9rYkd3bG1lZncwTjNpT0lrKy9lUlpkNUwxVUgwdnY4U3dNbnMvTC9QZU5FTmQvN3lGWQo="
  CACHE STRING "Minisign public key of release signatures (Base64, 152 characters)")

# A development build points the window at the front end's development server
# instead of the embedded assets. Never on for a shipped build.
option(VANTORINE_DEVELOPMENT_BUILD "Load the web interface from the development server" OFF)
set(VANTORINE_DEV_SERVER_URL "http://localhost:1420/" CACHE STRING "Front-end development server (development builds only)")

# Extra origins the web interface may connect to besides its own scheme
# (space-separated CSP sources). The login service's origin, when a settings
# file defines VANTORINE_LOGIN_SERVER_ORIGIN, is added by cmake/Assets.cmake.
set(VANTORINE_CSP_EXTRA_CONNECT_SOURCES "" CACHE STRING "Additional connect-src sources of the window's content-security policy")

if(VANTORINE_DEVELOPMENT_BUILD)
  set(_vantorine_dev_build 1)
else()
  set(_vantorine_dev_build 0)
endif()

list(APPEND VANTORINE_SETTING_DEFINITIONS
  "VANTORINE_UPDATE_ENDPOINT=\"${VANTORINE_UPDATE_ENDPOINT}\""
  "VANTORINE_UPDATER_PUBKEY=\"${VANTORINE_UPDATER_PUBKEY}\""
  "VANTORINE_DEVELOPMENT_BUILD=${_vantorine_dev_build}"
  "VANTORINE_DEV_SERVER_URL=\"${VANTORINE_DEV_SERVER_URL}\"")
