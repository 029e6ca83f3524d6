// Build tool: turns the front-end build folder into the program's asset
// table, one Brotli stream per file, plus the CSP hash of every script.
//   asset_table_generator <dist folder> <output .cc>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <brotli/encode.h>
#include <sodium.h>

namespace fs = std::filesystem;

namespace {

struct Entry {
  std::string path;  // "/assets/index-XXXX.js"
  std::string content;
  std::string compressed;
};

bool read_file(const fs::path& file, std::string& out) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return static_cast<bool>(in) || in.eof();
}

bool compress(const std::string& in, std::string& out, bool text) {
  std::size_t size = BrotliEncoderMaxCompressedSize(in.size());
  if (size == 0) size = in.size() + 1024;
  out.resize(size);
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC,
                             in.size(), reinterpret_cast<const std::uint8_t*>(in.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return false;
  }
  out.resize(size);
  return true;
}

std::string script_hash(const std::string& content) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(content.data()), content.size());
  char b64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(b64, sizeof b64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(b64) + "'";
}

bool ends_with(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string cxx_string(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: asset_table_generator <dist folder> <output .cc>\n";
    return 2;
  }
  if (sodium_init() < 0) {
    std::cerr << "asset_table_generator: libsodium could not start\n";
    return 1;
  }
  const fs::path dist = argv[1];
  std::vector<Entry> entries;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dist, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    Entry entry;
    entry.path = "/" + fs::relative(it->path(), dist).generic_string();
    if (!read_file(it->path(), entry.content)) {
      std::cerr << "asset_table_generator: cannot read " << it->path() << "\n";
      return 1;
    }
    entries.push_back(std::move(entry));
  }
  if (ec) {
    std::cerr << "asset_table_generator: cannot list " << dist << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.path < b.path; });
  if (std::none_of(entries.begin(), entries.end(), [](const Entry& e) { return e.path == "/index.html"; })) {
    std::cerr << "asset_table_generator: " << dist << " has no index.html (did the front-end build run?)\n";
    return 1;
  }

  std::ostringstream out;
  out << "// Generated from the front-end build by asset_table_generator. Do not edit.\n"
      << "#include \"config/asset_table.h\"\n\n#include <cstdint>\n#include <string_view>\n\n"
      << "namespace vt::config {\nnamespace {\n\n";
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Entry& e = entries[i];
    bool text = ends_with(e.path, ".html") || ends_with(e.path, ".js") || ends_with(e.path, ".css") ||
                ends_with(e.path, ".json") || ends_with(e.path, ".svg");
    if (!compress(e.content, e.compressed, text)) {
      std::cerr << "asset_table_generator: Brotli failed for " << e.path << "\n";
      return 1;
    }
    if (ends_with(e.path, ".js") || ends_with(e.path, ".mjs")) hashes.push_back(script_hash(e.content));
    out << "// " << e.path << ": " << e.content.size() << " bytes, " << e.compressed.size() << " compressed\n"
        << "constexpr std::uint8_t kAsset" << i << "[] = {";
    for (std::size_t b = 0; b < e.compressed.size(); ++b) {
      if (b % 24 == 0) out << "\n ";
      out << ' ' << static_cast<unsigned>(static_cast<unsigned char>(e.compressed[b])) << ',';
    }
    out << "\n};\n\n";
  }
  out << "constexpr AssetRecord kRecords[] = {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out << "    {" << cxx_string(entries[i].path) << ", ByteView(kAsset" << i << ", sizeof kAsset" << i << "), "
        << entries[i].content.size() << "},\n";
  }
  out << "};\n\n";
  if (hashes.empty()) {
    out << "constexpr std::span<const std::string_view> kScriptHashes{};\n";
  } else {
    out << "constexpr std::string_view kScriptHashArray[] = {\n";
    for (const std::string& h : hashes) out << "    " << cxx_string(h) << ",\n";
    out << "};\nconstexpr std::span<const std::string_view> kScriptHashes{kScriptHashArray};\n";
  }
  out << "\n}  // namespace\n\nAssetTable embedded_asset_table() { return AssetTable{kRecords, kScriptHashes}; }\n\n"
      << "}  // namespace vt::config\n";

  const fs::path target = argv[2];
  fs::create_directories(target.parent_path(), ec);
  const fs::path temp = target.string() + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
      std::cerr << "asset_table_generator: cannot write " << temp << "\n";
      return 1;
    }
  }
  fs::rename(temp, target, ec);
  if (ec) {
    std::cerr << "asset_table_generator: cannot move " << temp << " into place: " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
