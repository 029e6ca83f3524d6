// The web interface built into the program: one record per file of the
// front-end build, each a Brotli stream, generated at build time (see
// cmake/Assets.cmake). Nothing of the interface is read from disk at run time.
#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

#include "shared/bytes.h"

namespace vt::config {

struct AssetRecord {
  std::string_view path;  // request path, begins with "/"
  ByteView brotli;        // the file as one Brotli stream (RFC 7932)
  std::size_t size = 0;   // length of the decompressed file
};

struct AssetTable {
  std::span<const AssetRecord> records;
  // CSP source expressions of the script bundles: "'sha256-" + Base64 of the
  // SHA-256 of the decompressed bundle + "'".
  std::span<const std::string_view> script_hashes;

  // Exact, case-sensitive lookup.
  const AssetRecord* find(std::string_view path) const;
};

// The table of this build (generated source).
AssetTable embedded_asset_table();

inline constexpr std::string_view kStartPagePath = "/index.html";

// The media type of a file by its extension ("text/html", "text/javascript",
// "text/css", ...; "application/octet-stream" for an unknown one).
std::string_view media_type_for(std::string_view path);

// The record that answers a request path: a path ending in "/" stands for the
// "index.html" below it; a path not in the table is tried with ".html", then
// with "/index.html" appended, and is finally answered with the start page.
// Nothing only for a table without a start page.
const AssetRecord* resolve_asset(const AssetTable& table, std::string_view request_path);

struct ServedAsset {
  std::string_view path;        // the record that answered
  std::string_view media_type;  // of that record
  Bytes body;                   // decompressed
};

// Resolves and decompresses; the error names a broken record (a build fault).
std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path);

}  // namespace vt::config
