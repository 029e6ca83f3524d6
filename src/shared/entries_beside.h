// Entries of one archive read by several readers at once: the archive's own
// reader on the calling thread and readers beside it on threads of their own.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace vt {

// The most readers of one archive at a time: its own and up to three beside
// it, each on a processor of its own where there are enough.
inline std::size_t beside_reader_count(std::size_t entries) {
  const std::size_t processors = std::max(1u, std::thread::hardware_concurrency());
  return std::max<std::size_t>(1, std::min({entries, processors, std::size_t{4}}));
}

// Entries 0 .. count-1 shared among `own` and readers `open_beside()` gives
// (an Outcome of the reader type; one that fails is not used), each entry
// read once, by `read(reader, i)`, which answers whether entry i failed.
// Where a reader cannot be opened or its thread not started, the others read
// its share. Once an entry has failed, no later one is begun (the caller
// takes the results in order and stops at the first failure). What a reader
// throws is thrown here after all have ended, as if this thread had read
// the entry: its own first, then those beside in their order.
template <class Reader, class OpenBeside, class Read>
void read_entries_beside(const Reader& own, std::size_t count, OpenBeside&& open_beside, Read&& read) {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> first_failed{count};
  const auto read_share = [&](const Reader& reader) {
    for (;;) {
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= count || i > first_failed.load(std::memory_order_relaxed)) return;
      if (read(reader, i)) {
        std::size_t seen = first_failed.load(std::memory_order_relaxed);
        while (i < seen && !first_failed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
        }
      }
    }
  };
  std::vector<Reader> others;
  const std::size_t wanted = beside_reader_count(count);
  for (std::size_t k = 1; k < wanted; ++k) {
    auto other = open_beside();
    if (!other) break;
    others.push_back(std::move(*other));
  }
  std::vector<std::exception_ptr> thrown(others.size());
  std::vector<std::thread> threads;
  for (std::size_t k = 0; k < others.size(); ++k) {
    try {
      threads.emplace_back([&, k] {
        try {
          read_share(others[k]);
        } catch (...) {
          thrown[k] = std::current_exception();
          first_failed.store(0, std::memory_order_relaxed);
        }
      });
    } catch (const std::system_error&) {
      break;
    }
  }
  std::exception_ptr thrown_here;
  try {
    read_share(own);
  } catch (...) {
    thrown_here = std::current_exception();
    first_failed.store(0, std::memory_order_relaxed);
  }
  for (auto& t : threads) t.join();
  if (thrown_here) std::rethrow_exception(thrown_here);
  for (const auto& e : thrown)
    if (e) std::rethrow_exception(e);
}

}  // namespace vt
