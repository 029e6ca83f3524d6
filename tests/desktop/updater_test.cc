#include <gtest/gtest.h>

#include <sodium.h>

#include <map>
#include <string>
#include <vector>

#include "config/application_context.h"
#include "platform/updater.h"
#include "shared/bytes.h"

namespace vt::platform {
namespace {

std::string b64(std::string_view bytes) {
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);
  return out;
}

// A minisign key pair made for the test; signatures as the release tool writes them.
struct Signer {
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  std::string key_id = std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8);

  Signer() {
    EXPECT_GE(sodium_init(), 0);
    crypto_sign_keypair(pk, sk);
  }
  ~Signer() { sodium_memzero(sk, sizeof sk); }

  std::string public_key() const {
    std::string line = "Ed" + key_id + std::string(reinterpret_cast<const char*>(pk), sizeof pk);
    return b64("untrusted comment: minisign public key 0807060504030201\n" + b64(line) + "\n");
  }

  std::string sign(std::string_view data, bool prehashed = true, std::string trusted = "timestamp:1767225600",
                   std::string_view signed_id = {}) const {
    unsigned char signature[crypto_sign_BYTES];
    if (prehashed) {
      unsigned char digest[crypto_generichash_BYTES_MAX];
      crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                         nullptr, 0);
      crypto_sign_detached(signature, nullptr, digest, sizeof digest, sk);
    } else {
      crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(data.data()), data.size(), sk);
    }
    std::string sig(reinterpret_cast<const char*>(signature), sizeof signature);
    std::string global_input = sig + trusted;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr, reinterpret_cast<const unsigned char*>(global_input.data()),
                         global_input.size(), sk);
    std::string id = signed_id.empty() ? key_id : std::string(signed_id);
    std::string line = std::string(prehashed ? "ED" : "Ed") + id + sig;
    return b64("untrusted comment: signature from minisign secret key\n" + b64(line) + "\ntrusted comment: " +
               trusted + "\n" + b64(std::string(reinterpret_cast<const char*>(global), sizeof global)) + "\n");
  }
};

ByteView bytes_of(const std::string& s) { return as_bytes(s); }

TEST(MinisignSignature, AcceptsOnlyTheSignedBytesUnderTheConfiguredKey) {
  Signer signer;
  Signer other;
  const std::string package = "vantorine-1.3.0.deb contents";
  EXPECT_TRUE(verify_minisign_signature(bytes_of(package), signer.sign(package), signer.public_key()));
  EXPECT_TRUE(verify_minisign_signature(bytes_of(package), signer.sign(package, false), signer.public_key()));

  const std::string tampered = package + "!";
  EXPECT_EQ(verify_minisign_signature(bytes_of(tampered), signer.sign(package), signer.public_key()).error(),
            "Die Signatur des Updates ist ungültig.");
  // Same key id, other key: the signature does not verify.
  EXPECT_FALSE(verify_minisign_signature(bytes_of(package), other.sign(package), signer.public_key()));
  // Another key id is refused before any check.
  EXPECT_EQ(verify_minisign_signature(bytes_of(package), signer.sign(package, true, "t", "ABCDEFGH"),
                                      signer.public_key())
                .error(),
            "Das Update ist mit einem anderen Schlüssel signiert.");
  EXPECT_FALSE(verify_minisign_signature(bytes_of(package), "bm90IGEgc2lnbmF0dXJl", signer.public_key()));
  EXPECT_FALSE(verify_minisign_signature(bytes_of(package), "***", signer.public_key()));
  EXPECT_FALSE(verify_minisign_signature(bytes_of(package), signer.sign(package), "bm9rZXk="));
}

TEST(MinisignSignature, TrustedCommentIsBoundByTheGlobalSignature) {
  Signer signer;
  const std::string package = "payload";
  // Replace the trusted comment of a valid signature file.
  std::string file;
  {
    std::string encoded = signer.sign(package, true, "timestamp:1");
    std::string decoded(encoded.size(), '\0');
    size_t len = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(decoded.data()), decoded.size(), encoded.data(),
                                encoded.size(), nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    decoded.resize(len);
    auto at = decoded.find("timestamp:1");
    decoded.replace(at, 11, "timestamp:2");
    file = b64(decoded);
  }
  EXPECT_FALSE(verify_minisign_signature(bytes_of(package), file, signer.public_key()));
}

TEST(ReleaseDescription, NewerVersionsOnlyAndOnlyOverHttps) {
  const auto current = config::SemanticVersion::parse("1.2.1").value();
  auto describe = [](std::string version, std::string url = "https://updates.example.ch/vantorine_1.3.0.deb") {
    return R"({"version":")" + version + R"(","notes":"Neu","pub_date":"2026-05-01T00:00:00Z","platforms":{"linux-x86_64":{"signature":"c2ln","url":")" +
           url + R"("}}})";
  };
  auto newer = parse_release_description(describe("1.3.0"), current, "linux-x86_64");
  ASSERT_TRUE(newer && *newer);
  EXPECT_EQ((*newer)->version, "1.3.0");
  EXPECT_EQ((*newer)->notes, "Neu");
  EXPECT_EQ((*newer)->published_at, "2026-05-01T00:00:00Z");
  EXPECT_EQ((*newer)->signature, "c2ln");
  EXPECT_TRUE(parse_release_description(describe("v1.2.2"), current, "linux-x86_64").value().has_value());

  for (std::string same_or_older : {"1.2.1", "1.2.1+rebuild", "1.2.0", "1.2.1-rc.1", "0.9.9"}) {
    auto none = parse_release_description(describe(same_or_older), current, "linux-x86_64");
    ASSERT_TRUE(none) << same_or_older;
    EXPECT_FALSE(none->has_value()) << same_or_older;
  }
  EXPECT_FALSE(parse_release_description(describe("1.3.0", "http://updates.example.ch/x.deb"), current, "linux-x86_64"));
  EXPECT_FALSE(parse_release_description(describe("1.3.0"), current, "windows-x86_64"));
  EXPECT_FALSE(parse_release_description(describe("neu"), current, "linux-x86_64"));
  EXPECT_FALSE(parse_release_description(R"({"version":"1.3.0","version":"1.4.0"})", current, "linux-x86_64"));
  EXPECT_FALSE(parse_release_description("not json", current, "linux-x86_64"));
}

struct FakeServer {
  std::map<std::string, HttpResponse> answers;
  std::vector<std::string> asked;

  HttpFetch fetch() {
    return [this](const std::string& url, const FetchProgress& progress) -> std::expected<HttpResponse, std::string> {
      asked.push_back(url);
      auto found = answers.find(url);
      if (found == answers.end()) return std::unexpected(std::string("unreachable"));
      if (progress.on_start) progress.on_start(found->second.body.size());
      for (std::size_t at = 0; at < found->second.body.size(); at += 4) {
        if (progress.on_chunk) progress.on_chunk(std::min<std::size_t>(4, found->second.body.size() - at));
      }
      return found->second;
    };
  }
};

HttpResponse answer(long status, std::string body) { return HttpResponse{status, Bytes(body.begin(), body.end())}; }

TEST(Updater, ChecksTheOneEndpointAndVerifiesBeforeHandingOut) {
  Signer signer;
  const std::string endpoint = "https://updates.example.ch/updates/stable/latest.json";
  const std::string package_url = "https://updates.example.ch/vantorine_1.3.0.deb";
  const std::string package = "the package bytes";
  FakeServer server;
  server.answers[endpoint] = answer(200, R"({"version":"1.3.0","platforms":{"linux-x86_64":{"signature":")" +
                                              signer.sign(package) + R"(","url":")" + package_url + R"("}}})");
  server.answers[package_url] = answer(200, package);
  config::UpdaterSettings settings{{endpoint}, signer.public_key(), "passive"};
  Updater updater(settings, config::SemanticVersion::parse("1.2.1").value(), server.fetch());

  EXPECT_EQ(updater.download_verified({}).error(), kNoUpdateCheckedText);
  auto found = updater.check();
  ASSERT_TRUE(found && *found);
  EXPECT_EQ(server.asked, std::vector<std::string>{endpoint});

  std::optional<std::uint64_t> announced;
  std::size_t received = 0;
  FetchProgress progress{[&](std::optional<std::uint64_t> n) { announced = n; }, [&](std::size_t n) { received += n; }};
  auto downloaded = updater.download_verified(progress);
  ASSERT_TRUE(downloaded) << downloaded.error();
  EXPECT_EQ(std::string(as_chars(*downloaded)), package);
  EXPECT_EQ(announced, package.size());
  EXPECT_EQ(received, package.size());

  // A package that does not match its signature is refused.
  server.answers[package_url] = answer(200, package + " with a change");
  EXPECT_EQ(updater.download_verified({}).error(), "Die Signatur des Updates ist ungültig.");
  server.answers[package_url] = answer(404, "");
  EXPECT_FALSE(updater.download_verified({}));
}

TEST(Updater, NoContentAndFailedStatuses) {
  const std::string endpoint = "https://updates.example.ch/updates/stable/latest.json";
  FakeServer server;
  config::UpdaterSettings settings{{endpoint}, "", "passive"};
  Updater updater(settings, config::SemanticVersion::parse("1.2.1").value(), server.fetch());
  server.answers[endpoint] = answer(204, "");
  auto none = updater.check();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  for (long status : {199L, 301L, 404L, 500L}) {
    server.answers[endpoint] = answer(status, "{}");
    auto failed = updater.check();
    ASSERT_FALSE(failed) << status;
    EXPECT_EQ(failed.error(), "Die Update-Prüfung ist fehlgeschlagen (HTTP " + std::to_string(status) + ").");
  }
  server.answers.clear();
  EXPECT_EQ(updater.check().error(), "unreachable");
}

TEST(Updater, RealFetchRefusesPlainHttp) {
  auto fetched = https_fetch("http://127.0.0.1:9/updates/stable/latest.json", {});
  EXPECT_FALSE(fetched);
}

}  // namespace
}  // namespace vt::platform
