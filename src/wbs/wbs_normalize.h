// One WBS document detail made fit for the local store: every member whose
// name could carry a secret removed (with its whole value), the content hash
// by which changed documents are recognised, the flat fields of a revision
// read from it, validated, and classified against the stored hashes.
//
// The canonical text is what the JSON library writes for the sanitised
// value: compact, object members in ascending byte order of their names (a
// parsed reply already has this order; a repeated member keeps its last
// value), strings with the short escapes and "\u00xx" for other control
// characters, UTF-8 otherwise as is, integers in decimal, other numbers in
// the shortest text that reads back. Documents of the same content always
// give the same hash, whatever the order of their members in the reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vt {

// One normalised document, each field written to its column of
// `local_wbs_document_revisions`.
struct WbsDocumentRevision {
  std::optional<std::int64_t> amount_cents;
  std::string wbs_document_id;
  std::string content_sha256;
  std::string document_number;
  std::string document_type;
  std::string customer_name;
  std::string currency;
  std::string wbs_status;
  std::string sanitized_detail_json;
  std::optional<std::string> document_date;
  std::optional<std::string> due_date;
};

enum class WbsRevisionClass { Imported, Updated, Unchanged };

// WBS id -> content hash of its current revision.
using WbsRevisionHashes = std::unordered_map<std::string, std::string>;

// A name is sensitive when its lower-cased form (every character to its
// Unicode lower case, one by one) contains "token", "secret", "password",
// "authorization", "cookie" or "credential" (so userToken, Set-Cookie, but
// not Passwort).
bool is_sensitive_wbs_name(std::string_view name);

// Drops every sensitive member at any depth, arrays included; the dropped
// values are wiped.
nlohmann::json sanitize_wbs_detail(nlohmann::json value);
// Nothing for a sensitive name (its value wiped), else the member with its
// value sanitised.
std::optional<std::pair<std::string, nlohmann::json>> redact_sensitive_wbs_entry(std::string name,
                                                                                 nlohmann::json value);
// An object at any depth (inside arrays too) has a sensitive member name.
bool contains_sensitive_wbs_key(const nlohmann::json& value);

std::string canonical_wbs_json(const nlohmann::json& value);

// The first member, in the order given, that is a string with a non-white
// character (unchanged) or a number (as the writer prints it).
std::optional<std::string> first_wbs_text(const nlohmann::json& object, std::initializer_list<const char*> names);

// Exact decimal text to cents: a string as it stands, a number as the
// writer prints it; one or more ASCII digits, optionally "." and at most two
// digits (12.5 is 1250, "12." and "12" are 1200). Nothing for anything else
// (".50", a sign, blanks, an exponent, a comma, 1.005) or an overflow.
std::optional<std::int64_t> parse_wbs_paid_amount(const nlohmann::json& value);

// The seven texts non-blank, an amount not negative, the stored text one
// JSON value without a sensitive member name.
bool validate_wbs_document_revision(const WbsDocumentRevision& revision);

// The text nlohmann writes of `detail` is one value the strict reader takes
// (within its nesting and value caps) without a sensitive member name; the
// same answer as reading that text and looking, without writing or reading
// it.
bool wbs_detail_reads_back(const nlohmann::json& detail);

struct WbsNormalizedDocument {
  WbsDocumentRevision revision;
  WbsRevisionClass kind = WbsRevisionClass::Imported;
};

// The detail (consumed) of the document listed as `wbs_document_id`; nothing
// when it is not an object after sanitising, lacks a required field or fails
// validation.
std::optional<WbsNormalizedDocument> normalize_wbs_document(nlohmann::json detail, std::string_view wbs_document_id,
                                                            const WbsRevisionHashes& current_hashes);

// "{type}={count}" for each trimmed document type, in ascending byte order,
// separated by blanks.
std::string summarize_wbs_document_types(const std::vector<WbsDocumentRevision>& documents);

}  // namespace vt
