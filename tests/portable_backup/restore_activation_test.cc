#include "portable_backup/restore_activation.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fixtures/store_fixture.h"
#include "fixtures/restore_layout.h"
#include "fixtures/temp_home.h"

namespace vt::backup {
namespace {

namespace fs = std::filesystem;

constexpr const char* kR1 =
    "Die vorherige lokale Buchhaltung wurde nach einer unvollständigen Wiederherstellung wieder aktiviert.";
constexpr const char* kR2 =
    "Das Wiederherstellungs-Staging ist ungültig; die vorherige lokale Buchhaltung wurde wiederhergestellt.";
constexpr const char* kR3 =
    "Die vorherige lokale Buchhaltung wurde nach einem unvollständigen Wiederherstellungsstart wieder aktiviert.";

std::string text_of(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary HOME exists before the layout is made inside it.
struct WithHome {
  testing::TempHome home;
};

class RestoreActivation : public ::testing::Test, protected WithHome, public testing::RestoreLayout {
 protected:
  RestoreActivation() : RestoreLayout(testing::test_data_dir(home)) {}
};

TEST_F(RestoreActivation, NoMarkerTouchesNothing) {
  make_live_store();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::NoRestorePending);
  fs::create_symlink(parent / "nothing-here", marker_path);
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::NoRestorePending);
  EXPECT_TRUE(fs::is_symlink(marker_path));
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
}

TEST_F(RestoreActivation, InvalidMarkerEndsEveryStartAlikeAndChangesNothing) {
  make_live_store();
  make_staged_store();
  std::string bytes = pending_restore_marker_json(marker);
  bytes.replace(bytes.find("\"formatVersion\":1"), 17, "\"formatVersion\":2");
  std::ofstream(marker_path, std::ios::binary) << bytes;
  for (int start = 0; start < 2; ++start) {
    auto r = activate_pending_portable_restore(data);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().text, kRestoreMarkerInvalidText);
  }
  EXPECT_EQ(text_of(marker_path), bytes);
  EXPECT_EQ(store_entries_in(staging), "vantorine.db;vantorine.db.key.dpapi;phase6-attachments;");
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
  EXPECT_FALSE(fs::exists(recovery));
}

TEST_F(RestoreActivation, SwapPutsOnlyTheRestoredTenantInPlace) {
  make_live_store();
  make_staged_store();
  fs::create_directories(staging / "phase6-attachments" / "blobs");
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::Activated);
  EXPECT_FALSE(fs::exists(marker_path));
  EXPECT_FALSE(fs::exists(note_path));
  EXPECT_EQ(tenants_in(data), "tenant-new;");
  EXPECT_EQ(tenants_in(recovery), "tenant-old;tenant-other;");
  EXPECT_EQ(store_entries_in(recovery), "vantorine.db;vantorine.db.key.dpapi;phase6-attachments;");
  EXPECT_EQ(receipt_in(recovery), "tenant-old;tenant-other;");
  EXPECT_EQ(receipt_in(data), "tenant-new;");
  EXPECT_EQ(store_entries_in(staging), "");
  EXPECT_TRUE(fs::is_directory(data / "phase6-attachments" / "blobs"));
  // The next start finds nothing pending.
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::NoRestorePending);
}

TEST_F(RestoreActivation, SwapIntoADataDirectoryThatDoesNotExistYet) {
  make_staged_store();
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::Activated);
  EXPECT_EQ(tenants_in(data), "tenant-new;");
  EXPECT_TRUE(fs::is_directory(recovery));
  EXPECT_EQ(store_entries_in(recovery), "");
}

TEST_F(RestoreActivation, EmptyLeftoverRecoveryFolderIsDeletedAndTheSwapRuns) {
  make_live_store();
  make_staged_store();
  fs::create_directory(recovery);
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::Activated);
  EXPECT_EQ(tenants_in(data), "tenant-new;");
  EXPECT_EQ(tenants_in(recovery), "tenant-old;tenant-other;");
}

TEST_F(RestoreActivation, LinkInTheDataDirectoryStopsTheMoveAndRollsBack) {
  make_live_store();
  make_staged_store();
  fs::create_directories(parent / "elsewhere");
  fs::rename(data / "phase6-attachments", parent / "elsewhere" / "phase6-attachments");
  fs::create_directory_symlink(parent / "elsewhere" / "phase6-attachments", data / "phase6-attachments");
  write_marker();
  auto r = activate_pending_portable_restore(data);
  ASSERT_TRUE(r) << r.error().text;
  EXPECT_EQ(*r, PortableRestoreOutcome::PreviousStoreReactivated);
  EXPECT_EQ(note_message(), kR3);
  EXPECT_FALSE(fs::exists(marker_path));
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
  EXPECT_EQ(store_entries_in(recovery), "");
  EXPECT_TRUE(fs::is_symlink(data / "phase6-attachments"));
}

TEST_F(RestoreActivation, StagingWithoutKeyFileAndNoRecoveryIsRejected) {
  make_live_store();
  make_staged_store();
  fs::remove(staging / "vantorine.db.key.dpapi");
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::StagingRejected);
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(fs::exists(marker_path));
  EXPECT_EQ(note_message(), kStagingInvalidText);
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
}

TEST_F(RestoreActivation, StagingOfTwoTenantsIsRejected) {
  make_live_store();
  make_store(staging, {"tenant-new", "tenant-other"}, false);
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::StagingRejected);
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
}

TEST_F(RestoreActivation, NeitherFolderIsRejected) {
  make_live_store();
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::StagingRejected);
  EXPECT_EQ(note_message(), "Das Wiederherstellungs-Staging wurde vor der Aktivierung nicht gefunden.");
  EXPECT_FALSE(fs::exists(marker_path));
}

TEST_F(RestoreActivation, DecisionTableWithARecoveryFolder) {
  struct Case {
    const char* name;
    bool staging_usable;    // a staged store in the staging folder (else: only a stray file there)
    bool staging_present;
    bool recovery_usable;   // a started store in the recovery folder (else: only its database file)
    bool data_usable;
    PortableRestoreOutcome outcome;
    const char* note;       // nullptr: none
    const char* data_tenants;
  };
  const Case cases[] = {
      {"staging missing, data usable", false, false, true, true, PortableRestoreOutcome::Activated, nullptr,
       "tenant-new;"},
      {"staging missing, data unusable", false, false, true, false,
       PortableRestoreOutcome::PreviousStoreReactivated, kR1, "tenant-old;"},
      {"both usable, data usable", true, true, true, true, PortableRestoreOutcome::Activated, nullptr,
       "tenant-new;"},
      {"both usable, data unusable", true, true, true, false, PortableRestoreOutcome::PreviousStoreReactivated,
       kR1, "tenant-old;"},
      {"staging unusable beside recovery", false, true, true, true,
       PortableRestoreOutcome::PreviousStoreReactivated, kR2, "tenant-old;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::error_code ec;
    for (const auto* p : {&data, &staging, &recovery, &marker_path, &note_path}) fs::remove_all(*p, ec);
    make_store(recovery, {"tenant-old"}, true);
    if (c.data_usable) {
      make_store(data, {"tenant-new"}, true);
    } else {
      fs::create_directories(data);
      std::ofstream(data / "vantorine.db") << "not a database";
    }
    if (c.staging_usable) {
      make_store(staging, {"tenant-new"}, false);
    } else if (c.staging_present) {
      fs::create_directories(staging);
      std::ofstream(staging / "vantorine.db") << "x";
    }
    write_marker();
    auto r = activate_pending_portable_restore(data);
    ASSERT_TRUE(r) << r.error().text;
    EXPECT_EQ(*r, c.outcome);
    EXPECT_FALSE(fs::exists(marker_path));
    if (c.note) {
      EXPECT_EQ(note_message(), c.note);
    } else {
      EXPECT_FALSE(fs::exists(note_path));
    }
    EXPECT_EQ(tenants_in(data), c.data_tenants);
  }
}

TEST_F(RestoreActivation, NonEmptyUnusableRecoveryBesideUsableStagingRollsBack) {
  // A crash while the previous entries were moved out: the database file is
  // in the recovery folder, its key still in the data directory.
  make_live_store({"tenant-old"});
  make_staged_store();
  fs::create_directory(recovery);
  fs::rename(data / "vantorine.db", recovery / "vantorine.db");
  write_marker();
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::PreviousStoreReactivated);
  EXPECT_EQ(note_message(), kR1);
  EXPECT_EQ(tenants_in(data), "tenant-old;");
}

TEST_F(RestoreActivation, FinishedSwapWhoseMarkerStayedIsNeverRolledBack) {
  make_live_store({"tenant-old"});
  make_staged_store();
  write_marker();
  ASSERT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::Activated);
  // The marker could not be removed; the restored store is used and started since.
  write_marker();
  {
    auto used = open_encrypted_store(data);
    ASSERT_TRUE(used);
    ASSERT_TRUE(sql::execute(used->db, "INSERT INTO local_upgrade_markers (marker, completed_at) "
                                       "VALUES ('legacy_workspace_normalized', '1')"));
  }
  EXPECT_EQ(*activate_pending_portable_restore(data), PortableRestoreOutcome::Activated);
  EXPECT_FALSE(fs::exists(marker_path));
  EXPECT_EQ(tenants_in(data), "tenant-new;");
  EXPECT_EQ(tenants_in(recovery), "tenant-old;");
}

TEST_F(RestoreActivation, RecoveryOrStagingThatIsALinkEndsTheStart) {
  make_live_store();
  make_staged_store();
  fs::create_directories(parent / "elsewhere");
  fs::create_directory_symlink(parent / "elsewhere", recovery);
  write_marker();
  auto r = activate_pending_portable_restore(data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Der Wiederherstellungsordner ist ungültig.");
  EXPECT_TRUE(fs::exists(marker_path));
  EXPECT_EQ(tenants_in(data), "tenant-old;tenant-other;");
}

TEST_F(RestoreActivation, RollbackThatCannotCompleteEndsTheStartAndKeepsTheMarker) {
  // Staging unusable, recovery folder holding no usable store: nothing to put back.
  make_live_store();
  fs::create_directories(staging);
  std::ofstream(staging / "vantorine.db") << "x";
  fs::create_directories(recovery);
  std::ofstream(recovery / "vantorine.db") << "damaged";
  write_marker();
  auto r = activate_pending_portable_restore(data);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().text, "Die vorherige lokale Buchhaltung konnte nicht wiederhergestellt werden.");
  EXPECT_TRUE(fs::exists(marker_path));
}

TEST(MoveLocalStoreFiles, NeverReplacesAnEntryAtTheTarget) {
  testing::TempDir dir;
  const auto from = dir.path() / "from";
  const auto to = dir.path() / "to";
  fs::create_directories(from / "phase6-attachments");
  std::ofstream(from / "vantorine.db") << "db";
  fs::create_directories(to / "phase6-attachments");  // an empty folder rename(2) would replace
  auto moved = move_local_store_files(from, to);
  ASSERT_FALSE(moved);
  EXPECT_EQ(moved.error().text, "Die Wiederherstellung enthält einen unklaren Datenzustand.");
  EXPECT_TRUE(fs::exists(to / "vantorine.db")) << "moved before the failure, left for the rollback";
  EXPECT_TRUE(fs::is_directory(from / "phase6-attachments"));
}

TEST(CheckRestoreStateDirectory, EmptyFullMissingAndLink) {
  testing::TempDir dir;
  const auto folder = dir.path() / "f";
  EXPECT_EQ(check_restore_state_directory(folder).error().text,
            "Der Wiederherstellungszustand konnte nicht geprüft werden.");
  fs::create_directory(folder);
  EXPECT_TRUE(*check_restore_state_directory(folder));
  std::ofstream(folder / "x") << "x";
  EXPECT_FALSE(*check_restore_state_directory(folder));
  fs::create_directory_symlink(folder, dir.path() / "link");
  EXPECT_EQ(check_restore_state_directory(dir.path() / "link").error().text,
            "Der Wiederherstellungszustand enthält einen ungültigen Pfad.");
}

}  // namespace
}  // namespace vt::backup
