#include "config/asset_table.h"

#include <array>
#include <utility>

#include <brotli/decode.h>

namespace vt::config {

const AssetRecord* AssetTable::find(std::string_view path) const {
  for (const AssetRecord& record : records) {
    if (record.path == path) return &record;
  }
  return nullptr;
}

std::string_view media_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 14> kTypes{{
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".mjs", "text/javascript"},
      {".css", "text/css"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".ico", "image/x-icon"},
      {".webp", "image/webp"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".txt", "text/plain"},
  }};
  auto slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    std::string_view ext = name.substr(dot);
    for (const auto& [suffix, type] : kTypes) {
      if (suffix == ext) return type;
    }
  }
  return "application/octet-stream";
}

const AssetRecord* resolve_asset(const AssetTable& table, std::string_view request_path) {
  std::string path(request_path.empty() ? "/" : request_path);
  if (path.front() != '/') path.insert(path.begin(), '/');
  if (path.back() == '/') path += "index.html";
  if (const AssetRecord* exact = table.find(path)) return exact;
  if (const AssetRecord* html = table.find(path + ".html")) return html;
  if (const AssetRecord* index = table.find(path + "/index.html")) return index;
  return table.find(kStartPagePath);
}

std::expected<ServedAsset, std::string> serve_asset(const AssetTable& table, std::string_view request_path) {
  const AssetRecord* record = resolve_asset(table, request_path);
  if (record == nullptr) return std::unexpected(std::string("asset table has no start page"));
  Bytes body(record->size);
  std::size_t decoded = body.size();
  BrotliDecoderResult result =
      BrotliDecoderDecompress(record->brotli.size(), record->brotli.data(), &decoded, body.data());
  // The exact size is known, so anything but a complete stream of exactly
  // that length means the table is broken.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != record->size) {
    return std::unexpected("asset " + std::string(record->path) + " does not decompress");
  }
  return ServedAsset{record->path, media_type_for(record->path), std::move(body)};
}

}  // namespace vt::config
