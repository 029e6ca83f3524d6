#include "creditors/creditor_lifecycle_commands.h"

#include <utility>

#include "commands/store_command.h"
#include "creditors/creditor_lifecycle.h"
#include "shared/storage_cause_answer.h"

namespace vt {
namespace {

// Each change tests its own permission (review, or book met by book or
// review) after this read rule.
constexpr Requirement kLifecycleChange = requirement::kAccountingRead.named("creditor lifecycle change");
// The targets are the open active year's documents.
constexpr Requirement kReversalTargets =
    requirement::kAccountingRead.open_year(kNoValidFiscalYearText).named("creditor reversal targets");

Outcome<CreditorDocument> set_local_creditor_review_status(Session& session,
                                                           SetLocalCreditorReviewStatusCommand request) {
  auto document = set_creditor_review_status(session.db(), session.access, request);
  if (!document) return std::unexpected(document.error());
  return std::move(*document);
}

Outcome<CreditorDocument> archive_local_creditor_document(Session& session,
                                                          LocalCreditorDocumentActionCommand request) {
  auto document = archive_creditor_document(session.db(), session.access, request.document_id);
  if (!document) return std::unexpected(document.error());
  return std::move(*document);
}

Outcome<std::monostate> reverse_local_creditor_document(Session& session, ReverseLocalCreditorDocumentCommand request) {
  auto done = reverse_creditor_document(session.db(), session.access, request);
  if (!done) return std::unexpected(std::move(done.error()));
  return std::monostate{};
}

Outcome<std::vector<CreditorReversalTarget>> get_local_creditor_reversal_targets(Session& session) {
  return list_creditor_reversal_targets(session.db(), session.access, session.year().fiscal_year_id);
}

Outcome<std::vector<ReversedCreditorDocument>> get_local_reversed_creditor_documents(Session& session) {
  return list_reversed_creditor_documents(session.db(), session.access, session.year().fiscal_year_id);
}

Outcome<CreditorDocumentDetail> get_local_creditor_document_detail(Session& session,
                                                                   LocalCreditorDocumentActionCommand request) {
  return get_creditor_document_detail(session.db(), session.access, request.document_id);
}

Outcome<CreditorDocumentSettlements> get_local_creditor_document_settlements(
    Session& session, LocalCreditorDocumentActionCommand request) {
  return get_creditor_document_settlements(session.db(), session.access, request.document_id);
}

}  // namespace

void register_creditor_lifecycle_commands(CommandRegistry& r) {
  using requirement::kAccountingRead;
  r.add("set_local_creditor_review_status",
        store_command<SetLocalCreditorReviewStatusCommand>(kLifecycleChange, naming_storage_cause(set_local_creditor_review_status)));
  r.add("archive_local_creditor_document",
        store_command<LocalCreditorDocumentActionCommand>(kLifecycleChange, naming_storage_cause(archive_local_creditor_document)));
  r.add("reverse_local_creditor_document",
        store_command<ReverseLocalCreditorDocumentCommand>(kLifecycleChange, naming_storage_cause(reverse_local_creditor_document)));
  r.add("get_local_creditor_reversal_targets", store_command<>(kReversalTargets, naming_storage_cause(get_local_creditor_reversal_targets)));
  r.add("get_local_reversed_creditor_documents",
        store_command<>(requirement::kReceiptsRead, naming_storage_cause(get_local_reversed_creditor_documents)));
  r.add("get_local_creditor_document_detail",
        store_command<LocalCreditorDocumentActionCommand>(kAccountingRead, naming_storage_cause(get_local_creditor_document_detail)));
  r.add("get_local_creditor_document_settlements",
        store_command<LocalCreditorDocumentActionCommand>(kAccountingRead,
                                                          naming_storage_cause(get_local_creditor_document_settlements)));
}

}  // namespace vt
