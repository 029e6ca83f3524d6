#include "year_end/year_end_commands.h"

#include <utility>
#include <vector>

#include "authorization/requirements.h"
#include "authorization/session.h"
#include "commands/store_command.h"
#include "shared/encode_text.h"
#include "year_end/close_preview.h"
#include "year_end/close_start.h"
#include "year_end/preflight.h"
#include "year_end/reopen.h"
#include "year_end/year_end_arguments.h"

namespace vt {
namespace {

Outcome<YearEndPreflightAnswer> get_local_year_end_preflight(Session& session, LocalYearEndFiscalYearCommand request) {
  auto preflight = get_year_end_preflight(session.db(), session.access, request.fiscal_year_id);
  if (!preflight) return std::unexpected(std::move(preflight.error()));
  return preflight_answer(std::move(*preflight));
}

Outcome<std::vector<YearEndPreflightCase>> get_local_year_end_preflight_cases(Session& session,
                                                                            LocalYearEndFiscalYearCommand request) {
  return list_year_end_preflight_cases(session.db(), session.access, request.fiscal_year_id);
}

// The texts the answer writes before the snapshot are well-formed UTF-8.
bool preview_head_is_utf8(const YearEndClosePreview& preview) {
  std::string text;
  return decode::TextEncoder<std::string>::write(text, preview.fiscal_year_id) &&
         decode::TextEncoder<YearEndAccountOption>::write(text, preview.closing_account) &&
         decode::TextEncoder<std::vector<YearEndClosingLine>>::write(text, preview.closing_lines);
}

// The preview is written in one pass and given up as it is written (its
// snapshot and the snapshot's text never lie side by side whole): the
// snapshot first, its ledgers before its other members (as the snapshot's
// own answer is written). Of two texts that cannot be written, the
// snapshot's is the one refused.
Outcome<Json> get_local_year_end_close_preview(Session& session, LocalYearEndClosePreviewCommand request) {
  auto preview =
      build_year_end_close_preview(session.db(), session.access, request.fiscal_year_id, request.closing_account_id);
  if (!preview) return std::unexpected(std::move(preview.error()));
  if (!preview_head_is_utf8(*preview)) {
    if (auto snapshot = reporting::write_reporting_snapshot_json(preview->report_snapshot); !snapshot)
      return std::unexpected(std::move(snapshot.error()));
  }
  return given_up_result_json_ahead(std::move(*preview), &YearEndClosePreview::report_snapshot,
                                    [](detail::AnswerPieces& out, LocalReportingSnapshot& snapshot) {
                                      return detail::write_record_pieces_ahead(out, snapshot,
                                                                               &LocalReportingSnapshot::ledgers);
                                    });
}

Outcome<YearEndCloseRunSummary> start_local_year_end_close(Session& session, StartLocalYearEndCloseCommand request) {
  auto run = start_year_end_close(session.db(), session.access, request.fiscal_year_id, request.closing_account_id);
  if (!run) return std::unexpected(std::move(run.error()));
  // The start's run waits for its archive, whose version it has just written.
  return close_run_summary(*run, "pending");
}

Outcome<YearEndReopenEligibility> get_local_year_end_reopen_eligibility(Session& session,
                                                                        LocalYearEndFiscalYearCommand request) {
  return check_year_end_reopen_eligibility(session.db(), session.access, request.fiscal_year_id);
}

Outcome<std::vector<YearEndSuccessorBooking>> get_local_year_end_reopen_cases(Session& session,
                                                                              LocalYearEndFiscalYearCommand request) {
  return list_year_end_successor_bookings(session.db(), session.access, request.fiscal_year_id);
}

Outcome<YearEndReopenResult> reopen_local_year_end(Session& session, ReopenLocalYearEndCommand request) {
  return reopen_year_end(session.db(), session.access, request.fiscal_year_id, request.reason);
}

}  // namespace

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
  registry.add("get_local_year_end_reopen_cases",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kYearEnd, get_local_year_end_reopen_cases));
  registry.add("reopen_local_year_end",
               store_command<ReopenLocalYearEndCommand>(requirement::kYearEnd, reopen_local_year_end));
}

}  // namespace vt
