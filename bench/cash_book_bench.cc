// The cash-book view on a large book: one tenant with 5,000 movements in
// its active year (cash expenses, a quarter of them refunded, cash payments
// of supplier invoices and cash reimbursements of private expenses on
// fixture rows, one movement in ten reversed), recorded through the cash
// book's own operations. Timed: the view through the dispatcher with the
// answer written as the shell writes it, beside a bare SELECT of the same
// rows with their documents' texts and the balance SUM from an unencrypted
// copy; the rows read one by one by the per-row rule, for comparison; and
// one cash expense (draft, then finalize) on that book. Before timing, the
// view's rows are compared byte for byte with the rows read one by one.
//
// Knobs: CASH_BOOK_BENCH_MOVEMENTS (book size, default 5000),
// CASH_BOOK_BENCH_PLAIN_COPY (where the unencrypted copy is written and kept,
// for looking at query plans), CASH_BOOK_BENCH_CACHE_KIB (page cache of the
// store's connection in KiB), CASH_BOOK_BENCH_SKIP_CHECK (skip the byte
// comparison, for profiling), CASH_BOOK_BENCH_ITERATIONS (iterations of the
// view through the dispatcher).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "commands/app_state.h"
#include "fixtures/book_rows.h"
#include "main/register_commands.h"
#include "phase6_cash_book/cash_book_error.h"
#include "phase6_cash_book/cash_book_opening_balance.h"
#include "phase6_cash_book/cash_book_recording.h"
#include "phase6_cash_book/cash_book_reversal.h"
#include "phase6_cash_book/cash_book_view.h"
#include "shared/encode.h"

#include "bench_support.h"

namespace {

namespace rows = vt::testing::rows;
using vt::bench::ScratchHome;

const int kMovements =
    std::getenv("CASH_BOOK_BENCH_MOVEMENTS") ? std::atoi(std::getenv("CASH_BOOK_BENCH_MOVEMENTS")) : 5000;

const vt::AccessContext kAccess{"t1", "user-1", {"read", "book", "review"}};
const vt::AccountingMethodContext kMethod{"t1", "fy2025", vt::kAccountingProfileVersion,
                                          vt::AccountingMethod::CashBook};

std::string row_id(char kind, int n) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%c%07d-0000-4000-8000-000000000000", kind, n);
  return buffer;
}

// The bench's own sign-in, as a reviewer: the view then runs every row's
// whole reversal decision (a bookkeeper's stops at the review rule).
std::string reviewer_token() {
  const std::filesystem::path seed_file =
      std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/fixtures/login_keys/test_ed25519_seed.txt";
  std::ifstream in(seed_file);
  std::stringstream text;
  text << in.rdbuf();
  std::string seed_text = text.str();
  while (!seed_text.empty() && std::isspace(static_cast<unsigned char>(seed_text.back()))) seed_text.pop_back();
  auto seed = vt::base64url_decode(seed_text);
  if (!seed || seed->size() != crypto_sign_SEEDBYTES || sodium_init() < 0) return {};
  unsigned char pk[crypto_sign_PUBLICKEYBYTES];
  unsigned char sk[crypto_sign_SECRETKEYBYTES];
  crypto_sign_seed_keypair(pk, sk, seed->data());
  const auto at = std::chrono::duration_cast<std::chrono::seconds>(vt::now().time_since_epoch()).count();
  nlohmann::ordered_json header = {{"alg", "EdDSA"}, {"kid", "desktop-1"}, {"typ", "JWT"}};
  nlohmann::ordered_json payload = {{"sub", "user-1"},
                                    {"tenants",
                                     {{{"tenantId", "t1"},
                                       {"displayName", "Bench"},
                                       {"role", "bookkeeper"},
                                       {"accountingPermissions", {"read", "book", "review"}}}}},
                                    {"iss", std::string(vt::configured_login_origin())},
                                    {"aud", "vantorine-desktop"},
                                    {"iat", at - 60},
                                    {"exp", at + 10 * 3600}};
  const std::string input = vt::base64url_encode(vt::as_bytes(header.dump())) + "." +
                            vt::base64url_encode(vt::as_bytes(payload.dump()));
  unsigned char sig[crypto_sign_BYTES];
  crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(input.data()), input.size(), sk);
  sodium_memzero(sk, sizeof sk);
  return input + "." + vt::base64url_encode(vt::ByteView(sig, sizeof sig));
}

// The tenant on the cash book with its cash account, `invoices` posted
// supplier invoices with their open items and `privates` posted private
// expenses, all written straight into the store.
bool seed_tenant(vt::sql::Connection& db, int invoices, int privates) {
  if (!rows::insert_tenant(db, {.tenant_id = "t1", .display_name = "Bench", .base_currency = "CHF"}) ||
      !rows::insert_fiscal_year(db, {"fy2025", "t1", "2025-01-01", "2099-12-31"}) ||
      !rows::activate_fiscal_year(db, "t1", "fy2025") ||
      !rows::insert_accounting_profile(db, "t1", "fy2025", "cash_book") ||
      !rows::insert_chart_version(db, {.chart_version_id = "cv1", .tenant_id = "t1", .source = "bench"}))
    return false;
  const std::array<std::array<const char*, 4>, 3> accounts{{{"a1000", "1000", "Kasse", "asset"},
                                                            {"a2100", "2100", "Privat", "liability"},
                                                            {"a6000", "6000", "Aufwand", "expense"}}};
  for (const auto& [id, number, name, kind] : accounts) {
    if (!rows::insert_account(db, {.id = id, .tenant_id = "t1", .number = number, .name = name, .kind = kind,
                                   .chart_version_id = "cv1"}))
      return false;
  }
  if (!rows::insert_role_assignment(db, {"r-cash", "t1", "fy2025", "cv1", "a1000", "cash"}) ||
      !rows::insert_account_default(db, "t1", "fy2025", "cash", "a1000") ||
      !rows::insert_supplier(db, {"s1", "t1", "Lieferant AG"}))
    return false;
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx) return false;
  for (int i = 0; i < invoices; ++i) {
    const std::string id = row_id('d', i);
    if (!rows::insert_creditor_document(db, {.document_id = id,
                                             .tenant_id = "t1",
                                             .fiscal_year_id = "fy2025",
                                             .supplier_id = "s1",
                                             .invoice_number = "R-" + std::to_string(i),
                                             .invoice_date = "2025-02-01",
                                             .due_date = std::nullopt,
                                             .total_minor = 100000,
                                             .status = "posted",
                                             .document_type = "supplier_invoice",
                                             .created_by = "user-1",
                                             .stamp = "1",
                                             .description = "Rechnung " + std::to_string(i)}) ||
        !vt::sql::execute(db,
                          "INSERT INTO local_supplier_open_items (open_item_id, tenant_id, fiscal_year_id, document_id, "
                          "supplier_contact_id, currency, original_amount_minor, invoice_date, due_date, created_by, "
                          "created_at, updated_by, updated_at) VALUES (?1, 't1', 'fy2025', ?2, 's1', 'CHF', 100000, "
                          "'2025-02-01', NULL, 'user-1', '1', 'user-1', '1')",
                          "oi-" + id, id))
      return false;
  }
  for (int i = 0; i < privates; ++i) {
    if (!rows::insert_creditor_document(db, {.document_id = row_id('p', i),
                                             .tenant_id = "t1",
                                             .fiscal_year_id = "fy2025",
                                             .supplier_id = std::nullopt,
                                             .invoice_number = "P-" + std::to_string(i),
                                             .invoice_date = "2025-02-02",
                                             .due_date = std::nullopt,
                                             .total_minor = 100000,
                                             .status = "posted",
                                             .document_type = "private_expense",
                                             .created_by = "user-1",
                                             .stamp = "1",
                                             .clearing_account_id = std::string("a2100")}))
      return false;
  }
  return tx->commit().has_value();
}

std::string date_of(int n) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "2025-%02d-%02d", 3 + (n / 28) % 9, 1 + n % 28);
  return buffer;
}

// The movements, in the shares of the header, recorded one by one.
bool record_book(vt::sql::Connection& db, int movements, std::string& failure) {
  const int reversals = movements / 10;
  const int rest = movements - reversals;
  const int payments = rest / 5;
  const int reimbursements = rest / 10;
  const int refunds = (rest - payments - reimbursements) / 5;  // a quarter of the expenses
  const int expenses = rest - payments - reimbursements - refunds;
  if (!seed_tenant(db, payments, reimbursements)) {
    failure = "seeding the tenant failed";
    return false;
  }
  if (!vt::set_cash_book_opening_balance(db, kAccess, kMethod, 1'000'000'000'000)) {
    failure = "opening balance refused";
    return false;
  }
  std::vector<std::string> recorded;
  auto keep = [&](const vt::CashBookResult<vt::CashBookMovementRecord>& r) {
    if (!r) failure = vt::cash_book_error_text(r.error());
    else recorded.push_back(r->movement_id);
    return r.has_value();
  };
  std::vector<std::string> expense_ids;
  for (int i = 0; i < expenses; ++i) {
    auto document = vt::create_cash_book_expense_draft(
        db, kAccess, kMethod,
        {"s1", i % 3 == 0 ? std::optional<std::string>("Q-" + std::to_string(i)) : std::nullopt, date_of(i),
         "Ausgabe " + std::to_string(i), 1000 + i % 7000, "a6000"});
    if (!document) {
      failure = vt::cash_book_error_text(document.error());
      return false;
    }
    if (!keep(vt::finalize_cash_book_expense(db, kAccess, kMethod, *document))) return false;
    expense_ids.push_back(recorded.back());
  }
  for (int i = 0; i < refunds; ++i) {
    // On its expense's date: a refund never precedes its expense.
    if (!keep(vt::record_cash_book_refund(db, kAccess, kMethod, expense_ids[static_cast<std::size_t>(i * 4)],
                                          date_of(i * 4), 500, std::nullopt)))
      return false;
  }
  for (int i = 0; i < payments; ++i) {
    if (!keep(vt::record_cash_book_supplier_payment(db, kAccess, kMethod, "oi-" + row_id('d', i), date_of(i),
                                                    20000 + i, std::nullopt)))
      return false;
  }
  for (int i = 0; i < reimbursements; ++i) {
    if (!keep(vt::record_cash_book_private_reimbursement(db, kAccess, kMethod, row_id('p', i), date_of(i), 3000 + i,
                                                         "Q")))
      return false;
  }
  // Every tenth movement recorded so far is reversed; an expense whose
  // refund stands waits for that refund and is left as it is.
  const std::vector<std::string> before = recorded;
  for (int i = 0; i < reversals && static_cast<std::size_t>(i) * 9 + 1 < before.size(); ++i) {
    auto reversed = vt::reverse_cash_book_movement(db, kAccess, kMethod, before[static_cast<std::size_t>(i) * 9 + 1],
                                                   "Korrektur");
    if (!reversed && reversed.error().kind == vt::CashBookErrorKind::Refused) continue;
    if (!reversed) {
      failure = vt::cash_book_error_text(reversed.error());
      return false;
    }
  }
  return true;
}

struct Bench {
  ScratchHome home{"vantorine-cash-book-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;
  vt::sql::Connection plain;
  std::int64_t movements = 0;

  Bench() {
    auto opened = vt::open_and_migrate_store(home.root() / "data/vantorine-bench");
    if (!opened) {
      error = opened.error().text;
      return;
    }
    if (auto s = vt::store_desktop_session(opened->db, "user-1", "t1", reviewer_token(), {"t1"}); !s) {
      error = s.error().text;
      return;
    }
    if (!record_book(opened->db, kMovements, error)) return;
    if (const char* kib = std::getenv("CASH_BOOK_BENCH_CACHE_KIB"))
      (void)opened->db.exec("PRAGMA main.cache_size = -" + std::to_string(std::atoi(kib)));
    auto counted = vt::sql::query_int64(opened->db, "SELECT COUNT(*) FROM local_cash_book_method_records");
    movements = counted.value_or(0);
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_commands(registry);
  }

  std::string view_through_dispatcher() {
    return vt::bench::shell_text(registry, *state, "get_local_cash_book_movement_view_model", "{}");
  }

  // The rows read one by one (the per-row rule), written as the view writes them.
  std::string rows_one_by_one() {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    auto tx = vt::sql::Transaction::begin(db, vt::sql::Transaction::Mode::Deferred);
    auto ids = db.prepare("SELECT movement_id FROM local_cash_book_method_records WHERE tenant_id = 't1' AND "
                          "fiscal_year_id = 'fy2025' AND cash_account_id = 'a1000' ORDER BY occurred_on, created_at, movement_id");
    std::vector<vt::CashBookMovementRow> out;
    for (;;) {
      auto has = ids->step();
      if (!has || !*has) break;
      auto row = vt::describe_cash_book_movement_row(db, kAccess, kMethod, ids->text(0));
      if (!row) return "row failed: " + vt::cash_book_error_text(row.error());
      out.push_back(std::move(*row));
    }
    return vt::decode::Encoder<std::vector<vt::CashBookMovementRow>>::write(out).dump();
  }

  std::string rows_of_view() {
    auto store = state->store.lock();
    auto model = vt::build_cash_book_movement_view_model((*store)->db, kAccess, kMethod);
    if (!model) return "view failed: " + vt::cash_book_error_text(model.error());
    return vt::decode::Encoder<std::vector<vt::CashBookMovementRow>>::write(model->movements).dump();
  }

  bool make_plain_copy() {
    if (plain.is_open()) return true;
    const char* kept = std::getenv("CASH_BOOK_BENCH_PLAIN_COPY");
    const std::filesystem::path path = kept ? std::filesystem::path(kept) : home.root() / "plain-copy.db";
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

  // The view's rows with their documents' texts and the balance SUM, each
  // value read once; answers the bytes read.
  std::size_t bare_select() {
    std::size_t bytes = 0;
    auto sum = plain.prepare(
        "SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN amount_minor ELSE -amount_minor END),0) FROM "
        "local_cash_book_method_records WHERE tenant_id='t1' AND fiscal_year_id='fy2025' AND cash_account_id='a1000'");
    if (sum && *sum->step()) bytes += static_cast<std::size_t>(sum->int64(0) != 0);
    auto st = plain.prepare(
        "SELECT m.movement_id, m.source_record_id, m.occurred_on, COALESCE(NULLIF(d.description,''), "
        "NULLIF(d.invoice_number,''), 'Kassenausgabe'), m.direction, m.amount_minor, m.balance_after_minor, "
        "m.receipt_reference FROM local_cash_book_method_records m LEFT JOIN local_creditor_documents d ON "
        "d.tenant_id=m.tenant_id AND d.document_id=m.source_record_id WHERE m.tenant_id='t1' AND "
        "m.fiscal_year_id='fy2025' AND m.cash_account_id='a1000' ORDER BY m.occurred_on, m.created_at, m.movement_id");
    if (!st) return 0;
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < 8; ++c) {
        if (c == 5 || c == 6) bytes += static_cast<std::size_t>(st->int64(c) != 0);
        else bytes += st->text(c).size();
      }
    }
    return bytes;
  }
};

Bench& bench() {
  static Bench b;
  return b;
}

bool ready(benchmark::State& state) {
  static int checked = -1;
  auto& b = bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  if (checked < 0 && std::getenv("CASH_BOOK_BENCH_SKIP_CHECK")) checked = 1;
  if (checked < 0) {
    const std::string fast = b.rows_of_view();
    const std::string reference = b.rows_one_by_one();
    checked = fast == reference ? 1 : 0;
    if (!checked) {
      std::size_t at = 0;
      while (at < fast.size() && at < reference.size() && fast[at] == reference[at]) ++at;
      const std::size_t from = at > 200 ? at - 200 : 0;
      std::fprintf(stderr, "first difference at byte %zu of %zu/%zu:\n  view: %s\n  rows: %s\n", at, fast.size(),
                   reference.size(), fast.substr(from, 400).c_str(), reference.substr(from, 400).c_str());
    }
  }
  if (!checked) {
    state.SkipWithError("view differs from the rows read one by one");
    return false;
  }
  state.counters["movements"] = static_cast<double>(b.movements);
  return true;
}

void BM_CashBookViewThroughDispatcher(benchmark::State& state) {
  if (!ready(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = bench().view_through_dispatcher();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["identical_to_one_by_one"] = 1;
}

// The parts of the view: the model read from the store, then its answer
// value, then the shell's writer.
void BM_CashBookViewModelOnly(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    auto store = bench().state->store.lock();
    auto model = vt::build_cash_book_movement_view_model((*store)->db, kAccess, kMethod);
    benchmark::DoNotOptimize(model);
  }
}

void BM_CashBookViewAnswerAndWrite(benchmark::State& state) {
  if (!ready(state)) return;
  vt::CashBookMovementViewModel model;
  {
    auto store = bench().state->store.lock();
    model = *vt::build_cash_book_movement_view_model((*store)->db, kAccess, kMethod);
  }
  for (auto _ : state) {
    auto text = vt::write_json(vt::result_json(model));
    benchmark::DoNotOptimize(text);
  }
}

void BM_CashBookRowsOneByOne(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    std::string rows = bench().rows_one_by_one();
    benchmark::DoNotOptimize(rows);
  }
}

void BM_BareSelectPlainCopy(benchmark::State& state) {
  if (!ready(state)) return;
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

// One cash expense on the large book: its draft, then its finalization,
// both through the dispatcher.
void BM_CashExpenseDraftAndFinalize(benchmark::State& state) {
  if (!ready(state)) return;
  auto& b = bench();
  int n = 0;
  for (auto _ : state) {
    const std::string draft = vt::bench::shell_text(
        b.registry, *b.state, "create_local_cash_book_expense_draft",
        R"({"request":{"supplierId":"s1","receiptReference":null,"occurredOn":"2025-06-01","description":"Bench )" +
            std::to_string(n++) + R"(","amountMinor":1234,"categoryAccountId":"a6000"}})");
    auto parsed = nlohmann::json::parse(draft, nullptr, false);
    if (!parsed.is_object() || !parsed.contains("documentId")) {
      state.SkipWithError(("draft refused: " + draft).c_str());
      return;
    }
    const std::string booked =
        vt::bench::shell_text(b.registry, *b.state, "finalize_local_cash_book_expense",
                              R"({"request":{"documentId":")" + parsed["documentId"].get<std::string>() + R"("}})");
    if (booked.rfind("err", 0) == 0) {
      state.SkipWithError(("finalize refused: " + booked).c_str());
      return;
    }
    benchmark::DoNotOptimize(booked);
  }
}

BENCHMARK(BM_CashBookViewThroughDispatcher)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(std::getenv("CASH_BOOK_BENCH_ITERATIONS") ? std::atoi(std::getenv("CASH_BOOK_BENCH_ITERATIONS")) : 10);
BENCHMARK(BM_BareSelectPlainCopy)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CashBookViewModelOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CashBookViewAnswerAndWrite)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_CashBookRowsOneByOne)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CashExpenseDraftAndFinalize)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
