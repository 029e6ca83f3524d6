// Values that differ between builds, handed in by CMake (cmake/Settings.cmake,
// cmake/settings/config.cmake). A build without them is misconfigured.
#pragma once

#if !defined(VANTORINE_PRODUCTION_IDENTIFIER) || !defined(VANTORINE_APP_IDENTIFIER)
#error "application identifiers are build settings (cmake/Settings.cmake)"
#endif
#if !defined(VANTORINE_UPDATE_ENDPOINT) || !defined(VANTORINE_UPDATER_PUBKEY) || \
    !defined(VANTORINE_DEVELOPMENT_BUILD) || !defined(VANTORINE_DEV_SERVER_URL)
#error "window and updater settings are build settings (cmake/settings/config.cmake)"
#endif
#ifndef VANTORINE_CSP_CONNECT_SOURCES
#define VANTORINE_CSP_CONNECT_SOURCES ""
#endif
