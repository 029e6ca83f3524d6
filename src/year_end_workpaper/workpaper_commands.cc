#include "year_end_workpaper/workpaper_commands.h"

#include "authorization/requirements.h"
#include "authorization/session.h"
#include "commands/store_command.h"
#include "shared/failure.h"
#include "year_end/year_end_arguments.h"
#include "year_end_workpaper/workpaper_actions.h"
#include "year_end_workpaper/workpaper_save.h"
#include "year_end_workpaper/workpaper_view.h"

namespace vt {
namespace {

constexpr const char* kUnknownActionText = "Unbekannte Aktion für die Abschluss-Arbeitsliste.";

// The view written once, in the compact form, and handed to the shell as it stands.
Outcome<Json> answer(Outcome<YearEndWorkpaperView> view) {
  if (!view) return std::unexpected(std::move(view.error()));
  auto text = write_workpaper_view(*view);
  if (!text) return std::unexpected(std::move(text.error()));
  return pre_written_json(std::move(*text));
}

Outcome<Json> get_local_year_end_workpaper(Session& session, LocalYearEndFiscalYearCommand request) {
  return answer(load_year_end_workpaper_view(session.db(), session.access, request.fiscal_year_id));
}

Outcome<Json> save_local_year_end_workpaper(Session& session, SaveYearEndWorkpaperCommand request) {
  return answer(save_year_end_workpaper(session.db(), session.access, request.fiscal_year_id,
                                        request.expected_revision, std::move(request.input)));
}

Outcome<Json> apply_local_year_end_workpaper_action(Session& session, YearEndWorkpaperActionCommand request) {
  auto& db = session.db();
  const auto& access = session.access;
  if (request.action == "draft")
    return answer(draft_workpaper_item_entry(db, access, request.fiscal_year_id, request.expected_revision,
                                             request.item_id));
  if (request.action == "note")
    return answer(add_workpaper_note(db, access, request.fiscal_year_id, request.expected_revision, request.item_id,
                                     request.note.value_or("")));
  if (request.action == "discard")
    return answer(discard_workpaper_item_draft(db, access, request.fiscal_year_id, request.expected_revision,
                                               request.item_id));
  return std::unexpected(Failure::refused(kUnknownActionText));
}

}  // namespace

void register_year_end_workpaper_commands(CommandRegistry& registry) {
  registry.add("get_local_year_end_workpaper",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kYearEnd, get_local_year_end_workpaper));
  registry.add("save_local_year_end_workpaper",
               store_command<SaveYearEndWorkpaperCommand>(requirement::kYearEnd, save_local_year_end_workpaper));
  registry.add("apply_local_year_end_workpaper_action",
               store_command<YearEndWorkpaperActionCommand>(requirement::kYearEnd,
                                                            apply_local_year_end_workpaper_action));
}

}  // namespace vt
