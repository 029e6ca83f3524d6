// The WBS sync and document list at size.
//
// Sync: 2,000 documents from the stand-in service on loopback (TLS, the test
// CA), a whole run (login, 20 list pages, 2,000 details, normalisation, the
// revision store, the observations) beside the same client fetching the same
// replies alone (login, pages and details, each reply read). The goal: the
// run at most 1.5 times the fetch.
//
// List: `get_local_wbs_documents` over 20,000 current and 20,000 retired
// revisions, 2,000 of them booked (a posted sales document with its journal
// entry, every fourth with a ready receipt), through the dispatcher, beside
// a bare SELECT of the same rows' columns on the same encrypted store. The
// goal: at most twice the SELECT. Before timing, the answer is compared byte
// for byte with the list built row by row from the current revisions in the
// list's order, each row's local status and links asked on their own.
//
// Worklist: `get_local_wbs_accounting_worklist` over 20,000 current invoice
// revisions (and as many retired ones), 5,000 of them booked (a posted sales
// document) and 3,000 with an open revenue draft, through the dispatcher,
// beside a bare SELECT of the same 15,000 rows' columns on the same store.
// The goal: at most twice the SELECT.
//
// Income view: what the view loads, the document list and then the booking
// states of every open invoice in one call (5,000 of them: 1,250 booked, with payments (one
// in eight reversed), every third with a payment draft and every fifth with
// an observation; 750 with a draft), through the dispatcher, beside one bare
// query computing the same states; also as the view loaded them before, one
// call per invoice. The goal: at most three times the query. Before timing,
// the states of both loads are compared with the query's.
//
// Each goal has its row beside its yardstick in the same run, alternated
// round by round (BM_...Beside...): the ratio of wall time, for the sync also
// of processor time (the whole process's, the stand-in service's thread
// included on both sides), and the process's peak resident set during the
// row (peak_MiB).
//
// Knobs: WBS_BENCH_DOCUMENTS (sync size, default 2000), WBS_BENCH_REVISIONS
// (current revisions of the list, default 20000), WBS_BENCH_WORKLIST
// (current invoice revisions of the worklist, default 20000),
// WBS_BENCH_INCOME (open invoices of the income view, default 5000).
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bench_support.h"
#include "commands/app_state.h"
#include "commands/command.h"
#include "fixtures/book_rows.h"
#include "fixtures/wbs_fake_service.h"
#include "shared/json_strict.h"
#include "shared/json_text.h"
#include "shared/uuid.h"
#include "wbs/wbs_booking_views.h"
#include "wbs/wbs_commands.h"
#include "wbs/wbs_credentials.h"
#include "wbs/wbs_documents.h"
#include "wbs/wbs_fetch.h"
#include "wbs/wbs_sync.h"

namespace {

int knob(const char* name, int fallback) { return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback; }

const int kDocuments = knob("WBS_BENCH_DOCUMENTS", 2000);
const int kRevisions = knob("WBS_BENCH_REVISIONS", 20000);
const int kWorklist = knob("WBS_BENCH_WORKLIST", 20000);
const int kIncome = knob("WBS_BENCH_INCOME", 5000);

using vt::testing::WbsFakeService;

// The process's peak resident set since the last reset, in MiB (VmHWM).
double peak_resident_mib() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return -1;
}

// Starts a new peak from the present resident set.
void reset_peak_resident() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Wall and processor time of the whole process, in milliseconds.
struct Times {
  double wall_ms = 0, cpu_ms = 0;
};

template <class Work>
Times measured(Work&& work) {
  timespec c0{}, c1{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c0);
  const auto w0 = std::chrono::steady_clock::now();
  work();
  const auto w1 = std::chrono::steady_clock::now();
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &c1);
  const double cpu = static_cast<double>(c1.tv_sec - c0.tv_sec) * 1e3 + static_cast<double>(c1.tv_nsec - c0.tv_nsec) / 1e6;
  return {std::chrono::duration<double, std::milli>(w1 - w0).count(), cpu};
}

std::string detail_of(int i) {
  const std::string id = std::to_string(i);
  std::string articles;
  for (int a = 0; a < 4; ++a) {
    if (a) articles += ',';
    articles += R"({"name":"Position )" + std::to_string(a) + R"(","description":"Leistung im Monat","qty":)" +
                std::to_string(a + 1) + R"(,"price":")" + std::to_string(40 + a) + R"(.50","tax_rate":7.7})";
  }
  static const char* kStatus[] = {"OPEN", "PAID", "PARTIAL_PAID", "SENT", "OVERDUE"};
  return vt::testing::wbs_fake_bill(
      "R-2025-" + id, i % 7 == 0 ? "F" : "D", "Kunde " + std::to_string(i % 300) + " AG",
      "2025-" + std::string(i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-15", kStatus[i % 5],
      10'000 + i, R"("due_date":"2025-12-31","paid_amount":"50.00","payment_date":"2025-06-30",)"
                  R"("apiToken":"nie-speichern","notes":"Zahlbar innert 30 Tagen","articles":[)" + articles + "]");
}

struct SyncBench {
  vt::bench::ScratchHome home{"vantorine-wbs-bench"};
  std::unique_ptr<WbsFakeService> fake;
  std::optional<vt::LocalStore> store;
  std::string error;

  SyncBench() {
    fake = std::make_unique<WbsFakeService>();
    std::vector<vt::testing::WbsFakeDocument> docs;
    for (int i = 1; i <= kDocuments; ++i) docs.push_back({std::to_string(i), detail_of(i), ""});
    fake->set_documents(std::move(docs));
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    store.emplace(std::move(*opened));
    if (!connect("t1")) error = "no connection";
  }

  bool connect(const std::string& tenant) {
    auto c = client();
    const auto a = fake->account();
    auto credentials = vt::build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
    return c && vt::save_wbs_credentials(store->db, tenant, "user-1", *c, std::move(*credentials)).has_value();
  }

  std::optional<vt::WbsClient> client() {
    return vt::build_wbs_client(vt::WbsEndpoint{fake->origin(), WbsFakeService::ca_file()});
  }
};

SyncBench& sync_bench() {
  static SyncBench b;
  return b;
}

// The fetch alone: login, every list page and every detail, each reply
// read; the failure, if any.
std::optional<std::string> fetch_replies_alone(SyncBench& b) {
  const auto a = b.fake->account();
  auto client = b.client();
  auto credentials = vt::build_wbs_credentials(a.company_id, a.app_key, a.app_secret, a.username, a.password);
  auto session = vt::authenticate_wbs_session(*client, *credentials);
  if (!session) return "login failed";
  std::vector<std::string> ids;
  for (std::uint64_t offset = 0;;) {
    const std::string start = std::to_string(offset);
    auto reply = vt::call_wbs_api(*client, "/BillingDocs/search",
                                  {{"app_token", session->app_token.view()}, {"token", session->token.view()},
                                   {"type", "all"}, {"iDisplayStart", start}, {"iDisplayLength", "100"}});
    auto page = reply ? vt::read_wbs_list_page(*reply) : std::nullopt;
    if (!page) return "list failed";
    for (auto& id : page->ids) ids.push_back(std::move(id));
    if (ids.size() >= page->total || page->ids.empty()) break;
    offset = ids.size();
  }
  for (const auto& id : ids) {
    auto reply = vt::call_wbs_api(*client, "/BillingDocs/getBill",
                                  {{"app_token", session->app_token.view()}, {"token", session->token.view()}, {"id", id}});
    if (!reply) return "detail failed";
    benchmark::DoNotOptimize(reply);
  }
  return std::nullopt;
}

void BM_WbsFetchRepliesAlone(benchmark::State& state) {
  auto& b = sync_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) {
    if (auto failed = fetch_replies_alone(b)) return state.SkipWithError(failed->c_str());
  }
  state.counters["documents"] = kDocuments;
}

// One run, with where its time goes read off the trace lines: from its
// start to the end of the fetch, the revision store, the observations.
struct RunTimes {
  double fetch_ms = 0, store_ms = 0, observe_ms = 0;
};

bool timed_run(benchmark::State& state, SyncBench& b, const std::string& tenant, RunTimes& times) {
  auto client = b.client();
  using Clock = std::chrono::steady_clock;
  Clock::time_point start = Clock::now(), fetched, stored, done;
  auto result = vt::run_wbs_sync(b.store->db, *client, "user-1", tenant, false, [&](std::string_view line) {
    if (line.starts_with("phase=document_types")) fetched = Clock::now();
    else if (line.starts_with("phase=local_cache_written")) stored = Clock::now();
    else if (line == "complete") done = Clock::now();
  });
  if (!result) {
    state.SkipWithError(std::string(vt::wbs_error_code_text(result.error())).c_str());
    return false;
  }
  const auto ms = [](auto d) { return std::chrono::duration<double, std::milli>(d).count(); };
  times.fetch_ms += ms(fetched - start);
  times.store_ms += ms(stored - fetched);
  times.observe_ms += ms(done - stored);
  return true;
}

void report(benchmark::State& state, const RunTimes& times) {
  const double n = static_cast<double>(state.iterations());
  state.counters["documents"] = kDocuments;
  state.counters["fetch_ms"] = times.fetch_ms / n;
  state.counters["store_ms"] = times.store_ms / n;
  state.counters["observations_ms"] = times.observe_ms / n;
}

// The first sync of a tenant: every document imported, an observation for
// each paid one (one transaction each). A fresh tenant per iteration; its
// connection is saved outside the timing.
void BM_WbsSyncFirstImport(benchmark::State& state) {
  auto& b = sync_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  RunTimes times;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string tenant = "import-" + std::to_string(++n);
    if (!b.connect(tenant)) return state.SkipWithError("no connection");
    state.ResumeTiming();
    if (!timed_run(state, b, tenant, times)) return;
  }
  report(state, times);
}

// A sync that finds every document unchanged (each still fetched in full
// and hashed; its stored revision takes only a fresh import time, and only
// the paid and partly paid ones are observed again).
void BM_WbsSyncAgain(benchmark::State& state) {
  auto& b = sync_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  RunTimes warm;
  if (!timed_run(state, b, "t1", warm)) return;
  RunTimes times;
  for (auto _ : state) {
    if (!timed_run(state, b, "t1", times)) return;
  }
  report(state, times);
}

// The goal rows of the sync: each round the fetch alone, the first sync of
// a fresh tenant (its connection saved outside the timing) and a sync of a
// tenant whose documents are all unchanged, alternated.
void BM_WbsSyncBesideFetch(benchmark::State& state) {
  auto& b = sync_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  if (!b.connect("again")) return state.SkipWithError("no connection");
  RunTimes warm;
  if (!timed_run(state, b, "again", warm)) return;
  Times fetch, first, again;
  const auto add = [](Times& sum, const Times& t) {
    sum.wall_ms += t.wall_ms;
    sum.cpu_ms += t.cpu_ms;
  };
  int n = 0;
  reset_peak_resident();
  for (auto _ : state) {
    std::optional<std::string> failed;
    add(fetch, measured([&] { failed = fetch_replies_alone(b); }));
    if (failed) return state.SkipWithError(failed->c_str());
    const std::string tenant = "beside-" + std::to_string(++n);
    if (!b.connect(tenant)) return state.SkipWithError("no connection");
    RunTimes ignored;
    bool ok = true;
    add(first, measured([&] { ok = timed_run(state, b, tenant, ignored); }));
    if (!ok) return;
    add(again, measured([&] { ok = timed_run(state, b, "again", ignored); }));
    if (!ok) return;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["fetch_ms"] = fetch.wall_ms / rounds;
  state.counters["fetch_cpu_ms"] = fetch.cpu_ms / rounds;
  state.counters["first_ms"] = first.wall_ms / rounds;
  state.counters["first_cpu_ms"] = first.cpu_ms / rounds;
  state.counters["again_ms"] = again.wall_ms / rounds;
  state.counters["again_cpu_ms"] = again.cpu_ms / rounds;
  state.counters["first_ratio"] = first.wall_ms / fetch.wall_ms;
  state.counters["first_cpu_ratio"] = first.cpu_ms / fetch.cpu_ms;
  state.counters["again_ratio"] = again.wall_ms / fetch.wall_ms;
  state.counters["again_cpu_ratio"] = again.cpu_ms / fetch.cpu_ms;
  state.counters["peak_MiB"] = peak_resident_mib();
}

// The normalisation of the same 2,000 detail replies alone (read, sanitised,
// written, hashed, validated), without any request: the client-side share
// of a run's fetch phase.
void BM_WbsNormalizeOnly(benchmark::State& state) {
  std::vector<std::string> bodies;
  for (int i = 1; i <= kDocuments; ++i) bodies.push_back(detail_of(i));
  for (auto _ : state) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
      auto reply = vt::parse_wbs_reply(bodies[i]);
      auto document = vt::normalize_wbs_document(vt::wbs_detail_of_reply(std::move(*reply)), std::to_string(i), {});
      n += document ? 1 : 0;
    }
    benchmark::DoNotOptimize(n);
  }
  state.counters["documents"] = kDocuments;
}

// ---------------------------------------------------------------------------

struct ListBench {
  vt::bench::ScratchHome home{"vantorine-wbs-list-bench"};
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  ListBench() {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill(opened->db)) return;
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_wbs_commands(registry);
  }

  bool fill(vt::sql::Connection& db) {
    // Outside a transaction, where the pragma takes effect.
    (void)db.exec("PRAGMA foreign_keys = OFF");
    auto tx = vt::sql::Transaction::begin(db);
    auto rev = db.prepare(
        "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
        "content_sha256, document_number, document_type, customer_name, document_date, due_date, amount_cents, "
        "currency, wbs_status, sanitized_detail_json, imported_at, is_current) VALUES (?1, 't1', 'firma-7', ?2, ?3, "
        "?4, ?5, ?6, ?7, ?8, ?9, 'CHF', ?10, '{}', ?11, ?12)");
    for (int i = 0; i < 2 * kRevisions && rev; ++i) {
      const int doc = i % kRevisions;
      const bool current = i < kRevisions;
      rev->bind_all(vt::new_uuid_v4(), "doc-" + std::to_string(doc), "hash-" + std::to_string(i),
                    "R-" + std::to_string(doc), doc % 7 == 0 ? "F" : "D", "Kunde " + std::to_string(doc % 300),
                    doc % 50 == 0 ? std::optional<std::string>() : std::optional<std::string>("2025-" +
                        std::string(doc % 12 < 9 ? "0" : "") + std::to_string(doc % 12 + 1) + "-" +
                        std::to_string(10 + doc % 18)),
                    std::optional<std::string>("2025-12-31"),
                    doc % 40 == 0 ? std::optional<std::int64_t>() : std::optional<std::int64_t>(1000 + doc),
                    doc % 3 == 0 ? "PAID" : "OPEN", std::to_string(1'750'000'000 + i), current ? 1 : 0);
      if (!rev->run()) {
        error = "revision insert failed";
        return false;
      }
      (void)rev->reset();
    }
    for (int doc = 0; doc < kRevisions; doc += kRevisions / 2000) {
      const std::string id = std::to_string(doc);
      bool ok = vt::sql::execute(db,
                                 "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, "
                                 "wbs_document_id, content_sha256, document_number, document_type, customer_name, "
                                 "document_date, amount_cents, currency, wbs_status, lifecycle_status, created_by, "
                                 "created_at, updated_by, updated_at) VALUES (?1, 't1', 'fy', ?2, ?3, 'R', 'D', 'K', "
                                 "'2025-01-01', 100, 'CHF', 'OPEN', 'posted', 'u', '1', 'u', '1')",
                                 "sd-" + id, "doc-" + id, "hash-" + id)
                    .has_value();
      ok = ok && vt::sql::execute(db,
                                  "INSERT INTO local_accounting_journal_entries (id, tenant_id, booked_on, description, "
                                  "status, created_at) VALUES (?1, 't1', '2025-01-01', 'WBS Rechnung', 'posted', '1')",
                                  "e-" + id)
                     .has_value();
      ok = ok && vt::sql::execute(db,
                                  "INSERT INTO local_journal_source_references (journal_source_reference_id, tenant_id, "
                                  "entry_id, source_kind, source_reference, created_at) VALUES (?1, 't1', ?2, "
                                  "'wbs_sales_document', ?3, '1')",
                                  "link-" + id, "e-" + id, "sd-" + id)
                     .has_value();
      if (doc % 4 == 0) {
        const vt::Bytes nonce(24, static_cast<std::uint8_t>(doc % 251));
        vt::Bytes n = nonce;
        n[0] = static_cast<std::uint8_t>(doc / 251);
        n[1] = static_cast<std::uint8_t>(doc / 251 / 251);
        ok = ok && vt::sql::execute(db,
                                    "INSERT INTO local_journal_entry_attachments (attachment_id, tenant_id, "
                                    "journal_entry_id, blob_id, original_file_name, media_type, plaintext_size, "
                                    "crypto_version, key_version, nonce, plaintext_sha256, storage_status, created_by, "
                                    "created_at, updated_at) VALUES (?1, 't1', ?2, ?3, 'b.pdf', 'application/pdf', 10, "
                                    "1, 1, ?4, ?5, 'ready', 'u', '1', '1')",
                                    "att-" + id, "e-" + id, "blob-" + id, vt::sql::Blob{n},
                                    vt::sql::Blob{vt::Bytes(32, 1)})
                       .has_value();
      }
      if (doc % 10 == 0) {
        ok = ok && vt::sql::execute(db,
                                    "INSERT INTO local_wbs_document_local_statuses VALUES ('t1', ?1, 'historical', 'u', "
                                    "'1')",
                                    "doc-" + id)
                       .has_value();
      }
      if (!ok) {
        error = "booking rows failed";
        return false;
      }
    }
    if (!tx || !tx->commit()) {
      error = "commit failed";
      return false;
    }
    (void)db.exec("PRAGMA foreign_keys = ON");
    (void)db.exec("ANALYZE");
    return true;
  }

  std::string list() { return vt::bench::shell_text(registry, *state, "get_local_wbs_documents", "{}"); }

  // The list row by row: the current revisions in the list's order, each
  // row's local status and its three tests asked on their own.
  std::string reference() {
    auto store = state->store.lock();
    auto& db = (*store)->db;
    auto st = db.prepare(
        "SELECT wbs_document_id, document_number, document_type, customer_name, document_date, due_date, amount_cents, "
        "currency, wbs_status FROM local_wbs_document_revisions WHERE tenant_id = 't1' AND is_current = 1 "
        "ORDER BY document_date DESC, imported_at DESC");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      const std::string id = st->text(0);
      auto opt = [&](int c) -> nlohmann::ordered_json { return st->is_null(c) ? nlohmann::ordered_json() : nlohmann::ordered_json(st->text(c)); };
      nlohmann::ordered_json row;
      row["documentId"] = id;
      row["documentNumber"] = st->text(1);
      row["documentType"] = st->text(2);
      row["customerName"] = st->text(3);
      row["documentDate"] = opt(4);
      row["dueDate"] = opt(5);
      row["amountCents"] = st->is_null(6) ? nlohmann::ordered_json() : nlohmann::ordered_json(st->int64(6));
      row["currency"] = st->text(7);
      row["wbsStatus"] = st->text(8);
      auto status = vt::sql::query_optional_text(db, "SELECT local_status FROM local_wbs_document_local_statuses "
                                                     "WHERE tenant_id = 't1' AND wbs_document_id = ?1", id);
      row["localStatus"] = status && *status ? **status : std::string("active");
      auto one = [&](const char* sql) { return vt::sql::query_int64(db, sql, id).value_or(-100); };
      row["linkedRecordsCount"] =
          one("SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents WHERE tenant_id = 't1' AND wbs_document_id = ?1)") +
          one("SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents d JOIN local_journal_source_references j ON "
              "j.tenant_id = d.tenant_id AND j.source_kind = 'wbs_sales_document' AND j.source_reference = "
              "d.sales_document_id WHERE d.tenant_id = 't1' AND d.wbs_document_id = ?1)") +
          one("SELECT EXISTS (SELECT 1 FROM local_wbs_sales_documents d JOIN local_journal_source_references j ON "
              "j.tenant_id = d.tenant_id AND j.source_kind = 'wbs_sales_document' AND j.source_reference = "
              "d.sales_document_id JOIN local_journal_entry_attachments a ON a.tenant_id = j.tenant_id AND "
              "a.journal_entry_id = j.entry_id AND a.storage_status = 'ready' WHERE d.tenant_id = 't1' AND "
              "d.wbs_document_id = ?1)");
      out.push_back(std::move(row));
    }
    return out.dump();
  }

  // The list's own statement, its columns read and dropped.
  std::size_t list_statement_only() {
    auto store = state->store.lock();
    auto st = (*store)->db.prepare(vt::wbs_document_list_statement());
    st->bind(1, "t1");
    std::size_t bytes = 0;
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < 11; ++c) bytes += (c == 6 || c == 10) ? 8 : st->text(c).size();
    }
    return bytes;
  }

  // The same rows' columns on the same store, read and dropped.
  std::size_t bare_select() {
    auto store = state->store.lock();
    auto st = (*store)->db.prepare(
        "SELECT wbs_document_id, document_number, document_type, customer_name, document_date, due_date, amount_cents, "
        "currency, wbs_status FROM local_wbs_document_revisions WHERE tenant_id = 't1' AND is_current = 1 "
        "ORDER BY document_date DESC, imported_at DESC");
    std::size_t bytes = 0;
    for (;;) {
      auto has = st->step();
      if (!has || !*has) break;
      for (int c = 0; c < 9; ++c) bytes += c == 6 ? 8 : st->text(c).size();
    }
    return bytes;
  }
};

ListBench& list_bench() {
  static ListBench b;
  return b;
}

bool list_checked(benchmark::State& state) {
  auto& b = list_bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  static const bool identical = [&] {
    const std::string fast = b.list();
    const std::string slow = b.reference();
    if (fast != slow) {
      std::size_t at = 0;
      while (at < fast.size() && at < slow.size() && fast[at] == slow[at]) ++at;
      std::fprintf(stderr, "first difference at byte %zu:\n  list: %s\n  ref:  %s\n", at,
                   fast.substr(at > 100 ? at - 100 : 0, 200).c_str(), slow.substr(at > 100 ? at - 100 : 0, 200).c_str());
    }
    return fast == slow;
  }();
  if (!identical) state.SkipWithError("the list differs from the one built row by row");
  return identical;
}

void BM_WbsDocumentListThroughDispatcher(benchmark::State& state) {
  if (!list_checked(state)) return;
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string answer = list_bench().list();
    bytes = answer.size();
    benchmark::DoNotOptimize(answer);
  }
  state.counters["answer_bytes"] = static_cast<double>(bytes);
  state.counters["identical_to_row_by_row"] = 1;
}

// The parts of the list: the rows read into records, then the answer text.
void BM_WbsDocumentListRecordsOnly(benchmark::State& state) {
  if (!list_checked(state)) return;
  for (auto _ : state) {
    auto store = list_bench().state->store.lock();
    auto rows = vt::list_wbs_documents((*store)->db, "t1");
    benchmark::DoNotOptimize(rows);
  }
}

void BM_WbsDocumentListStatementOnly(benchmark::State& state) {
  if (!list_checked(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(list_bench().list_statement_only());
}

void BM_WbsDocumentListBareSelect(benchmark::State& state) {
  if (!list_checked(state)) return;
  for (auto _ : state) benchmark::DoNotOptimize(list_bench().bare_select());
}

// ---------------------------------------------------------------------------
// The booking reads: the worklist and the income view's load.

// `invoices` current invoice revisions "doc-N" (and as many retired ones) of
// tenant t1 with an accrual profile for year "fy": every fourth (N % 4 == 0,
// so amount_cents % 4 == 0 too) has a posted sales document; of the others
// every fifth a booking-draft sales document with an open draft. With
// `payments`, the posted ones carry payments, every third an open payment
// draft and every fifth an observation.
bool fill_bookings(vt::sql::Connection& db, int invoices, bool payments, std::string& error) {
  (void)db.exec("PRAGMA foreign_keys = OFF");
  auto tx = vt::sql::Transaction::begin(db);
  if (!tx || !vt::testing::rows::insert_accounting_profile(db, "t1", "fy", "accrual")) {
    error = "profile failed";
    return false;
  }
  auto rev = db.prepare(
      "INSERT INTO local_wbs_document_revisions (revision_id, tenant_id, wbs_company_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, due_date, amount_cents, "
      "currency, wbs_status, sanitized_detail_json, imported_at, is_current) VALUES (?1, 't1', 'firma-7', ?2, ?3, "
      "?4, 'D', ?5, ?6, '2025-12-31', ?7, 'CHF', 'OPEN', '{}', ?8, ?9)");
  auto sales = db.prepare(
      "INSERT INTO local_wbs_sales_documents (sales_document_id, tenant_id, fiscal_year_id, wbs_document_id, "
      "content_sha256, document_number, document_type, customer_name, document_date, amount_cents, currency, "
      "wbs_status, lifecycle_status, created_by, created_at, updated_by, updated_at) VALUES (?1, 't1', 'fy', ?2, ?3, "
      "'R', 'D', 'K', '2025-01-01', ?4, 'CHF', 'OPEN', ?5, 'u', '1', 'u', '1')");
  auto draft = db.prepare(
      "INSERT INTO local_wbs_revenue_drafts (revenue_draft_id, tenant_id, sales_document_id, booking_date, "
      "draft_status, created_by, created_at, updated_by, updated_at) VALUES (?1, 't1', ?2, '2025-01-01', 'draft', "
      "'u', '1', 'u', '1')");
  auto payment = db.prepare(
      "INSERT INTO local_wbs_payments (payment_id, tenant_id, sales_document_id, payment_draft_id, amount_cents, "
      "payment_date, payment_account_id, reversal_payment_id, posted_at, posted_by) VALUES (?1, 't1', ?2, 'pd', ?3, "
      "'2025-02-01', 'a1020', ?4, '1', 'u')");
  auto payment_draft = db.prepare(
      "INSERT INTO local_wbs_payment_drafts (payment_draft_id, tenant_id, sales_document_id, payment_date, "
      "amount_cents, payment_account_id, draft_status, created_by, created_at, updated_by, updated_at) VALUES (?1, "
      "'t1', ?2, '2025-03-01', 10, 'a1020', 'draft', 'u', ?3, 'u', ?3)");
  auto observation = db.prepare(
      "INSERT INTO local_wbs_payment_observations (observation_id, tenant_id, wbs_document_id, sales_document_id, "
      "content_sha256, wbs_status, observed_paid_cents, candidate_amount_cents, payment_date, observation_kind, "
      "observation_key, observed_at, observed_by) VALUES (?1, 't1', ?2, NULL, ?3, 'PARTIAL_PAID', 50, 50, "
      "'2025-03-02', 'candidate', ?1, '5', 'u')");
  if (!rev || !sales || !draft || !payment || !payment_draft || !observation) {
    error = "prepare failed";
    return false;
  }
  const auto run = [&](vt::sql::Statement& st) {
    const bool ok = st.run().has_value();
    (void)st.reset();
    return ok;
  };
  bool ok = true;
  for (int i = 0; i < 2 * invoices && ok; ++i) {
    const int doc = i % invoices;
    const bool current = i < invoices;
    const std::string id = "doc-" + std::to_string(doc), hash = "hash-" + std::to_string(i);
    const std::int64_t amount = 100'000 + 4 * static_cast<std::int64_t>(doc) + (doc % 4 == 0 ? 0 : 1);
    rev->bind_all(vt::new_uuid_v4(), id, hash, "R-" + std::to_string(doc), "Kunde " + std::to_string(doc % 300),
                  doc % 50 == 0 ? std::optional<std::string>()
                                : std::optional<std::string>("2025-" + std::string(doc % 12 < 9 ? "0" : "") +
                                                             std::to_string(doc % 12 + 1) + "-" +
                                                             std::to_string(10 + doc % 18)),
                  amount, std::to_string(1'750'000'000 + i), current ? 1 : 0);
    ok = run(*rev);
    if (!current || !ok) continue;
    const std::string sd = "sd-" + std::to_string(doc);
    if (doc % 4 == 0) {
      sales->bind_all(sd, id, hash, amount, "posted");
      ok = run(*sales);
      if (payments) {
        payment->bind_all("p-" + std::to_string(doc), sd, 1000 + doc % 7,
                          doc % 8 == 0 ? std::optional<std::string>("rev") : std::nullopt);
        ok = ok && run(*payment);
        payment->bind_all("q-" + std::to_string(doc), sd, 2000, nullptr);
        ok = ok && run(*payment);
        if (doc % 3 == 0) {
          payment_draft->bind_all("pd-" + std::to_string(doc), sd, std::to_string(doc % 5));
          ok = ok && run(*payment_draft);
        }
      }
    } else if (doc % 5 == 0) {
      sales->bind_all(sd, id, hash, amount, "booking_draft");
      ok = run(*sales);
      draft->bind_all("rd-" + std::to_string(doc), sd);
      ok = ok && run(*draft);
    }
    if (payments && doc % 5 == 0) {
      observation->bind_all("o-" + std::to_string(doc), id, hash);
      ok = ok && run(*observation);
    }
  }
  rev = vt::sql::Statement();
  sales = vt::sql::Statement();
  draft = vt::sql::Statement();
  payment = vt::sql::Statement();
  payment_draft = vt::sql::Statement();
  observation = vt::sql::Statement();
  if (!ok || !tx->commit()) {
    error = "booking rows failed";
    return false;
  }
  (void)db.exec("PRAGMA foreign_keys = ON");
  (void)db.exec("ANALYZE");
  return true;
}

struct BookingBench {
  vt::bench::ScratchHome home;
  std::unique_ptr<vt::AppState> state;
  vt::CommandRegistry registry;
  std::string error;

  BookingBench(const char* prefix, int invoices, bool payments) : home(prefix) {
    auto opened = vt::bench::open_signed_in_store(home);
    if (!opened) {
      error = opened.error();
      return;
    }
    if (!fill_bookings(opened->db, invoices, payments, error)) return;
    state = std::make_unique<vt::AppState>(std::move(*opened), vt::new_desktop_login_state(), std::nullopt);
    vt::register_wbs_commands(registry);
  }

  std::string call(const std::string& command, const std::string& args = "{}") {
    return vt::bench::shell_text(registry, *state, command, args);
  }
};

BookingBench& worklist_bench() {
  static BookingBench b("vantorine-wbs-worklist-bench", kWorklist, false);
  return b;
}

// The worklist's rows (the unbooked current invoices: amount_cents % 4 <> 0
// marks them in this book) in its order, read and dropped.
std::size_t worklist_bare_select(BookingBench& b) {
  auto store = b.state->store.lock();
  auto st = (*store)->db.prepare(
      "SELECT wbs_document_id, document_number, customer_name, document_date, amount_cents, currency "
      "FROM local_wbs_document_revisions WHERE tenant_id = 't1' AND is_current = 1 AND amount_cents % 4 <> 0 "
      "ORDER BY document_date IS NULL, document_date DESC, imported_at DESC");
  std::size_t bytes = 0;
  for (;;) {
    auto has = st->step();
    if (!has || !*has) break;
    for (int c = 0; c < 6; ++c) bytes += c == 4 ? 8 : st->text(c).size();
  }
  return bytes;
}

void BM_WbsWorklistThroughDispatcher(benchmark::State& state) {
  auto& b = worklist_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  const std::string first = b.call("get_local_wbs_accounting_worklist");
  auto parsed = nlohmann::json::parse(first, nullptr, false);
  const std::size_t expected = static_cast<std::size_t>(kWorklist - kWorklist / 4);
  if (!parsed.is_array() || parsed.size() != expected) return state.SkipWithError(first.substr(0, 200).c_str());
  std::size_t drafts = 0;
  for (const auto& row : parsed) drafts += row["workflowStatus"] == "revenue_draft" ? 1 : 0;
  for (auto _ : state) {
    std::string answer = b.call("get_local_wbs_accounting_worklist");
    benchmark::DoNotOptimize(answer);
  }
  state.counters["rows"] = static_cast<double>(parsed.size());
  state.counters["revenue_drafts"] = static_cast<double>(drafts);
}

// The worklist's rows read into records, without the dispatcher and the
// answer text.
void BM_WbsWorklistRecordsOnly(benchmark::State& state) {
  auto& b = worklist_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  vt::AccessContext access{"t1", "user-1", {"read", "book"}};
  for (auto _ : state) {
    auto store = b.state->store.lock();
    auto rows = vt::list_wbs_accounting_worklist((*store)->db, access);
    benchmark::DoNotOptimize(rows);
  }
}

void BM_WbsWorklistBareSelect(benchmark::State& state) {
  auto& b = worklist_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(worklist_bare_select(b));
}

// The goal row: the worklist through the dispatcher, sent as the shell
// sends it, beside the bare SELECT, alternated.
void BM_WbsWorklistBesideBareSelect(benchmark::State& state) {
  auto& b = worklist_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  Times list, bare;
  reset_peak_resident();
  for (auto _ : state) {
    const Times l = measured([&] {
      benchmark::DoNotOptimize(
          vt::bench::shell_sent_bytes(b.registry, *b.state, "get_local_wbs_accounting_worklist", "{}"));
    });
    const Times q = measured([&] { benchmark::DoNotOptimize(worklist_bare_select(b)); });
    list.wall_ms += l.wall_ms;
    bare.wall_ms += q.wall_ms;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["worklist_ms"] = list.wall_ms / rounds;
  state.counters["select_ms"] = bare.wall_ms / rounds;
  state.counters["ratio"] = list.wall_ms / bare.wall_ms;
  state.counters["peak_MiB"] = peak_resident_mib();
}

BookingBench& income_bench() {
  static BookingBench b("vantorine-wbs-income-bench", kIncome, true);
  return b;
}

// Every open invoice's booking state in one query: the same five parts the
// command reads, each as the command defines it.
constexpr const char* kIncomeStates =
    "SELECT r.wbs_document_id, d.revenue_draft_id, bs.sales_document_id, ps.sales_document_id, ps.amount_cents, "
    "ps.amount_cents - (SELECT ifnull(sum(p.amount_cents), 0) FROM local_wbs_payments p WHERE p.tenant_id = 't1' "
    "AND p.sales_document_id = ps.sales_document_id AND p.reversal_payment_id IS NULL), "
    "(SELECT pd.payment_draft_id FROM local_wbs_payment_drafts pd WHERE pd.tenant_id = 't1' "
    "AND pd.sales_document_id = ps.sales_document_id AND pd.draft_status = 'draft' "
    "ORDER BY pd.created_at DESC, pd.payment_draft_id DESC LIMIT 1), "
    "(SELECT o.candidate_amount_cents FROM local_wbs_payment_observations o WHERE o.tenant_id = 't1' "
    "AND o.wbs_document_id = r.wbs_document_id AND o.content_sha256 = r.content_sha256 AND ps.sales_document_id "
    "IS NOT NULL AND (o.sales_document_id IS NULL OR o.sales_document_id = ps.sales_document_id) "
    "ORDER BY o.observed_at DESC, o.observation_id DESC LIMIT 1) "
    "FROM local_wbs_document_revisions r "
    "LEFT JOIN local_wbs_sales_documents bs ON bs.tenant_id = 't1' AND bs.wbs_document_id = r.wbs_document_id "
    "AND bs.content_sha256 = r.content_sha256 AND bs.lifecycle_status = 'booking_draft' "
    "LEFT JOIN local_wbs_revenue_drafts d ON d.tenant_id = 't1' AND d.sales_document_id = bs.sales_document_id "
    "AND d.draft_status = 'draft' "
    "LEFT JOIN local_wbs_sales_documents ps ON ps.tenant_id = 't1' AND ps.wbs_document_id = r.wbs_document_id "
    "AND ps.content_sha256 = r.content_sha256 AND ps.lifecycle_status = 'posted' "
    "WHERE r.tenant_id = 't1' AND r.is_current = 1 AND upper(trim(r.document_type)) IN ('D', 'INVOICE') "
    "AND NOT EXISTS (SELECT 1 FROM local_wbs_document_local_statuses h WHERE h.tenant_id = 't1' "
    "AND h.wbs_document_id = r.wbs_document_id AND h.local_status = 'historical')";

// document id -> "draft|posted remaining|payment draft|candidate", from the query.
std::map<std::string, std::string> states_by_query(BookingBench& b) {
  auto store = b.state->store.lock();
  auto st = (*store)->db.prepare(kIncomeStates);
  std::map<std::string, std::string> out;
  for (;;) {
    auto has = st->step();
    if (!has || !*has) break;
    const auto t = [&](int c) { return st->is_null(c) ? std::string("-") : st->text(c); };
    out[st->text(0)] = t(1) + "|" + (st->is_null(3) ? "-" : t(3) + " " + t(5)) + "|" + t(6) + "|" + t(7);
  }
  return out;
}

// The same from the commands' answers.
std::string state_text(const nlohmann::json& s) {
  const auto id = [](const nlohmann::json& v, const char* key) {
    return v.is_null() ? std::string("-") : v[key].is_null() ? std::string("-") : v[key].dump();
  };
  std::string out = s["revenueDraft"].is_null() ? "-" : s["revenueDraft"]["revenueDraftId"].get<std::string>();
  out += "|";
  out += s["postedInvoice"].is_null() ? "-"
                                      : s["postedInvoice"]["salesDocumentId"].get<std::string>() + " " +
                                            s["postedInvoice"]["remainingAmountCents"].dump();
  out += "|";
  out += s["paymentDraft"].is_null() ? "-" : s["paymentDraft"]["paymentDraftId"].get<std::string>();
  out += "|";
  out += id(s["paymentObservation"], "candidateAmountCents");
  return out;
}

// The ids the view shows: the listed documents not marked historical, read
// with the shell's own JSON reader (the screen reads the list with the web
// view's; a reader of std::map objects took a quarter of the load).
std::vector<std::string> income_ids(const std::string& list_text) {
  std::vector<std::string> ids;
  auto list = vt::json::parse(list_text);
  if (!list || !list->is_array()) return ids;
  for (const auto& d : list->array()->rest) {
    const auto* o = d.object();
    const auto* id = o ? o->find("documentId") : nullptr;
    const auto* status = o ? o->find("localStatus") : nullptr;
    if (!id || !id->string() || !status) continue;
    if (status->string() && *status->string() == "historical") continue;
    ids.push_back(*id->string());
  }
  return ids;
}

// The batched read's arguments as text.
std::string booking_states_request(const std::vector<std::string>& ids) {
  std::string out = R"({"request":{"documentIds":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ',';
    vt::json_text::append_string(out, ids[i]);
  }
  return out + "]}}";
}

// The view's load: the list, then the states of every open invoice in one
// call; the count of states read.
std::size_t income_load(BookingBench& b, std::map<std::string, std::string>* states) {
  const auto ids = income_ids(b.call("get_local_wbs_documents"));
  if (ids.empty()) return 0;
  const std::string answer = b.call("get_local_wbs_booking_states", booking_states_request(ids));
  if (!states) {
    benchmark::DoNotOptimize(answer);
    return ids.size();
  }
  auto parsed = nlohmann::json::parse(answer, nullptr, false);
  if (!parsed.is_array() || parsed.size() != ids.size()) return 0;
  for (std::size_t i = 0; i < ids.size(); ++i) (*states)[ids[i]] = state_text(parsed[i]);
  return ids.size();
}

// The load as the view made it before: one state call per open invoice.
std::size_t income_load_one_call_each(BookingBench& b, std::map<std::string, std::string>* states) {
  std::size_t n = 0;
  for (const auto& id : income_ids(b.call("get_local_wbs_documents"))) {
    const std::string answer =
        b.call("get_local_wbs_booking_state", R"({"request":{"documentId":)" + nlohmann::json(id).dump() + "}}");
    if (states) (*states)[id] = state_text(nlohmann::json::parse(answer));
    else benchmark::DoNotOptimize(answer);
    ++n;
  }
  return n;
}

// Before timing: the batched states, the states asked one by one and the
// query's, all the same.
bool income_checked(benchmark::State& state) {
  auto& b = income_bench();
  if (!b.error.empty()) {
    state.SkipWithError(b.error.c_str());
    return false;
  }
  static const bool same = [&] {
    std::map<std::string, std::string> batched, each;
    income_load(b, &batched);
    income_load_one_call_each(b, &each);
    const auto by_query = states_by_query(b);
    if (batched != by_query) {
      for (const auto& [id, text] : by_query) {
        if (batched[id] != text) {
          std::fprintf(stderr, "%s: commands %s, query %s\n", id.c_str(), batched[id].c_str(), text.c_str());
          break;
        }
      }
    }
    return batched == by_query && each == by_query && by_query.size() == static_cast<std::size_t>(kIncome);
  }();
  if (!same) state.SkipWithError("the states differ from the query's");
  return same;
}

void BM_WbsIncomeLoadThroughDispatcher(benchmark::State& state) {
  if (!income_checked(state)) return;
  std::size_t n = 0;
  for (auto _ : state) n = income_load(income_bench(), nullptr);
  state.counters["states"] = static_cast<double>(n);
}

void BM_WbsIncomeLoadOneCallEach(benchmark::State& state) {
  if (!income_checked(state)) return;
  std::size_t n = 0;
  for (auto _ : state) n = income_load_one_call_each(income_bench(), nullptr);
  state.counters["states"] = static_cast<double>(n);
}

// The goal row: the view's load beside the one query, alternated.
void BM_WbsIncomeLoadBesideQuery(benchmark::State& state) {
  if (!income_checked(state)) return;
  auto& b = income_bench();
  Times load, query;
  reset_peak_resident();
  for (auto _ : state) {
    const Times l = measured([&] { benchmark::DoNotOptimize(income_load(b, nullptr)); });
    const Times q = measured([&] { benchmark::DoNotOptimize(states_by_query(b)); });
    load.wall_ms += l.wall_ms;
    query.wall_ms += q.wall_ms;
  }
  const double rounds = static_cast<double>(state.iterations());
  state.counters["load_ms"] = load.wall_ms / rounds;
  state.counters["query_ms"] = query.wall_ms / rounds;
  state.counters["ratio"] = load.wall_ms / query.wall_ms;
  state.counters["peak_MiB"] = peak_resident_mib();
}

// The states alone: one domain call per open invoice, without the
// dispatcher, the session and the answer text.
void BM_WbsIncomeStatesRecordsOnly(benchmark::State& state) {
  auto& b = income_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  vt::AccessContext access{"t1", "user-1", {"read", "book"}};
  std::vector<std::string> ids;
  for (int i = 0; i < kIncome; ++i) ids.push_back("doc-" + std::to_string(i));
  for (auto _ : state) {
    auto store = b.state->store.lock();
    for (const auto& id : ids) benchmark::DoNotOptimize(vt::load_wbs_booking_state((*store)->db, access, id));
  }
}

// The floor under the load: as many calls of a command that reads one row
// (the connection status), each opening its session like every command.
void BM_WbsIncomeSameCallsOfATrivialCommand(benchmark::State& state) {
  auto& b = income_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) {
    for (int i = 0; i <= kIncome; ++i) benchmark::DoNotOptimize(b.call("get_local_wbs_connection_status"));
  }
  state.counters["calls"] = kIncome + 1;
}

void BM_WbsIncomeStatesBareQuery(benchmark::State& state) {
  auto& b = income_bench();
  if (!b.error.empty()) return state.SkipWithError(b.error.c_str());
  for (auto _ : state) benchmark::DoNotOptimize(states_by_query(b));
}

}  // namespace

BENCHMARK(BM_WbsFetchRepliesAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsNormalizeOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsSyncFirstImport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsSyncAgain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsSyncBesideFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsDocumentListThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsDocumentListRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsDocumentListStatementOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsDocumentListBareSelect)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsWorklistThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsWorklistRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsWorklistBareSelect)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_WbsWorklistBesideBareSelect)->Unit(benchmark::kMillisecond)->Iterations(60);
BENCHMARK(BM_WbsIncomeLoadThroughDispatcher)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsIncomeLoadOneCallEach)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsIncomeLoadBesideQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_WbsIncomeStatesRecordsOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsIncomeSameCallsOfATrivialCommand)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WbsIncomeStatesBareQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
