// The data arguments of the journal's commands as the web interface sends
// them (object form with camelCase keys, or array form in field order).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shared/decode.h"
#include "journal/journal_listing.h"
#include "journal/journal_records.h"

namespace vt {

struct CreateLocalJournalDraftInput {
  JournalDraftInput input;
  static constexpr auto decoding() {
    return decode::record<CreateLocalJournalDraftInput>("CreateLocalJournalDraftInput", decode::UnknownKeys::Ignore,
                                                        decode::field("input", &CreateLocalJournalDraftInput::input));
  }
};

struct UpdateLocalJournalDraftInput {
  std::string entry_id;
  JournalDraftInput input;
  static constexpr auto decoding() {
    return decode::record<UpdateLocalJournalDraftInput>("UpdateLocalJournalDraftInput", decode::UnknownKeys::Ignore,
                                                        decode::field("entryId", &UpdateLocalJournalDraftInput::entry_id),
                                                        decode::field("input", &UpdateLocalJournalDraftInput::input));
  }
};

struct LocalJournalActionInput {
  std::string entry_id;
  static constexpr auto decoding() {
    return decode::record<LocalJournalActionInput>("LocalJournalActionInput", decode::UnknownKeys::Ignore,
                                                   decode::field("entryId", &LocalJournalActionInput::entry_id));
  }
};

struct ReverseLocalJournalInput {
  std::string entry_id;
  std::string reason;
  static constexpr auto decoding() {
    return decode::record<ReverseLocalJournalInput>("ReverseLocalJournalInput", decode::UnknownKeys::Ignore,
                                                    decode::field("entryId", &ReverseLocalJournalInput::entry_id),
                                                    decode::field("reason", &ReverseLocalJournalInput::reason));
  }
};

struct NewLocalJournalAttachmentInput {
  std::string original_file_name;
  std::vector<std::uint8_t> bytes;
  static constexpr auto decoding() {
    return decode::record<NewLocalJournalAttachmentInput>(
        "NewLocalJournalAttachmentInput", decode::UnknownKeys::Reject,
        decode::field("originalFileName", &NewLocalJournalAttachmentInput::original_file_name),
        decode::field("bytes", &NewLocalJournalAttachmentInput::bytes));
  }
};

// `attachments` may be left out (no receipts), and the array form may stop
// after `input`; it has its own decoder below.
struct PostNewLocalJournalEntryInput {
  JournalDraftInput input;
  std::vector<NewLocalJournalAttachmentInput> attachments;
};

struct LocalPostedJournalMetadataInput {
  std::string description;
  std::optional<std::string> reference;
  std::optional<std::string> note;
  static constexpr auto decoding() {
    return decode::record<LocalPostedJournalMetadataInput>(
        "LocalPostedJournalMetadataInput", decode::UnknownKeys::Reject,
        decode::field("description", &LocalPostedJournalMetadataInput::description),
        decode::field("reference", &LocalPostedJournalMetadataInput::reference),
        decode::field("note", &LocalPostedJournalMetadataInput::note));
  }
};

struct UpdateLocalPostedJournalMetadataInput {
  std::string entry_id;
  LocalPostedJournalMetadataInput input;
  static constexpr auto decoding() {
    return decode::record<UpdateLocalPostedJournalMetadataInput>(
        "UpdateLocalPostedJournalMetadataInput", decode::UnknownKeys::Reject,
        decode::field("entryId", &UpdateLocalPostedJournalMetadataInput::entry_id),
        decode::field("input", &UpdateLocalPostedJournalMetadataInput::input));
  }
};

}  // namespace vt

namespace vt::decode {

template <>
struct Decoder<PostNewLocalJournalEntryInput> {
  static std::string expected() { return "struct PostNewLocalJournalEntryInput"; }
  static Result<PostNewLocalJournalEntryInput> read(const json::Value& v);
};

}  // namespace vt::decode
