// The cash-book commands as the black-box tests call them through
// vantorine-headless: request builders, the answer's text and the texts.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace vt::testing::cash_calls {

using Json = nlohmann::ordered_json;

inline constexpr const char* kAmbiguous =
    "Kassenkonto, Zahlungsnachweis oder Belegbezug ist nicht eindeutig und vollständig.";
inline constexpr const char* kNotConfigured =
    "Ein aktives, direkt buchbares Kassenkonto mit Rolle und Eröffnungssaldo muss konfiguriert sein.";
inline constexpr const char* kLocked =
    "Der Eröffnungsbestand kann nicht mehr geändert werden, da bereits definitive Kassenbewegungen vorhanden sind.";
inline constexpr const char* kNoYear = "Für den aktiven Mandanten ist kein gültiges Geschäftsjahr ausgewählt.";
inline constexpr const char* kStorage = "Das Kassenbuch befindet sich in einem ungültigen Speicherzustand.";
inline constexpr const char* kReviewRequired = "Für diese Aktion fehlt die Prüfberechtigung.";
inline constexpr const char* kReversalNotAllowed =
    "Die Kassenbewegung kann nur einmal mit einem begründeten Gegenbeleg storniert werden.";

inline std::string negative(std::int64_t amount, std::int64_t balance) {
  return "Die Barausgabe über " + std::to_string(amount) + " Rappen würde den Kassensaldo von " +
         std::to_string(balance) + " auf " + std::to_string(balance - amount) +
         " Rappen senken. Die definitive Bewegung wurde blockiert.";
}

// The error text of an answer, or the whole answer when it succeeded.
inline std::string err(const Json& answer) {
  return answer.contains("err") && answer["err"].is_string() ? answer["err"].get<std::string>() : answer.dump();
}

inline Json request(Json body) { return Json{{"request", std::move(body)}}; }

inline Json draft(std::int64_t amount, Json reference = nullptr, const std::string& date = "2025-03-10",
                  const std::string& description = "Büromaterial", const std::string& supplier = "s1",
                  const std::string& category = "a6000") {
  return request({{"supplierId", supplier},
                  {"receiptReference", std::move(reference)},
                  {"occurredOn", date},
                  {"description", description},
                  {"amountMinor", amount},
                  {"categoryAccountId", category}});
}
inline Json finalize(const std::string& document) { return request({{"documentId", document}}); }
inline Json refund(const std::string& movement, std::int64_t amount, Json reference = nullptr,
                   const std::string& date = "2025-03-20") {
  return request({{"originalMovementId", movement},
                  {"occurredOn", date},
                  {"amountMinor", amount},
                  {"receiptReference", std::move(reference)}});
}
inline Json pay(const std::string& item, std::int64_t amount, Json reference = nullptr,
                const std::string& date = "2025-05-02") {
  return request(
      {{"openItemId", item}, {"paymentDate", date}, {"amountMinor", amount}, {"receiptReference", std::move(reference)}});
}
inline Json reimburse(const std::string& document, std::int64_t amount, Json reference = nullptr,
                      const std::string& date = "2025-05-03") {
  return request({{"privateExpenseDocumentId", document},
                  {"paymentDate", date},
                  {"amountMinor", amount},
                  {"receiptReference", std::move(reference)}});
}
inline Json opening(std::int64_t amount) { return request({{"amountMinor", amount}}); }
inline Json reverse(const std::string& movement, const std::string& reason) {
  return request({{"movementId", movement}, {"reason", reason}});
}

}  // namespace vt::testing::cash_calls
