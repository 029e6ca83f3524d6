// The answer of a command whose storage failed: the sentence of the noted
// cause (shared/storage_cause.h) where a user can act on it, never the
// engine's own text ("database or disk is full", "database is locked").
//
// A command registers its body wrapped:
//   r.add("record_local_supplier_payment",
//         store_command<RecordLocalSupplierPaymentCommand>(kSignedIn, naming_storage_cause(record_payment)));
// The wrapper forgets causes noted before the body runs; when the body fails
// with a failure of the storage (kind Store, or a kind the domain gives for
// a failed statement), the noted cause's sentence replaces its text.
#pragma once

#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "shared/failure.h"
#include "shared/storage_cause.h"

namespace vt {

struct StorageCauseRule {
  // Damaged names the live store. Off where the command also reads a file
  // the user chose, whose damage has its own texts.
  bool damaged_is_the_store = true;
  // Refusals with their own texts (the file steps of backup and restore)
  // name the cause too; texts about the chosen file ("Sicherungsdatei ...")
  // never do.
  bool refusals_name_the_cause = false;
  // The text for a storage failure without a noted cause whose text is the
  // engine's; none keeps the failure's text.
  const char* store_failure_text = nullptr;
};

inline constexpr StorageCauseRule kDomainStorageRule{true, false,
                                                      "Die Kreditorenaktion konnte nicht ausgeführt werden."};
inline constexpr StorageCauseRule kBackupStorageRule{true, true, nullptr};
inline constexpr StorageCauseRule kRestoreStorageRule{false, true, nullptr};

// The failure as the command answers it; takes (clears) the noted cause.
Failure name_storage_cause(Failure failure, const StorageCauseRule& rule);

template <class Body>
auto naming_storage_cause(Body body, StorageCauseRule rule = kDomainStorageRule) {
  return [body, rule](auto&&... args) {
    (void)take_storage_cause();
    auto result = body(std::forward<decltype(args)>(args)...);
    using Value = typename decltype(result)::value_type;
    using Answer = std::expected<Value, Failure>;
    if (result) {
      (void)take_storage_cause();
      if constexpr (std::is_void_v<Value>) return Answer{};
      else return Answer(std::move(*result));
    }
    return Answer(std::unexpected(name_storage_cause(Failure(std::move(result.error())), rule)));
  };
}

}  // namespace vt
