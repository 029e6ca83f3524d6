// vantorine-dev-login: the development stand-in for the maker's login
// service (authorize page with PKCE, token endpoint). See README.md.
#include <httplib.h>
#include <sodium.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "authorization/base64url.h"
#include "config/login_settings.h"
#include "shared/bytes.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kClientId = "vantorine-desktop";
constexpr std::int64_t kCodeLifetimeSeconds = 60;

struct Options {
  int port = VANTORINE_DEV_LOGIN_DEFAULT_PORT;
  std::string issuer;
  std::string seed_file = VANTORINE_DEV_LOGIN_SEED_FILE;
  std::int64_t lifetime = 8 * 3600;
};

struct PendingCode {
  std::string challenge;
  std::string redirect_uri;
  Json claims;
  std::string tenant_id;
  std::int64_t expires_at = 0;
};

struct TestUser {
  const char* id;
  const char* name;
  const char* email;
};

constexpr TestUser kUsers[] = {
    {"anna.muster", "Anna Muster", "anna.muster@example.ch"},
    {"beat.beispiel", "Beat Beispiel", "beat.beispiel@example.ch"},
    {"carla.test", "Carla Test", "carla.test@example.ch"},
};

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string html_escape(const std::string& s) {
  std::string out;
  for (const char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string query_encode(const std::string& s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : s) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

// Only the desktop program's loopback listener may receive codes.
bool is_loopback_callback(const std::string& uri) {
  const std::string prefix = "http://127.0.0.1:";
  const std::string suffix = "/callback";
  if (uri.rfind(prefix, 0) != 0 || uri.size() <= prefix.size() + suffix.size()) return false;
  if (uri.compare(uri.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  const std::string port = uri.substr(prefix.size(), uri.size() - prefix.size() - suffix.size());
  if (port.empty() || port.size() > 5) return false;
  for (const char c : port) {
    if (c < '0' || c > '9') return false;
  }
  const int n = std::stoi(port);
  return n > 0 && n <= 65535;
}

std::string random_code() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  return vt::base64url_encode(vt::ByteView(bytes, sizeof bytes));
}

class DevLoginService {
 public:
  DevLoginService(Options options, std::vector<std::uint8_t> seed) : options_(std::move(options)) {
    crypto_sign_seed_keypair(public_key_, secret_key_, seed.data());
    sodium_memzero(seed.data(), seed.size());
  }
  ~DevLoginService() { sodium_memzero(secret_key_, sizeof secret_key_); }

  void install(httplib::Server& server) {
    server.Get("/api/desktop/authorize",
               [this](const httplib::Request& q, httplib::Response& r) { authorize_page(q, r); });
    server.Post("/api/desktop/authorize",
                [this](const httplib::Request& q, httplib::Response& r) { authorize_decision(q, r); });
    server.Options("/api/desktop/token", [](const httplib::Request& q, httplib::Response& r) {
      allow_cross_origin(q, r);
      r.status = 204;
    });
    server.Post("/api/desktop/token", [this](const httplib::Request& q, httplib::Response& r) { token(q, r); });
    server.Get("/", [](const httplib::Request&, httplib::Response& r) {
      r.set_content("Vantorine development login service\n", "text/plain; charset=utf-8");
    });
  }

  std::string public_key_text() const { return vt::base64url_encode(vt::ByteView(public_key_, sizeof public_key_)); }

 private:
  static void allow_cross_origin(const httplib::Request& q, httplib::Response& r) {
    // The web interface runs on the program's own scheme or the test
    // bridge's origin; it exchanges codes with fetch.
    const std::string origin = q.get_header_value("Origin");
    r.set_header("Access-Control-Allow-Origin", origin.empty() ? "*" : origin);
    r.set_header("Vary", "Origin");
    r.set_header("Access-Control-Allow-Methods", "POST, OPTIONS");
    r.set_header("Access-Control-Allow-Headers", "Content-Type, Accept");
    r.set_header("Access-Control-Max-Age", "600");
  }

  static void fail_page(httplib::Response& r, const std::string& text) {
    r.status = 400;
    r.set_content("<!DOCTYPE html><html lang=\"de-CH\"><head><meta charset=\"utf-8\"><title>Anmeldung</title></head>"
                  "<body><h1>Anmeldung nicht möglich</h1><p>" +
                      html_escape(text) + "</p></body></html>",
                  "text/html; charset=utf-8");
  }

  // Reads and checks the authorize request (query on GET, form on POST).
  static bool read_request(const httplib::Request& q, httplib::Response& r, std::map<std::string, std::string>& out) {
    for (const char* key : {"response_type", "client_id", "redirect_uri", "code_challenge", "code_challenge_method",
                            "state"}) {
      if (q.get_param_value_count(key) != 1) {
        fail_page(r, std::string("Parameter fehlt oder ist mehrfach vorhanden: ") + key);
        return false;
      }
      out[key] = q.get_param_value(key);
    }
    if (out["response_type"] != "code" || out["client_id"] != kClientId || out["code_challenge_method"] != "S256" ||
        out["code_challenge"].size() != 43 || out["state"].empty() || !is_loopback_callback(out["redirect_uri"])) {
      fail_page(r, "Die Anmeldeanfrage ist ungültig.");
      return false;
    }
    out["prompt"] = q.has_param("prompt") ? q.get_param_value("prompt") : "";
    return true;
  }

  void authorize_page(const httplib::Request& q, httplib::Response& r) {
    std::map<std::string, std::string> request;
    if (!read_request(q, r, request)) return;
    std::ostringstream page;
    page << "<!DOCTYPE html><html lang=\"de-CH\"><head><meta charset=\"utf-8\">"
         << "<title>Vantorine Anmeldung (Entwicklung)</title>"
         << "<style>body{font-family:sans-serif;max-width:36rem;margin:2rem auto;}"
         << "fieldset{margin:1rem 0;}label{display:block;margin:.4rem 0;}</style></head><body>"
         << "<h1>Vantorine Anmeldung</h1><p>Entwicklungs-Anmeldedienst: Testkonto wählen.</p>";
    if (request["prompt"] == "select_account") page << "<p id=\"other-account\">Anderes Konto verwenden</p>";
    page << "<form method=\"post\" action=\"/api/desktop/authorize\">";
    for (const auto& [key, value] : request) {
      page << "<input type=\"hidden\" name=\"" << html_escape(key) << "\" value=\"" << html_escape(value) << "\">";
    }
    page << "<fieldset><legend>Benutzer</legend>";
    bool first = true;
    for (const auto& u : kUsers) {
      page << "<label><input type=\"radio\" name=\"user\" value=\"" << u.id << "\"" << (first ? " checked" : "")
           << "> " << u.name << " (" << u.email << ")</label>";
      first = false;
    }
    page << "</fieldset><fieldset><legend>Mandant</legend>"
         << "<label>Mandanten-ID <input name=\"tenant_id\" value=\"mandant-1\" required></label>"
         << "<label>Anzeigename <input name=\"display_name\" value=\"Muster AG\" required></label>"
         << "<label>Weitere Mandanten-IDs (durch Komma getrennt) <input name=\"more_tenants\" value=\"\"></label>"
         << "</fieldset><fieldset><legend>Rolle</legend>"
         << "<label>Rolle <select name=\"role\"><option value=\"admin\">admin</option>"
         << "<option value=\"bookkeeper\" selected>bookkeeper</option><option value=\"reader\">reader</option>"
         << "</select></label></fieldset><fieldset><legend>Berechtigungen</legend>";
    for (const char* p : {"read", "book", "review", "close"}) {
      const bool on = std::string(p) == "read" || std::string(p) == "book";
      page << "<label><input type=\"checkbox\" name=\"permission\" value=\"" << p << "\"" << (on ? " checked" : "")
           << "> " << p << "</label>";
    }
    page << "</fieldset><button type=\"submit\" name=\"decision\" value=\"approve\">Anmelden</button> "
         << "<button type=\"submit\" name=\"decision\" value=\"deny\">Ablehnen</button></form></body></html>";
    r.set_header("Cache-Control", "no-store");
    r.set_content(page.str(), "text/html; charset=utf-8");
  }

  void authorize_decision(const httplib::Request& q, httplib::Response& r) {
    std::map<std::string, std::string> request;
    if (!read_request(q, r, request)) return;
    const std::string back = request["redirect_uri"] + "?";
    if (q.get_param_value("decision") != "approve") {
      r.set_redirect(back + "error=access_denied&state=" + query_encode(request["state"]), 302);
      return;
    }
    const std::string user_id = q.get_param_value("user");
    const TestUser* user = nullptr;
    for (const auto& u : kUsers) {
      if (user_id == u.id) user = &u;
    }
    const std::string tenant_id = q.get_param_value("tenant_id");
    const std::string role = q.get_param_value("role");
    if (user == nullptr || tenant_id.empty() || role.empty()) return fail_page(r, "Bitte Benutzer, Mandant und Rolle wählen.");
    std::vector<std::string> permissions;
    for (std::size_t i = 0; i < q.get_param_value_count("permission"); ++i) {
      permissions.push_back(q.get_param_value("permission", i));
    }
    Json tenants = Json::array();
    tenants.push_back({{"tenantId", tenant_id},
                       {"displayName", q.get_param_value("display_name")},
                       {"role", role},
                       {"accountingPermissions", permissions}});
    std::stringstream more(q.get_param_value("more_tenants"));
    std::string extra;
    while (std::getline(more, extra, ',')) {
      const auto b = extra.find_first_not_of(' ');
      const auto e = extra.find_last_not_of(' ');
      if (b == std::string::npos) continue;
      extra = extra.substr(b, e - b + 1);
      if (extra == tenant_id) continue;
      tenants.push_back({{"tenantId", extra}, {"displayName", "Mandant " + extra}, {"role", role},
                         {"accountingPermissions", permissions}});
    }
    Json claims = {{"sub", user->id}, {"tenants", tenants}, {"name", user->name}, {"email", user->email}};
    const std::string code = random_code();
    {
      std::lock_guard lock(mutex_);
      drop_expired();
      codes_[code] = PendingCode{request["code_challenge"], request["redirect_uri"], claims, tenant_id,
                                 now_seconds() + kCodeLifetimeSeconds};
    }
    r.set_redirect(back + "code=" + query_encode(code) + "&state=" + query_encode(request["state"]), 302);
  }

  void token_error(httplib::Response& r, int status, const std::string& message) {
    r.status = status;
    r.set_content(Json{{"error", "invalid_grant"}, {"message", message}}.dump(), "application/json");
  }

  void token(const httplib::Request& q, httplib::Response& r) {
    allow_cross_origin(q, r);
    r.set_header("Cache-Control", "no-store");
    Json body = Json::parse(q.body, nullptr, false);
    if (!body.is_object()) return token_error(r, 400, "Die Anfrage ist kein JSON-Objekt.");
    auto text = [&](const char* key) {
      const auto it = body.find(key);
      return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    if (text("grant_type") != "authorization_code" || text("client_id") != kClientId) {
      return token_error(r, 400, "Die Anfrage ist ungültig.");
    }
    PendingCode pending;
    {
      std::lock_guard lock(mutex_);
      drop_expired();
      const auto it = codes_.find(text("code"));
      if (it == codes_.end()) return token_error(r, 400, "Der Anmeldecode ist unbekannt oder abgelaufen.");
      pending = it->second;
      codes_.erase(it);  // one use, also when the checks below fail
    }
    const std::string verifier = text("code_verifier");
    const std::string challenge = vt::base64url_encode(vt::sha256(vt::as_bytes(verifier)));
    if (verifier.size() < 43 || verifier.size() > 128 || challenge.size() != pending.challenge.size() ||
        sodium_memcmp(challenge.data(), pending.challenge.data(), challenge.size()) != 0) {
      return token_error(r, 400, "Der PKCE-Nachweis stimmt nicht.");
    }
    if (text("redirect_uri") != pending.redirect_uri) return token_error(r, 400, "Die Rücksprungadresse stimmt nicht.");

    const std::int64_t now = now_seconds();
    Json payload = pending.claims;
    payload["iss"] = options_.issuer;
    payload["aud"] = kClientId;
    payload["iat"] = now;
    payload["exp"] = now + options_.lifetime;
    r.set_content(Json{{"entitlement", sign(payload)}, {"tenantId", pending.tenant_id}}.dump(), "application/json");
  }

  std::string sign(const Json& payload) const {
    const Json header = {{"alg", "EdDSA"}, {"kid", "desktop-1"}, {"typ", "JWT"}};
    const std::string input =
        vt::base64url_encode(vt::as_bytes(header.dump())) + "." + vt::base64url_encode(vt::as_bytes(payload.dump()));
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(),
                         secret_key_);
    return input + "." + vt::base64url_encode(vt::ByteView(signature, sizeof signature));
  }

  void drop_expired() {
    const auto now = now_seconds();
    for (auto it = codes_.begin(); it != codes_.end();) {
      if (it->second.expires_at <= now) it = codes_.erase(it);
      else ++it;
    }
  }

  Options options_;
  unsigned char public_key_[crypto_sign_PUBLICKEYBYTES]{};
  unsigned char secret_key_[crypto_sign_SECRETKEYBYTES]{};
  std::mutex mutex_;
  std::map<std::string, PendingCode> codes_;
};

int usage() {
  std::cerr << "usage: vantorine-dev-login [--port N] [--issuer ORIGIN] [--seed-file PATH] [--lifetime SECONDS]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (sodium_init() < 0) return 1;
  Options options;
  options.issuer = std::string(vt::configured_login_origin());
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    try {
      if (arg == "--port") options.port = std::stoi(value);
      else if (arg == "--issuer") options.issuer = value;
      else if (arg == "--seed-file") options.seed_file = value;
      else if (arg == "--lifetime") options.lifetime = std::stoll(value);
      else return usage();
    } catch (...) {
      return usage();
    }
  }
  std::ifstream in(options.seed_file);
  std::string seed_text;
  std::getline(in, seed_text);
  auto seed = vt::base64url_decode(seed_text);
  if (!seed || seed->size() != crypto_sign_SEEDBYTES) {
    std::cerr << "vantorine-dev-login: unreadable key seed " << options.seed_file << "\n";
    return 1;
  }
  DevLoginService service(options, std::move(*seed));
  httplib::Server server;
  // The library's default socket options add SO_REUSEPORT, with which a
  // second service on this port starts silently and takes part of the
  // connections (a code issued by one is then unknown to the other). Only
  // SO_REUSEADDR: a restart on the same port still binds, a second one fails.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  });
  service.install(server);
  int port = options.port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "vantorine-dev-login: cannot listen on 127.0.0.1:" << options.port << "\n";
    return 1;
  }
  std::cout << "listening on http://127.0.0.1:" << port << std::endl;
  std::cerr << "vantorine-dev-login: issuer " << options.issuer << ", public key " << service.public_key_text() << "\n";
  return server.listen_after_bind() ? 0 : 1;
}
