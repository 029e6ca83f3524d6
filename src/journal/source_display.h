// What the journal shows of an entry that another subsystem booked. The
// journal does not know the tables of those subsystems: each of them
// registers a provider that reads its records for the source entries and
// decides the entry's text, display reference and receipts. A new source adds
// a provider, not a query in the journal.
//
// The loader asks every provider once per load, in registration order, and
// then applies their rows to each entry in that same order: a later
// provider sees the text an earlier one gave, and its display reference,
// when it gives one, replaces the earlier one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/journal_records.h"
#include "shared/failure.h"
#include "shared/sqlite.h"

namespace vt::journal {

// One entry's display while the providers decide.
struct SourceDisplay {
  const LocalJournalEntry& entry;  // as stored (description, reference, reversal link)
  std::string text;                // starts as the stored description
  std::optional<std::string> display_reference;
  bool reference_editable = true;
  std::int64_t source_receipts = 0;  // ready receipts of the source's own records
};

// What one provider read.
class SourceDisplayRows {
 public:
  virtual ~SourceDisplayRows() = default;
  // `source_entry` is the entry itself or, for a counter-entry, the entry it reverses.
  virtual void apply(const std::string& source_entry, SourceDisplay& display) const = 0;
};

// Which source entries a load covers.
struct SourceDisplayScope {
  const std::string& tenant_id;
  // One source entry (bound as ?2 beside the tenant as ?1), or all of the tenant's.
  const std::optional<std::string>& source_entry;
  // The entries that will be shown: a provider may skip reading what none of them needs.
  std::span<const LocalJournalEntry> entries;
  // The source entry was written just now, in the transaction that has
  // committed it: no record of any subsystem refers to it yet (those that do
  // are written after it, by foreign keys the store enforces). A provider
  // whose rows all come from such references has none to read.
  bool unreferenced = false;
};

// A provider that cannot read its records fails the whole load with its
// failure as it arose (a store failure keeps kind Store).
using SourceDisplayReader = Outcome<std::unique_ptr<SourceDisplayRows>> (*)(sql::Connection& db,
                                                                            const SourceDisplayScope& scope);

struct SourceDisplayProvider {
  std::string_view name;
  SourceDisplayReader read = nullptr;
};

// Adds a provider after those registered before; a name registered before
// is kept as it was. Registration happens at start-up, before any command.
void register_source_display(const SourceDisplayProvider& provider);

const std::vector<SourceDisplayProvider>& source_display_providers();

}  // namespace vt::journal
