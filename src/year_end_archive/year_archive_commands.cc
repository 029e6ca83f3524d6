#include "year_end_archive/year_archive_commands.h"

#include <string_view>
#include <utility>

#include "authorization/requirements.h"
#include "authorization/session.h"
#include "commands/app_state.h"
#include "commands/store_command.h"
#include "phase6_attachments/attachment_store_config.h"
#include "portable_backup/backup_attachments.h"
#include "portable_backup/backup_commands.h"
#include "portable_backup/backup_files.h"
#include "shared/app_handle.h"
#include "shared/crash_point.h"
#include "shared/failure.h"
#include "shared/file_name.h"
#include "shared/json_text.h"
#include "shared/uuid.h"
#include "year_end/year_end_arguments.h"
#include "year_end_archive/year_archive_contents.h"
#include "year_end_archive/year_archive_report.h"
#include "year_end_archive/year_archive_seal.h"
#include "year_end_archive/year_archive_versions.h"
#include "year_end_archive/year_archive_writer.h"

namespace vt::year_archive {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string suggested_year_archive_file_name(std::string_view tenant_display_name, std::string_view year_label,
                                             std::int64_t archive_version) {
  std::string name = sanitize_file_name_component(tenant_display_name, year_label);
  replace_all(name, "Vantorine-Sicherung-", "Vantorine-Jahresarchiv-");
  replace_all(name, ".vtbackup", "-v" + std::to_string(archive_version) + ".vtarchive");
  return name;
}

Outcome<Json> create_local_year_end_archive(AppHandle& app, AppState& state,
                                            CreateLocalYearEndArchiveCommand request) {
  if (!request.acknowledge_unencrypted) return fail(kAcknowledgeUnencryptedArchiveText);
  auto context = with_session(state, requirement::kYearEnd, [&](Session& session) -> Outcome<YearArchiveContext> {
    return load_year_archive_context(session.db(), session.access, request.fiscal_year_id, request.close_run_id);
  });
  if (!context) return fail(std::move(context.error()));

  // The dialog waits for the user: never while the store lock is held.
  FileDialogRequest dialog;
  dialog.kind = FileDialogRequest::Kind::Save;
  dialog.title = kArchiveDialogTitle;
  dialog.default_file_name =
      suggested_year_archive_file_name(context->tenant_display_name, context->year_label, context->archive_version);
  dialog.filters = {{kArchiveDialogFilter, {"vtarchive"}}};
  dialog.confirm_overwrite = false;
  const FileDialogResult chosen = app.file_dialog(dialog);
  if (chosen.is_failed()) return fail(kArchiveDialogFailedText);
  if (!chosen.is_chosen()) return Json(nullptr);
  const std::string& text = chosen.path.native();
  // A path that is no UTF-8 could not be stored as the sealed version's
  // path: every later read of its reports would fail.
  if (text.size() >= backup::kMaxDialogPathBytes || text.find('\0') != std::string::npos || !json_text::is_valid_utf8(text))
    return fail(kArchivePathInvalidText);
  if (!backup::is_absolute_path(chosen.path) || !backup::has_extension(chosen.path, kArchiveExtension))
    return fail(kWrongExtensionText);
  const std::string operation_id = new_uuid_v4();

  return with_session(state, requirement::kYearEnd, [&](Session& session) -> Outcome<Json> {
    // The state may have changed while the dialog was open.
    auto run = check_year_archive_prerequisites(session.db(), session.access, request.fiscal_year_id,
                                                request.close_run_id);
    if (!run) return fail(std::move(run.error()));
    auto contents = create_year_archive(session.store, session.access, request.fiscal_year_id);
    if (!contents) return fail(std::move(contents.error()));
    const auto config = attachments::configure_attachment_store(session.store.data_dir);
    auto receipts = attachments::collect_archive_attachments(config, session.db(), session.tenant_id(),
                                                             request.fiscal_year_id);
    if (!receipts) return fail(std::string(kArchivePreparationPrefix) + receipts.error().text);

    YearArchiveWriteInput input;
    input.tenant_id = std::move(contents->tenant_id);
    input.tenant_display_name = std::move(contents->tenant_display_name);
    input.fiscal_year_id = std::move(contents->fiscal_year_id);
    input.fiscal_year_starts_on = std::move(contents->fiscal_year_starts_on);
    input.fiscal_year_ends_on = std::move(contents->fiscal_year_ends_on);
    input.close_run_id = run->close_run_id;
    input.database = std::move(contents->database);
    input.attachments = std::move(*receipts);
    input.archive_version = run->archive_version;
    input.report_files = std::move(contents->report_files);
    input.deflated = std::move(contents->deflated);
    input.data_dir = session.store.data_dir;
    auto summary = write_year_archive(input, chosen.path, &app, operation_id);
    if (!summary) return fail(std::move(summary.error()));
    crash_point("year-archive-written");

    bool committed = false;
    auto sealed = seal_year_archive(session.db(), session.access, request.fiscal_year_id, run->close_run_id, text,
                                    summary->manifest_sha256, &committed);
    // Once committed the close is sealed, whatever its read-back answered.
    if (!sealed && !committed) return fail(std::move(sealed.error()));
    forget_year_archive_move(session.store.data_dir, chosen.path);
    return Json(year_end_archive_summary_json(*summary));
  });
}

Outcome<Json> get_local_year_end_archives(Session& session, LocalYearEndFiscalYearCommand request) {
  auto versions = list_year_archive_versions(session.db(), session.access, request.fiscal_year_id);
  if (!versions) return fail(std::move(versions.error()));
  Json list = Json::array();
  for (const auto& v : *versions) list.push_back(year_end_archive_version_json(v));
  return list;
}

Outcome<Json> get_local_year_end_archive_report(Session& session, LocalYearEndArchiveReportCommand request) {
  auto report = read_year_archive_report(session.db(), session.access, request.fiscal_year_id,
                                         request.archive_version_id, request.report_key, session.store.data_dir);
  if (!report) return fail(std::move(report.error()));
  return Json(year_end_archive_report_json(*report));
}

}  // namespace

void register_year_archive_commands(CommandRegistry& registry) {
  registry.add("create_local_year_end_archive",
               app_state_command<CreateLocalYearEndArchiveCommand>({"request"}, create_local_year_end_archive));
  registry.add("get_local_year_end_archives",
               store_command<LocalYearEndFiscalYearCommand>(requirement::kAccountingRead, get_local_year_end_archives));
  registry.add("get_local_year_end_archive_report",
               store_command<LocalYearEndArchiveReportCommand>(requirement::kAccountingRead,
                                                               get_local_year_end_archive_report));
}

}  // namespace vt::year_archive
