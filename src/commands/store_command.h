// The guarded command: every command that works on the store is one of these.
//
// It reads the managed state, decodes the data arguments by key, takes the
// store lock, opens the `Session` (authorization/session.h) under the
// requirement the registration declares, runs the body and answers with its
// result written as JSON or its failure's text, in this one order for every
// command. The requirement is listed with the command in the registry
// (`CommandRegistry::listing`).
//
// Declaring and registering a command:
//
//   // A requirement of the command's own, when its refusal text is its own;
//   // the common ones are in authorization/requirements.h.
//   constexpr Requirement kBook =
//       requirement::kTenantRead.permission(PermissionRule::Book, journal_text::kManualBookingNotAllowed)
//           .named("manual booking");
//
//   // The body takes the session and the decoded arguments and returns
//   // std::expected<R, E>: R a record with to_json (or Json, a vector of
//   // records, std::monostate for null, std::optional for null when absent),
//   // E a Failure (shared/failure.h) or anything that converts to one (a
//   // German text, an AccountingError, a sql::Error).
//   std::expected<LocalJournalEntry, Failure> post_entry(Session& session, LocalJournalActionInput request) {
//     auto entry = post_journal_entry(session, request.entry_id);
//     if (!entry) return std::unexpected(std::move(entry.error()));   // forwarded unchanged
//     return std::move(*entry);
//   }
//
//   void register_journal_commands(CommandRegistry& r) {
//     // One argument: read under the key "request".
//     r.add("post_local_journal_entry", store_command<LocalJournalActionInput>(kBook, post_entry));
//     // No argument.
//     r.add("get_local_chart_accounts", store_command<>(requirement::kAccountingRead, list_accounts));
//     // Another key.
//     r.add("get_local_journal", store_command<JournalFilter>(requirement::kTenantRead, "filter", list_entries));
//     // Several keys, read in this order.
//     r.add("get_local_accounting_dashboard",
//           store_command<std::int32_t, std::uint8_t>(requirement::kTenantRead, {"year", "month"}, dashboard));
//   }
//
// A command that must do something outside the store lock (a file dialog,
// clearing another part of the state) stays a `state_command` or an
// `app_state_command` and opens its session with `with_session`, which
// applies the requirement in the same order.
#pragma once

#include <array>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "authorization/requirements.h"
#include "authorization/session.h"
#include "commands/app_state.h"
#include "commands/command.h"

namespace vt {

namespace detail {

template <class... Args, class Body>
GuardedCommand make_store_command(const Requirement& requirement, std::array<std::string_view, sizeof...(Args)> keys,
                                  Body body) {
  CommandHandler handler = [requirement, keys, body](const Invocation& call) -> CommandAnswer {
    if (call.arguments_only) return arguments_answer<Args...>(call, keys);
    auto state = read_state(call);
    if (!state) return std::unexpected(Json(std::move(state.error())));
    auto args = read_arguments<Args...>(call, keys, std::index_sequence_for<Args...>{});
    if (!args) return std::unexpected(Json(std::move(args.error())));
    return run_body([&]() -> CommandAnswer {
      auto store = (*state)->store.lock();
      if (!store) return std::unexpected(Json(std::move(store.error())));
      auto session = open_session(**store, requirement);
      if (!session) return std::unexpected(Json(std::move(session.error().text)));
      return answer_from(std::apply([&](auto&&... a) { return body(*session, std::move(a)...); }, std::move(*args)));
    });
  };
  return GuardedCommand{std::move(handler), requirement};
}

}  // namespace detail

// Takes the store lock, opens the session under `requirement` and runs
// `work(session)`, which returns std::expected<R, E>; the lock is released
// when it returns. Failures come back as Failure.
template <class Work>
auto with_session(AppState& state, const Requirement& requirement, Work work)
    -> std::expected<typename std::invoke_result_t<Work, Session&>::value_type, Failure> {
  auto store = state.store.lock();
  if (!store) return std::unexpected(Failure(std::move(store.error())));
  auto session = open_session(**store, requirement);
  if (!session) return std::unexpected(std::move(session.error()));
  auto result = work(*session);
  if (!result) return std::unexpected(Failure(std::move(result.error())));
  if constexpr (std::is_void_v<typename std::invoke_result_t<Work, Session&>::value_type>) return {};
  else return std::move(*result);
}

// No argument, or one argument under the key "request".
template <class... Args, class Body>
  requires(sizeof...(Args) <= 1)
GuardedCommand store_command(const Requirement& requirement, Body body) {
  if constexpr (sizeof...(Args) == 0) {
    return detail::make_store_command<>(requirement, {}, std::move(body));
  } else {
    return detail::make_store_command<Args...>(requirement, {"request"}, std::move(body));
  }
}

// One argument under its own key.
template <class Arg, class Body>
GuardedCommand store_command(const Requirement& requirement, std::string_view key, Body body) {
  return detail::make_store_command<Arg>(requirement, {key}, std::move(body));
}

// Arguments under their own keys, read in the order of the keys (the first
// that fails is the one reported), as `state_command` takes them.
template <class... Args, class Body>
  requires(sizeof...(Args) >= 1)
GuardedCommand store_command(const Requirement& requirement, std::array<std::string_view, sizeof...(Args)> keys,
                             Body body) {
  return detail::make_store_command<Args...>(requirement, keys, std::move(body));
}

}  // namespace vt
