// What the payment, creditor and backup commands answer when the store
// cannot be written: the sentence of the cause a user can act on (a full
// disk, a read-only store, a store locked by another process), never the
// engine's own text. The full disk is a small tmpfs in a mount namespace of
// the test's own (one test per process under CTest).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "database/store.h"
#include "fixtures/command_harness.h"
#include "fixtures/payment_book.h"
#include "shared/storage_cause.h"

namespace vt {
namespace {

namespace fs = std::filesystem;
using testing::CommandHarness;
using testing::PaymentBook;

constexpr const char* kPay =
    R"({"request":{"openItemId":"oi-d1","paymentDate":"2025-05-10","amountMinor":1000,"paymentAccountId":"a1020","reference":null}})";
constexpr const char* kContact = R"({"request":{"request":{"displayName":"Neu AG","roles":["supplier"]}}})";

std::string sentence(const char* text) { return std::string("err \"") + text + "\""; }

void exec(CommandHarness& app, const std::string& sql) {
  auto store = app.state().store.lock();
  ASSERT_TRUE(store);
  ASSERT_TRUE((*store)->db.exec(sql)) << sql;
}

// Answers the backup's save dialog with one path.
class SaveTo final : public AppHandle {
 public:
  explicit SaveTo(fs::path path) : path_(std::move(path)) {}
  void emit(std::string_view, const nlohmann::ordered_json&) override {}
  FileDialogResult file_dialog(const FileDialogRequest&) override { return FileDialogResult::chosen(path_); }
  bool open_url(std::string_view) override { return false; }

 private:
  fs::path path_;
};

TEST(StorageCauseSentences, AReadOnlyAndALockedStoreAreNamed) {
  PaymentBook book;
  book.invoice("d1", 100000);
  book.sign_in();
  const fs::path data = book.store().data_dir;
  CommandHarness app(std::move(book.store()));

  exec(app, "PRAGMA query_only = 1");
  EXPECT_EQ(app.run("record_local_supplier_payment", kPay), sentence(kReadOnlyFolderText));
  EXPECT_EQ(app.run("create_local_creditor_contact", kContact), sentence(kReadOnlyFolderText));
  exec(app, "PRAGMA query_only = 0");

  // Another process holds the store's write lock and does not let go.
  auto other = open_and_migrate_store(data);
  ASSERT_TRUE(other) << other.error().text;
  ASSERT_TRUE(other->db.exec("BEGIN IMMEDIATE"));
  exec(app, "PRAGMA busy_timeout = 0");
  EXPECT_EQ(app.run("record_local_supplier_payment", kPay), sentence(kStoreLockedText));
  EXPECT_EQ(app.run("create_local_creditor_contact", kContact), sentence(kStoreLockedText));
  ASSERT_TRUE(other->db.exec("ROLLBACK"));

  // Afterwards the same calls go through.
  EXPECT_TRUE(app.run("record_local_supplier_payment", kPay).starts_with("ok "));
  EXPECT_TRUE(app.run("create_local_creditor_contact", kContact).starts_with("ok "));
}

TEST(StorageCauseSentences, AFullDiskIsNamedByTheBookingAndTheBackup) {
  PaymentBook book;
  book.invoice("d1", 100000);
  book.sign_in({"read", "book", "review"});
  const fs::path data = book.store().data_dir;
  book.close();
  if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
    GTEST_SKIP() << "no mount namespace of its own here";
  // The store moves onto a small disk that is then filled up.
  const fs::path disk = book.home().root() / "disk";
  fs::create_directories(disk);
  ASSERT_EQ(::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=8m"), 0);
  const fs::path moved = disk / "store";
  fs::copy(data, moved, fs::copy_options::recursive);
  {
    auto store = open_and_migrate_store(moved);
    ASSERT_TRUE(store) << store.error().text;
    CommandHarness app(std::move(*store));
    {
      std::ofstream filler(disk / "filler", std::ios::binary);
      const std::string block(65536, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
      }
    }
    EXPECT_EQ(app.run("record_local_supplier_payment", kPay), sentence(kDiskFullText));
    EXPECT_EQ(app.run("create_local_creditor_contact", kContact), sentence(kDiskFullText));
    SaveTo dialog(disk / "Sicherung.vtbackup");
    app.set_app(&dialog);
    EXPECT_EQ(app.run("create_local_portable_backup", R"({"request":{"acknowledgeUnencrypted":true}})"),
              sentence(kDiskFullText));
    EXPECT_FALSE(fs::exists(disk / "Sicherung.vtbackup"));
    app.set_app(nullptr);
    fs::remove(disk / "filler");
    EXPECT_TRUE(app.run("record_local_supplier_payment", kPay).starts_with("ok "));
  }
  EXPECT_EQ(::umount(disk.c_str()), 0);
}

}  // namespace
}  // namespace vt
