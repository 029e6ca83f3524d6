// The sealed WBS credentials: saved after a live login against the stand-in
// service, unlocked only for the same tenant, company id and user account;
// the payload reader; the checks on load and on store; a failed save that
// leaves the earlier connection byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "fixtures/wbs_fake_service.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_sync_store.h"

namespace vt {
namespace {

using testing::WbsFakeReply;
using testing::WbsFakeService;

WbsCredentials credentials_of(const testing::WbsFakeAccount& a) {
  return *build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
}

std::string fields(const WbsCredentials& c) {
  return std::string(c.company_id.view()) + "|" + std::string(c.app_key.view()) + "|" +
         std::string(c.app_secret.view()) + "|" + std::string(c.username.view()) + "|" +
         std::string(c.password.view());
}

class WbsCredentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    store_ = testing::open_fresh_store(home_);
    ASSERT_TRUE(store_.db.is_open());
    account_.company_id = " Firma ä 7 ";
    account_.app_secret = "geheim \"\\ \x01";
    account_.password = "Pass wort";
    fake_.set_account(account_);
  }

  std::expected<void, WbsSyncErrorCode> save(const testing::WbsFakeAccount& a, const std::string& tenant = "t1") {
    auto client = build_wbs_client(WbsEndpoint{fake_.origin(), WbsFakeService::ca_file()});
    EXPECT_TRUE(client);
    return save_wbs_credentials(store_.db, tenant, "user-1", *client, credentials_of(a));
  }

  std::expected<WbsCredentials, WbsSyncErrorCode> unlock(const std::string& tenant = "t1") {
    auto secret = load_wbs_connection_secret(store_.db, tenant);
    EXPECT_TRUE(secret && *secret);
    if (!secret || !*secret) return std::unexpected(WbsSyncErrorCode::ConnectionMissing);
    return unlock_wbs_credentials(**secret, tenant, (*secret)->wbs_company_id);
  }

  // Every column of the tenant's two rows, blobs in hexadecimal.
  std::string rows(const std::string& tenant = "t1") {
    return sql::query_text(store_.db,
                           "SELECT c.wbs_company_id || '/' || hex(c.encrypted_credentials) || '/' || hex(c.nonce) || '/' "
                           "|| c.crypto_version || '/' || c.key_version || '/' || c.verified_at || '/' || "
                           "ifnull(c.last_synced_at, '-') || '/' || ifnull(c.last_error_code, '-') || '/' || "
                           "ifnull(c.last_error_message, '-') || '/' || ifnull(c.sync_locked_at, '-') || '/' || "
                           "ifnull(c.sync_lock_token, '-') || '/' || c.updated_at || '/' || hex(k.wrapped_master_key) "
                           "|| '/' || k.wrapping_provider || '/' || k.created_at "
                           "FROM local_wbs_connections c JOIN local_wbs_connection_keys k USING (tenant_id) "
                           "WHERE tenant_id = ?1",
                           tenant)
        .value_or("<none>");
  }

  std::int64_t count(const std::string& sql) { return sql::query_int64(store_.db, sql).value_or(-1); }

  testing::TempHome home_;
  LocalStore store_;
  WbsFakeService fake_;
  testing::WbsFakeAccount account_;
};

TEST_F(WbsCredentialsTest, SavedCredentialsUnlockAsEntered) {
  ASSERT_TRUE(save(account_));
  auto unlocked = unlock();
  ASSERT_TRUE(unlocked);
  EXPECT_EQ(fields(*unlocked), fields(credentials_of(account_)));

  auto secret = *load_wbs_connection_secret(store_.db, "t1");
  EXPECT_EQ(secret->wbs_company_id, account_.company_id);
  EXPECT_EQ(secret->nonce.size(), 24u);
  EXPECT_EQ(secret->wrapping_provider, "dpapi_current_user");
  EXPECT_EQ(secret->encrypted_credentials.size(), write_wbs_credential_payload(credentials_of(account_)).size() + 16);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events WHERE event_type = 'wbs_connection_replaced' "
                  "AND metadata_json = '{\"configured\":true}' AND actor_id = 'user-1'"),
            1);
}

TEST_F(WbsCredentialsTest, ACopyUnderAnotherTenantCompanyOrUserDoesNotUnlock) {
  ASSERT_TRUE(save(account_));
  ASSERT_TRUE(store_.db.exec(
      "INSERT INTO local_wbs_connections SELECT 't2', wbs_company_id, encrypted_credentials, nonce, crypto_version, "
      "key_version, verified_at, last_synced_at, last_error_code, last_error_message, sync_locked_at, updated_at, "
      "sync_lock_token FROM local_wbs_connections WHERE tenant_id = 't1';"
      "INSERT INTO local_wbs_connection_keys SELECT 't2', key_version, wrapped_master_key, wrapping_provider, "
      "created_at FROM local_wbs_connection_keys WHERE tenant_id = 't1';"));
  EXPECT_EQ(unlock("t2").error(), WbsSyncErrorCode::CredentialsUnavailable);

  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_connections SET wbs_company_id = ' Firma ä 8 ' WHERE tenant_id = 't2'"));
  EXPECT_EQ(unlock("t2").error(), WbsSyncErrorCode::CredentialsUnavailable);

  home_.switch_user("jemand-anders");
  EXPECT_EQ(unlock("t1").error(), WbsSyncErrorCode::CredentialsUnavailable);
  home_.switch_user("home");
  EXPECT_TRUE(unlock("t1"));
}

TEST_F(WbsCredentialsTest, ThePayloadReader) {
  struct Case {
    const char* text;
    bool readable;
  };
  const Case cases[] = {
      {R"({"company_id":"c","app_key":"k","app_secret":"s","username":"u","password":"p"})", true},
      {R"({"password":"p","username":"u","app_secret":"s","app_key":"k","company_id":"c"})", true},
      {R"( {"company_id":"c","app_key":"k","app_secret":"s","username":"u","password":"p","note":{"x":[1]}} )", true},
      {R"(["c","k","s","u","p"])", true},
      {R"({"company_id":"c","app_key":"k","app_secret":"s","username":"u"})", false},
      {R"({"company_id":"c","app_key":"k","app_secret":"s","username":"u","username":"v","password":"p"})", false},
      {R"({"company_id":"c","app_key":"k","app_secret":"s","username":"u","password":1})", false},
      {R"({"company_id":"c","app_key":"k","app_secret":"s","username":"u","password":"p"} x)", false},
      {R"(["c","k","s","u"])", false},
      {R"(["c","k","s","u","p","q"])", false},
      {R"("c")", false},
  };
  for (const auto& c : cases) EXPECT_EQ(read_wbs_credential_payload(c.text).has_value(), c.readable) << c.text;

  auto blank = read_wbs_credential_payload(R"(["c","k"," \t","u","p"])");
  ASSERT_TRUE(blank);
  EXPECT_FALSE(build_wbs_credentials(std::move(*blank)));
  EXPECT_FALSE(build_wbs_credentials("c", "k", "s", "u", ""));
  EXPECT_FALSE(build_wbs_credentials("c", "\xC2\xA0", "s", "u", "p"));
  EXPECT_EQ(write_wbs_credential_payload(credentials_of(account_)).view(),
            R"({"company_id":" Firma ä 7 ","app_key":"app-key-7","app_secret":"geheim \"\\ \u0001",)"
            R"("username":"anna.muster","password":"Pass wort"})");
}

TEST_F(WbsCredentialsTest, ARowThatFailsItsCheckIsRefusedOnLoad) {
  ASSERT_TRUE(save(account_));
  const char* changes[] = {
      "UPDATE local_wbs_connections SET crypto_version = 2",
      "UPDATE local_wbs_connections SET key_version = 2; UPDATE local_wbs_connection_keys SET key_version = 2",
      "UPDATE local_wbs_connections SET nonce = substr(nonce, 1, 23)",
      "UPDATE local_wbs_connection_keys SET wrapping_provider = 'dpapi_local_machine'",
      "UPDATE local_wbs_connections SET wbs_company_id = '  '",
      "UPDATE local_wbs_connections SET encrypted_credentials = X''",
      "UPDATE local_wbs_connection_keys SET wrapped_master_key = X''",
      "UPDATE local_wbs_connections SET nonce = 'text'",
  };
  for (const char* change : changes) {
    ASSERT_TRUE(store_.db.exec("SAVEPOINT s"));
    ASSERT_TRUE(store_.db.exec(change)) << change;
    auto loaded = load_wbs_connection_secret(store_.db, "t1");
    ASSERT_FALSE(loaded) << change;
    EXPECT_EQ(loaded.error().text, "WBS-Verbindung ist nicht sicher konfiguriert.") << change;
    ASSERT_TRUE(store_.db.exec("ROLLBACK TO s; RELEASE s"));
  }
  // A connection without its key row is no connection.
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_connection_keys SET key_version = 2"));
  auto missing = load_wbs_connection_secret(store_.db, "t1");
  ASSERT_TRUE(missing);
  EXPECT_FALSE(*missing);
}

TEST_F(WbsCredentialsTest, StoringChecksItsInput) {
  WbsConnectionSecret good;
  good.wbs_company_id = "c";
  good.encrypted_credentials = Bytes(20, 1);
  good.nonce = Bytes(24, 2);
  good.wrapped_master_key = Bytes(40, 3);
  struct Case {
    const char* name;
    std::string tenant;
    std::string actor;
    void (*change)(WbsConnectionSecret&);
  };
  const Case cases[] = {
      {"blank tenant", " ", "u", [](WbsConnectionSecret&) {}},
      {"blank actor", "t1", "", [](WbsConnectionSecret&) {}},
      {"blank company", "t1", "u", [](WbsConnectionSecret& s) { s.wbs_company_id = "\t"; }},
      {"no key", "t1", "u", [](WbsConnectionSecret& s) { s.wrapped_master_key.clear(); }},
      {"no ciphertext", "t1", "u", [](WbsConnectionSecret& s) { s.encrypted_credentials.clear(); }},
      {"short nonce", "t1", "u", [](WbsConnectionSecret& s) { s.nonce.resize(12); }},
      {"crypto version", "t1", "u", [](WbsConnectionSecret& s) { s.crypto_version = 2; }},
      {"key version", "t1", "u", [](WbsConnectionSecret& s) { s.key_version = 0; }},
      {"provider", "t1", "u", [](WbsConnectionSecret& s) { s.wrapping_provider = "none"; }},
  };
  for (const auto& c : cases) {
    WbsConnectionSecret secret = good;
    c.change(secret);
    auto stored = store_wbs_connection(store_.db, c.tenant, c.actor, std::move(secret));
    ASSERT_FALSE(stored) << c.name;
    EXPECT_EQ(stored.error().text, "WBS-Verbindung konnte nicht sicher gespeichert werden.") << c.name;
  }
  EXPECT_EQ(count("SELECT (SELECT COUNT(*) FROM local_wbs_connections) + (SELECT COUNT(*) FROM "
                  "local_wbs_connection_keys) + (SELECT COUNT(*) FROM local_wbs_audit_events)"),
            0);
}

TEST_F(WbsCredentialsTest, ASecondSaveReplacesInPlaceAndClearsLeaseAndError) {
  ASSERT_TRUE(save(account_));
  const auto first = *load_wbs_connection_secret(store_.db, "t1");
  ASSERT_TRUE(store_.db.exec(
      "UPDATE local_wbs_connections SET last_synced_at = '1700000000', last_error_code = 'remote_read_failed', "
      "last_error_message = 'x', sync_locked_at = '1700000001', sync_lock_token = 'tok'"));
  ASSERT_TRUE(save(account_));
  const auto second = *load_wbs_connection_secret(store_.db, "t1");
  EXPECT_NE(first->nonce, second->nonce);
  EXPECT_NE(first->encrypted_credentials, second->encrypted_credentials);
  EXPECT_NE(first->wrapped_master_key, second->wrapped_master_key);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_connections"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_connection_keys WHERE key_version = 1"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events WHERE event_type = 'wbs_connection_replaced'"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_connections WHERE last_synced_at = '1700000000' AND "
                  "last_error_code IS NULL AND last_error_message IS NULL AND sync_locked_at IS NULL AND "
                  "sync_lock_token IS NULL"),
            1);
  EXPECT_TRUE(unlock());
}

TEST_F(WbsCredentialsTest, AFailedSaveLeavesTheEarlierConnectionByteForByte) {
  ASSERT_TRUE(save(account_));
  ASSERT_TRUE(store_.db.exec("UPDATE local_wbs_connections SET last_error_code = 'sync_busy', sync_locked_at = '5', "
                             "sync_lock_token = 'held'"));
  const std::string before = rows();
  const std::int64_t audits = count("SELECT COUNT(*) FROM local_wbs_audit_events");

  auto wrong = account_;
  wrong.password = "falsch";
  EXPECT_EQ(save(wrong).error(), WbsSyncErrorCode::AuthenticationFailed);
  fake_.script("/login/login", WbsFakeReply::of(503, "{}"));
  EXPECT_EQ(save(account_).error(), WbsSyncErrorCode::RemoteReadFailed);
  fake_.script("/app/auth", WbsFakeReply::of(200, "Wartung"));
  EXPECT_EQ(save(account_).error(), WbsSyncErrorCode::UnexpectedResponse);
  // No user folder for the key wrapping: nothing to seal with.
  const auto saved_config = home_.config_home();
  ::setenv("XDG_CONFIG_HOME", (home_.root() / "kein-ordner" / "datei").c_str(), 1);
  { std::ofstream(home_.root() / "kein-ordner"); }
  EXPECT_EQ(save(account_).error(), WbsSyncErrorCode::CredentialsUnavailable);
  ::setenv("XDG_CONFIG_HOME", saved_config.c_str(), 1);

  EXPECT_EQ(rows(), before);
  EXPECT_EQ(count("SELECT COUNT(*) FROM local_wbs_audit_events"), audits);
}

}  // namespace
}  // namespace vt
