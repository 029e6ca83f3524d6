// The income/expense entry view on a large year: 10,000 method records in
// the active year and 1,000 in the year before, 300 expense accounts in the
// category field, answered through the dispatcher and written as the shell
// writes it, beside a bare SELECT of the same records' 20 columns in the
// view's order from an unencrypted copy. Before timing, the answer is
// compared byte for byte with the view built from the records loaded one by
// one and written by the JSON library's own writer.
//
// Knobs: INCOME_EXPENSE_BENCH_RECORDS (records of the active year, default
// 10000; the year before gets a tenth), INCOME_EXPENSE_BENCH_SKIP_CHECK.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_book.h"
#include "bench_support.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "phase6_income_expense/income_expense_commands.h"
#include "phase6_income_expense/income_expense_entry_view.h"
#include "phase6_income_expense/income_expense_records.h"
#include "shared/encode.h"

namespace {

const int kRecords =
    std::getenv("INCOME_EXPENSE_BENCH_RECORDS") ? std::atoi(std::getenv("INCOME_EXPENSE_BENCH_RECORDS")) : 10'000;
constexpr int kExpenseAccounts = 300;

using vt::bench::row_id;

// Tenant t1 on the method (CHF, not VAT liable), fy2024 closed and fy2025
// open and active, the bank account, 300 expense accounts with the role
// 'expense' in fy2025, and the records: every case's shape in turn, one in
// ten a reversal, with one or two allocations.
bool fill(vt::sql::Connection& db, int records) {
  namespace rows = vt::testing::rows;
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_tenant_setup(db,
                                 {"t1", "swiss_kmu_standard_v1", "not_liable", "opening_balances_pending", "ready"}) ||
      !rows::insert_fiscal_year(db, {"fy2024", "t1", "2024-01-01", "2024-12-31", "closed"}) ||
      !rows::insert_fiscal_year(db, {"fy2025", "t1", "2025-01-01", "2025-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2025") ||
      !rows::insert_accounting_profile(db, "t1", "fy2024", "income_expense") ||
      !rows::insert_accounting_profile(db, "t1", "fy2025", "income_expense") ||
      !rows::insert_chart_version(db, {.chart_version_id = "cv1", .tenant_id = "t1", .source = "local_setup"}))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  if (!rows::insert_account(
          db, {.id = "a1020", .tenant_id = "t1", .number = "1020", .name = "Bank", .chart_version_id = "cv1"}))
    return false;
  for (int i = 0; i < kExpenseAccounts; ++i) {
    const std::string id = "e" + std::to_string(i);
    if (!rows::insert_account(db, {.id = id,
                                   .tenant_id = "t1",
                                   .number = std::to_string(6000 + i),
                                   .name = "Aufwand " + std::to_string(i),
                                   .kind = "expense",
                                   .chart_version_id = "cv1"}) ||
        !rows::insert_role_assignment(db, {"x" + id, "t1", "fy2025", "cv1", id, "expense"}))
      return false;
  }
  auto insert = db.prepare(
      "INSERT INTO local_income_expense_method_records(record_id,tenant_id,fiscal_year_id,reference_case_id,"
      "reference_version,record_kind,amount_minor,expense_effect_minor,bank_effect_minor,cash_effect_minor,"
      "administrative_open_item_effect_minor,owner_clearing_effect_minor,payment_source,occurred_on,source_record_id,"
      "payment_id,origin_record_id,category_account_id,payment_account_id,clearing_account_id,idempotency_key,"
      "correction_reason,reversal_of_record_id,allocations_json,created_by,created_at) VALUES(?1,'t1',?2,?3,"
      "'phase6-approved-v1.0',?4,?5,?6,?7,0,?8,0,?9,?10,?11,?12,?13,?14,?15,NULL,?1,?16,?17,?18,'user-1',?19)");
  if (!insert) return false;
  const int total = records + records / 10;
  for (int n = 0; n < total; ++n) {
    const bool current = n < records;
    const std::string id = row_id('r', n);
    const std::int64_t amount = 100 + n % 90'000;
    const std::string category = "e" + std::to_string(n % kExpenseAccounts);
    const std::string document = row_id('d', n);
    const bool reversal = n % 10 == 9;
    const int shape = n % 3;
    std::vector<vt::IncomeExpenseAllocation> allocations;
    if (shape == 0) allocations = {{category, std::nullopt, amount}};
    if (shape == 1)
      allocations = {{category, document, amount / 2},
                     {"e" + std::to_string((n + 7) % 300), document, amount - amount / 2}};
    const auto json = vt::write_income_expense_allocations(allocations);
    const char* case_id = shape == 0 ? "IE-01" : shape == 1 ? "IE-04" : "IE-02";
    if (!json || !insert->reset() ||
        !insert
             ->bind_all(
                 id, current ? "fy2025" : "fy2024", case_id, reversal ? "reversal" : "expense_flow", amount,
                 shape == 2 ? 0 : amount, shape == 2 ? 0 : -amount, shape == 0 ? 0 : -amount,
                 shape == 2 || reversal ? std::optional<std::string>() : std::optional<std::string>("bank"),
                 vt::bench::date_of(current ? 2025 : 2024, n), document,
                 shape == 2 ? std::optional<std::string>() : std::optional<std::string>(row_id('p', n)),
                 reversal ? std::optional<std::string>(row_id('r', n - 1)) : std::nullopt,
                 shape == 1 ? std::optional<std::string>() : std::optional<std::string>(category),
                 shape == 2 ? std::optional<std::string>() : std::optional<std::string>("a1020"),
                 reversal ? std::optional<std::string>("Storno \"Fehler\" – Nr. " + std::to_string(n)) : std::nullopt,
                 reversal ? std::optional<std::string>(row_id('r', n - 1)) : std::nullopt, *json,
                 // A few records share a time stamp: the id decides their order.
                 "2025-06-15T10:" + std::to_string(10 + (n / 600) % 50) + ":00.000Z")
             .run())
      return false;
  }
  return tx->commit().has_value();
}

struct Bench {
  vt::bench::ScratchHome home{"vantorine-income-expense-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;
  vt::sql::Connection plain;

  Bench() {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill(opened->db, kRecords)) {
      error = "filling the book failed";
      return;
    }
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_income_expense_commands(registry);
  }

  std::string view_through_dispatcher() {
    return vt::bench::shell_text(registry, *state, "get_local_income_expense_entry_view_model", "{}");
  }

  // The answer as loading every record on its own gives it, written by the
  // JSON library from the value form.
  std::string view_one_by_one() {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    const vt::AccessContext access{"t1", "user-1", {"read", "book"}};
    const vt::AccountingMethodContext method{"t1", "fy2025", vt::kAccountingProfileVersion,
                                             vt::AccountingMethod::IncomeExpense};
    auto ids = db.prepare(
        "SELECT record_id FROM local_income_expense_method_records WHERE tenant_id='t1' AND "
        "fiscal_year_id='fy2025' ORDER BY created_at,record_id");
    if (!ids) return "ids failed";
    auto list = vt::sql::read_column<std::string>(*ids);
    if (!list) return "ids failed";
    auto entries = vt::collect_income_expense_records(db, access, method, *list);
    auto options = vt::list_income_expense_category_accounts(db, access, method);
    if (!entries || !options) return "load failed";
    const vt::IncomeExpenseEntryViewModel view{
        "phase6-approved-v1.0", vt::build_income_expense_case_catalogue(std::move(*options)), std::move(*entries)};
    return vt::decode::Encoder<vt::IncomeExpenseEntryViewModel>::write(view).dump();
  }

  bool make_plain_copy() {
    if (plain.is_open()) return true;
    const auto path = home.root() / "plain-copy.db";
    {
      auto store = state->store.lock();
      auto& db = (*store)->db;
      if (!vt::sql::execute(db, "ATTACH DATABASE ?1 AS plain_copy KEY ''", path.string())) return false;
      auto exported = vt::sql::query_optional_text(db, "SELECT sqlcipher_export('plain_copy')");
      (void)db.exec("DETACH DATABASE plain_copy");
      if (!exported) return false;
    }
    auto opened = vt::sql::Connection::open(path);
    if (!opened) return false;
    plain = std::move(*opened);
    return true;
  }

  // The 20 columns of the year's records in the view's order, each value
  // read once; answers the bytes read.
  std::size_t bare_select() {
    auto st = plain.prepare("SELECT " + std::string(vt::kIncomeExpenseRecordColumns) +
                            " FROM local_income_expense_method_records WHERE tenant_id='t1' AND "
                            "fiscal_year_id='fy2025' ORDER BY created_at,record_id");
    if (!st) return 0;
    std::size_t bytes = 0;
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < 20; ++c) {
        if (c >= 3 && c <= 8)
          bytes += static_cast<std::size_t>(st->int64(c) != 0);
        else
          bytes += st->text(c).size();
      }
    }
    return bytes;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

bool checked(benchmark::State& state) {
  static int verdict = -1;
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  if (std::getenv("INCOME_EXPENSE_BENCH_SKIP_CHECK")) return true;
  if (verdict < 0) {
    const std::string fast = b.view_through_dispatcher();
    const std::string reference = b.view_one_by_one();
    verdict = fast == reference ? 1 : 0;
    if (!verdict) {
      std::size_t at = 0;
      while (at < fast.size() && at < reference.size() && fast[at] == reference[at]) ++at;
      const std::size_t from = at > 200 ? at - 200 : 0;
      std::fprintf(stderr, "first difference at byte %zu of %zu/%zu:\n  view: %s\n  each: %s\n", at, fast.size(),
                   reference.size(), fast.substr(from, 400).c_str(), reference.substr(from, 400).c_str());
    }
  }
  if (!verdict) state.SkipWithError("the view differs from loading each record on its own");
  return verdict == 1;
}

void BM_EntryViewThroughDispatcher(benchmark::State& state) {
  if (!checked(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = bench().view_through_dispatcher();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["identical_to_one_by_one"] = 1;
}

void BM_BareSelectPlainCopy(benchmark::State& state) {
  if (!checked(state)) return;
  if (!bench().make_plain_copy()) {
    state.SkipWithError("plain copy failed");
    return;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = bench().bare_select();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["value_bytes"] = static_cast<double>(bytes);
}

BENCHMARK(BM_EntryViewThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BareSelectPlainCopy)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
