// The receipts of the backup and restore benchmarks: 2,048 of 512 KiB (1 GiB),
// half random bytes, half text, each starting like a PDF, from a fixed seed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>

#include "shared/bytes.h"

namespace vt::bench {

inline constexpr std::size_t kReceipts = 2'048;
inline constexpr std::size_t kReceiptBytes = 512 * 1024;
inline constexpr std::uint64_t kReceiptSeed = 20261227;

inline Bytes receipt(std::mt19937_64& rng, std::size_t index) {
  Bytes b(kReceiptBytes);
  if (index % 2 == 0) {
    for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
  } else {
    static const char* words[] = {"Rechnung ", "Betrag ", "CHF ", "Lieferant ", "Zahlbar ", "innert ", "30 ",
                                  "Tagen ", "Mehrwertsteuer ", "Position ", "Menge ", "Preis\n"};
    std::size_t at = 0;
    while (at < b.size()) {
      const char* w = words[rng() % 12];
      for (const char* p = w; *p && at < b.size(); ++p) b[at++] = static_cast<std::uint8_t>(*p);
    }
  }
  const char sig[] = "%PDF-";
  for (int i = 0; i < 5; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sig[i]);
  return b;
}

}  // namespace vt::bench
