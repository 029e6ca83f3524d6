#include "year_end/year_end_commands.h"

#include "authorization/requirements.h"
#include "commands/store_command.h"
#include "shared/accounting_error.h"
#include "year_end/close_preview.h"
#include "year_end/close_start.h"
#include "year_end/preflight.h"
#include "year_end/reopen.h"

namespace vt {

Outcome<Json> get_local_year_end_preflight(Session& session, LocalYearEndFiscalYearCommand request) {
  auto preflight = get_year_end_preflight(session.db(), session.access, request.fiscal_year_id);
  if (!preflight) return std::unexpected(std::move(preflight.error()));
  return Json(to_json(*preflight));
}

Outcome<Json> get_local_year_end_preflight_cases(Session& session, LocalYearEndFiscalYearCommand request) {
  auto cases = list_year_end_preflight_cases(session.db(), session.access, request.fiscal_year_id);
  if (!cases) return std::unexpected(std::move(cases.error()));
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& c : *cases) list.push_back(to_json(c));
  return Json(std::move(list));
}

namespace {

// The preview's answer, the bytes of write_year_end_close_preview held in
// pieces: the snapshot is given up as it is written, so that it and its
// text never lie side by side whole. The same refusals, in the same order
// (the snapshot's text is looked at before the head's).
Outcome<Json> preview_answer(YearEndClosePreview preview) {
  auto head = write_year_end_close_preview_head(preview);
  detail::AnswerPieces pieces;
  if (head) pieces.scratch = std::move(*head);
  if (!detail::write_answer_pieces(pieces, preview.report_snapshot)) {
    // The refused text is in what is left of the snapshot (an element is
    // only given up once written); its writer names it.
    auto refused = reporting::write_reporting_snapshot_json(preview.report_snapshot);
    if (!refused) return std::unexpected(std::move(refused.error()));
    return std::unexpected(AccountingError::InvalidDoubleEntry);
  }
  if (!head) return std::unexpected(std::move(head.error()));
  pieces.scratch.push_back('}');
  return pieces.finish();
}

}  // namespace

Outcome<Json> get_local_year_end_close_preview(Session& session, LocalYearEndClosePreviewCommand request) {
  auto preview =
      build_year_end_close_preview(session.db(), session.access, request.fiscal_year_id, request.closing_account_id);
  if (!preview) return std::unexpected(std::move(preview.error()));
  return preview_answer(std::move(*preview));
}

Outcome<Json> start_local_year_end_close(Session& session, StartLocalYearEndCloseCommand request) {
  auto run = start_year_end_close(session.db(), session.access, request.fiscal_year_id, request.closing_account_id);
  if (!run) return std::unexpected(std::move(run.error()));
  // The start's run waits for its archive, whose version it has just written.
  return Json(to_json(close_run_summary(*run, "pending")));
}

Outcome<Json> get_local_year_end_reopen_eligibility(Session& session, LocalYearEndFiscalYearCommand request) {
  auto eligibility = check_year_end_reopen_eligibility(session.db(), session.access, request.fiscal_year_id);
  if (!eligibility) return std::unexpected(std::move(eligibility.error()));
  return Json(to_json(*eligibility));
}

Outcome<Json> reopen_local_year_end(Session& session, ReopenLocalYearEndCommand request) {
  auto result = reopen_year_end(session.db(), session.access, request.fiscal_year_id, request.reason);
  if (!result) return std::unexpected(std::move(result.error()));
  return Json(to_json(*result));
}

void register_year_end_commands(CommandRegistry& registry) {
  registry.add("get_local_year_end_preflight",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kYearEnd, get_local_year_end_preflight));
  registry.add("get_local_year_end_preflight_cases",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kYearEnd, get_local_year_end_preflight_cases));
  registry.add("get_local_year_end_close_preview",
               store_command<LocalYearEndClosePreviewCommand>(requirement::kYearEnd,
                                                              get_local_year_end_close_preview));
  registry.add("start_local_year_end_close",
               store_command<StartLocalYearEndCloseCommand>(requirement::kYearEnd, start_local_year_end_close));
  registry.add("get_local_year_end_reopen_eligibility",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kYearEnd,
                                                            get_local_year_end_reopen_eligibility));
  registry.add("reopen_local_year_end",
               store_command<ReopenLocalYearEndCommand>(requirement::kYearEnd, reopen_local_year_end));
}

}  // namespace vt
