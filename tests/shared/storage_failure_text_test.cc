// The engine's English never reaches the user: a command's failure text that
// carries one of its messages is answered with the German sentence of the
// cause; the store's own German texts stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "shared/storage_cause.h"

namespace vt {
namespace {

TEST(StorageFailureText, EveryEngineMessageACommandCanMeetBecomesGerman) {
  const std::string fallback = "Die Kreditorenaktion konnte nicht ausgeführt werden.";
  struct Case {
    std::string text;
    StorageCause noted;
    const char* expected;  // nullptr: the text stays
  } cases[] = {
      {"database is locked", StorageCause::None, kStoreLockedText},
      {"Buchung konnte nicht gespeichert werden: database is locked", StorageCause::Locked, kStoreLockedText},
      {"database table is locked", StorageCause::None, kStoreLockedText},
      {"database or disk is full", StorageCause::None, kDiskFullText},
      {"Lokale Journalbuchung: database or disk is full", StorageCause::DiskFull, kDiskFullText},
      {"attempt to write a readonly database", StorageCause::None, kReadOnlyFolderText},
      {"database disk image is malformed", StorageCause::Damaged, kStoreDamagedText},
      {"file is not a database", StorageCause::Damaged, kStoreDamagedText},
      // Damage not noted by the command may be a chosen file's: no claim
      // about the store.
      {"file is not a database", StorageCause::None, kStoreAccessFailedText},
      {"disk I/O error", StorageCause::None, kStoreAccessFailedText},
      {"unable to open database file", StorageCause::None, kStoreAccessFailedText},
      {"out of memory", StorageCause::None, kStoreAccessFailedText},
      // The noted cause names what the message leaves open.
      {"disk I/O error", StorageCause::DiskFull, kDiskFullText},
      // The accounting kinds' fallback of a failed statement.
      {fallback, StorageCause::Locked, kStoreLockedText},
      {fallback, StorageCause::None, nullptr},
      // The system's own sentences stay.
      {"Buchung ist nicht ausgeglichen: Soll und Haben müssen exakt übereinstimmen.", StorageCause::Locked, nullptr},
      {"Lokale Datenbank ist gesperrt.", StorageCause::None, nullptr},
      {"Budgetbetrag ist zu gross.", StorageCause::None, nullptr},
      // The shell's refusal of arguments echoes the caller's text.
      {"invalid args `request` for command `save_local_annual_budgets`: unknown field `database is lockedaccountId`",
       StorageCause::None, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto sentence = storage_failure_sentence(c.text, c.noted);
    if (c.expected == nullptr) {
      EXPECT_FALSE(sentence) << *sentence;
    } else {
      ASSERT_TRUE(sentence);
      EXPECT_EQ(*sentence, c.expected);
    }
  }
}

}  // namespace
}  // namespace vt
