#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "commands/command.h"
#include "fixtures/store_fixture.h"
#include "fixtures/temp_home.h"
#include "commands/app_state.h"
#include "main/register_commands.h"
#include "main/state_commands.h"

namespace vt {
namespace {

std::unique_ptr<AppState> make_state(const testing::TempHome& home,
                                     std::optional<StartupMigrationSafetyNotice> notice = std::nullopt) {
  return std::make_unique<AppState>(testing::open_fresh_store(home), new_desktop_login_state(), std::move(notice));
}

Invocation call_of(std::string name, AppState* state) {
  Invocation call;
  call.command = std::move(name);
  call.payload = json::Object{};
  call.state = state;
  return call;
}

TEST(GuardedPart, AbnormalEndPoisonsWithThePartsText) {
  Guarded<int> part(1, "Teil gesperrt.");
  {
    auto locked = part.lock();
    ASSERT_TRUE(locked);
    **locked = 2;
  }
  EXPECT_FALSE(part.poisoned());
  try {
    auto locked = part.lock();
    throw std::runtime_error("body failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(part.poisoned());
  auto again = part.lock();
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Teil gesperrt.");
  // An error thrown and caught while the lock was held, before it was taken,
  // does not poison it.
  Guarded<int> other(0, "x");
  try {
    throw std::runtime_error("earlier");
  } catch (...) {
    auto locked = other.lock();
    ASSERT_TRUE(locked);
  }
  EXPECT_FALSE(other.poisoned());
}

// Test-only commands over the real state: one that fails abnormally in the
// middle of a transaction, and two that need the store or the login state.
CommandRegistry poison_registry(LocalStore** seen_store) {
  CommandRegistry r;
  r.add("test_fail_while_writing_store", state_command<>({}, [seen_store](AppState& state) -> std::expected<std::monostate, std::string> {
          auto store = state.store.lock();
          if (!store) return std::unexpected(store.error());
          *seen_store = &store->get();
          auto tx = sql::Transaction::begin((*store)->db);
          if (!tx) return std::unexpected(tx.error().message);
          (void)(*store)->db.exec("CREATE TABLE poison_probe (x INTEGER)");
          throw std::runtime_error("unexpected");
        }));
  r.add("test_read_the_local_store", state_command<>({}, [](AppState& state) -> std::expected<std::int64_t, std::string> {
          auto store = state.store.lock();
          if (!store) return std::unexpected(store.error());
          auto n = sql::query_int64((*store)->db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'poison_probe'");
          if (!n) return std::unexpected(n.error().message);
          return *n;
        }));
  r.add("test_read_the_login_state", state_command<>({}, [](AppState& state) -> std::expected<std::string, std::string> {
          auto login = state.login.lock();
          if (!login) return std::unexpected(login.error());
          return std::string("ok");
        }));
  r.add("test_fail_holding_login_state", state_command<>({}, [](AppState& state) -> std::expected<std::monostate, std::string> {
          auto login = state.login.lock();
          throw std::runtime_error("unexpected");
        }));
  r.add("test_fail_holding_chosen_backups", state_command<>({}, [](AppState& state) -> std::expected<std::monostate, std::string> {
          auto backups = state.chosen_backups.lock();
          throw std::runtime_error("unexpected");
        }));
  r.add("test_fail_holding_migration_notice", state_command<>({}, [](AppState& state) -> std::expected<std::monostate, std::string> {
          auto notice = state.migration_notice.lock();
          throw std::runtime_error("unexpected");
        }));
  return r;
}

TEST(AppStateLocks, AbnormalEndRollsBackAndPoisonsOnlyThatPart) {
  testing::TempHome home;
  auto state = make_state(home);
  LocalStore* store = nullptr;
  const auto r = poison_registry(&store);

  EXPECT_EQ(dispatch_or_reject(r, call_of("test_read_the_local_store", state.get())), CommandAnswer(Json(0)));
  auto failed = dispatch_or_reject(r, call_of("test_fail_while_writing_store", state.get()));
  EXPECT_EQ(failed, CommandAnswer(std::unexpected(Json(kCommandAbortedText))));
  ASSERT_NE(store, nullptr);
  EXPECT_FALSE(store->db.in_transaction());
  EXPECT_EQ(sql::query_int64(store->db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'poison_probe'").value(), 0);

  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(dispatch_or_reject(r, call_of("test_read_the_local_store", state.get())),
              CommandAnswer(std::unexpected(Json("Lokale Datenbank ist gesperrt."))));
  }
  EXPECT_EQ(dispatch_or_reject(r, call_of("test_read_the_login_state", state.get())), CommandAnswer(Json("ok")));
}

TEST(AppStateLocks, EachPartHasItsPoisonedText) {
  testing::TempHome home;
  auto state = make_state(home);
  LocalStore* store = nullptr;
  const auto r = poison_registry(&store);
  EXPECT_FALSE(dispatch_or_reject(r, call_of("test_fail_holding_login_state", state.get())));
  EXPECT_FALSE(dispatch_or_reject(r, call_of("test_fail_holding_chosen_backups", state.get())));
  EXPECT_FALSE(dispatch_or_reject(r, call_of("test_fail_holding_migration_notice", state.get())));
  EXPECT_EQ(state->login.lock().error(), "Desktop-Anmeldung ist gesperrt.");
  EXPECT_EQ(state->chosen_backups.lock().error(), "Die lokale Wiederherstellung ist gesperrt.");
  EXPECT_EQ(state->migration_notice.lock().error(), "Der lokale Migrationsschutz ist gesperrt.");
  EXPECT_TRUE(state->store.lock().has_value());

  // The notice command answers the poisoned text; clearing the restore
  // tokens silently does nothing.
  CommandRegistry product;
  register_state_commands(product);
  EXPECT_EQ(dispatch_or_reject(product, call_of("take_local_startup_migration_safety_notice", state.get())),
            CommandAnswer(std::unexpected(Json("Der lokale Migrationsschutz ist gesperrt."))));
  clear_chosen_portable_backups(*state);
}

TEST(MigrationNotice, HandedOutOnce) {
  testing::TempHome home;
  auto state = make_state(home, StartupMigrationSafetyNotice{2, kMigrationSafetyDirectoryLabel});
  CommandRegistry r;
  register_state_commands(r);
  auto first = dispatch_or_reject(r, call_of("take_local_startup_migration_safety_notice", state.get()));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->dump(), R"({"backupCount":2,"directoryLabel":"Vantorine-Sicherungsordner"})");
  EXPECT_EQ(dispatch_or_reject(r, call_of("take_local_startup_migration_safety_notice", state.get())),
            CommandAnswer(Json(nullptr)));
}

TEST(ChosenBackups, ExpiredEntriesAreDroppedAndClearingEmpties) {
  testing::TempHome home;
  auto state = make_state(home);
  const auto t0 = SteadyTime{} + std::chrono::hours(1000);
  {
    auto backups = state->chosen_backups.lock();
    ASSERT_TRUE(backups);
    (*backups)->emplace("a", ChosenPortableBackup{"/x/a.vtbackup", "t1", t0 + kChosenBackupLifetime});
    (*backups)->emplace("b", ChosenPortableBackup{"/x/b.vtbackup", "t1", t0 + std::chrono::seconds(10)});
    drop_expired_chosen_backups(**backups, t0 + std::chrono::seconds(10));
    EXPECT_EQ((*backups)->size(), 1u);
    EXPECT_EQ((*backups)->count("a"), 1u);
  }
  clear_chosen_portable_backups(*state);
  EXPECT_TRUE((*state->chosen_backups.lock())->empty());
}

}  // namespace
}  // namespace vt

namespace vt {
namespace {

TEST(AppStateLocks, ProductCommandsWithoutTheStoreStillAnswerAfterItIsPoisoned) {
  testing::TempHome home;
  auto state = make_state(home);
  LocalStore* store = nullptr;
  CommandRegistry r = poison_registry(&store);
  register_commands(r);
  ASSERT_FALSE(dispatch_or_reject(r, call_of("test_fail_while_writing_store", state.get())));
  ASSERT_TRUE(state->store.poisoned());

  auto trace = call_of("desktop_login_trace", nullptr);  // needs no state at all
  trace.payload = json::parse(R"({"marker": "after poisoning"})")->object()[0];
  EXPECT_EQ(dispatch_or_reject(r, trace), CommandAnswer(Json(nullptr)));
  EXPECT_EQ(dispatch_or_reject(r, call_of("take_local_startup_migration_safety_notice", state.get())),
            CommandAnswer(Json(nullptr)));
}

}  // namespace
}  // namespace vt
