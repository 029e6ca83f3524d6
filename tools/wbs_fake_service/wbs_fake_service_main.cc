// vantorine-wbs-fake: the WBS stand-in service for browser tests and
// development builds. See README.md.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixtures/wbs_fake_service.h"

namespace {

using vt::testing::WbsFakeDocument;
using vt::testing::wbs_fake_bill;

// Three invoices (one of 2024, before the browser tests' active year), one
// partly paid with its articles, and an offer.
std::vector<WbsFakeDocument> sample_documents() {
  return {
      {"1001",
       wbs_fake_bill("R-2025-001", "D", "Müller Garten AG", "2025-03-14", "OPEN", 129'000,
                     R"("due_date":"2025-04-13","articles":[{"name":"Gartenpflege","qty":6,"price":"150.00"},)"
                     R"({"name":"Heckenschnitt","description":"Frühling","quantity":2,"unit_price":195}],)"
                     R"("apiToken":"nie-zeigen","contact":{"customerName":"Petra Müller","client_secret":"x"})"),
       ""},
      {"1002",
       wbs_fake_bill("R-2025-002", "D", "Beispiel GmbH", "2025-05-02", "PARTIAL_PAID", 54'000,
                     R"("paid_amount":"200.00","payment_date":"2025-05-20")"),
       ""},
      {"1003", wbs_fake_bill("R-2024-117", "D", "Altkunde AG", "2024-11-28", "PAID", 21'550, R"("payment_date":"2024-12-15")"),
       ""},
      {"1004", wbs_fake_bill("A-2025-009", "F", "Neukunde AG", "2025-06-01", "SENT", 88'000), ""},
  };
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string tls_dir = vt::testing::WbsFakeService::default_tls_dir().string();
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--tls-dir" && i + 1 < argc) {
      tls_dir = argv[++i];
    } else {
      std::cerr << "usage: vantorine-wbs-fake [--port N] [--tls-dir DIR]\n";
      return 2;
    }
  }
  try {
    vt::testing::WbsFakeService service(vt::testing::WbsFakeService::Certificate::Trusted, port, tls_dir);
    service.set_documents(sample_documents());
    const nlohmann::json ready = {{"origin", service.origin()},
                                  {"caFile", vt::testing::WbsFakeService::ca_file(tls_dir)}};
    std::cout << ready.dump() << std::endl;
    // Serves until standard input closes.
    for (int c = std::getchar(); c != EOF; c = std::getchar()) {
    }
  } catch (const std::exception& e) {
    std::cerr << "vantorine-wbs-fake: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
