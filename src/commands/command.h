// The command interface between the web interface and the back end: one call
// (`Invocation`), its answer, the registry of named commands and the wrapper
// helpers with which every subsystem serves its commands.
//
// A subsystem exposes `void register_<subsystem>_commands(CommandRegistry&)`
// and registers each command whose body exists. A command that works on the
// store is a guarded command (commands/store_command.h):
//
//   registry.add("post_local_journal_entry", store_command<LocalJournalActionInput>(kManualBooking, body));
//
// Commands on other parts of the state use `state_command`,
// `app_state_command` or `stateless_command` below. Every wrapper reads the
// managed state, then each data argument by its key (decoded through
// shared/decode.h), rejects before the body runs when one fails, and answers
// with the result written as JSON or the body's failure text.
#pragma once

#include <array>
#include <cstddef>
#include <exception>
#include <expected>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "authorization/session.h"
#include "shared/app_handle.h"
#include "shared/decode.h"
#include "shared/encode.h"
#include "shared/encode_text.h"
#include "shared/failure.h"
#include "shared/json_strict.h"
#include "shared/json_text.h"

namespace vt {

struct AppState;

using Json = nlohmann::ordered_json;

// The answer of one call: the result value, or the rejection value (a JSON
// string for every error of this system).
using CommandAnswer = std::expected<Json, Json>;

struct Invocation {
  std::string command;
  // The arguments by key. Nothing when the shell delivered raw bytes
  // instead of JSON (no command accepts those).
  std::optional<json::Object> payload;
  AppState* state = nullptr;  // nothing before the start-up hook registered it
  AppHandle* app = nullptr;
  // Decode the data arguments only: the body does not run, and the answer is
  // the decoded arguments written back by key (shared/encode.h), or null
  // when an argument type has no encoding. Used to check argument records.
  bool arguments_only = false;
};

using CommandHandler = std::function<CommandAnswer(const Invocation&)>;

// A handler with the requirement it applies before its body (see
// commands/store_command.h).
struct GuardedCommand {
  CommandHandler handler;
  Requirement requirement;
};

// One registered command and its requirement (nothing for a command that
// applies none of its own: login, state and stateless commands).
struct ListedCommand {
  std::string name;
  std::optional<Requirement> requirement;
};

// Command names are ASCII snake case of 17 to 60 bytes; the registry groups
// them by length so that a lookup compares only names of the call's length.
class CommandRegistry {
 public:
  static constexpr std::size_t kMinNameLength = 17;
  static constexpr std::size_t kMaxNameLength = 60;

  // False (and nothing registered) for a name outside the length range or
  // one already registered.
  bool add(std::string_view name, CommandHandler handler);
  bool add(std::string_view name, GuardedCommand command);
  // Exact, case-sensitive match; nothing for any other name.
  const CommandHandler* find(std::string_view name) const;
  std::vector<std::string> names() const;
  // Every command with its requirement, in the order of names().
  std::vector<ListedCommand> listing() const;
  std::size_t size() const;

 private:
  struct Entry {
    std::string name;
    CommandHandler handler;
    std::optional<Requirement> requirement;
  };
  bool add_entry(std::string_view name, CommandHandler handler, std::optional<Requirement> requirement);
  std::array<std::vector<Entry>, kMaxNameLength + 1> by_length_;
};

// Runs the command named by the call. Nothing when the name is not
// registered: the call has not been answered (see `not_found_answer`).
std::optional<CommandAnswer> dispatch_command(const CommandRegistry& registry, const Invocation& call);
// The shell's rejection of an unknown name: "Command <name> not found".
CommandAnswer not_found_answer(std::string_view name);
// dispatch_command, answering unknown names with not_found_answer.
CommandAnswer dispatch_or_reject(const CommandRegistry& registry, const Invocation& call);

// ---------------------------------------------------------------------------
// Wrapper pieces. Every failure text is English and fixed.

// "invalid args `KEY` for command `NAME`: DETAIL"
std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view detail);
// "state not managed for field `state` on command `NAME`. You must call `.manage()` before using this command"
std::string state_not_managed_text(std::string_view command);

// The JSON value under `key`, or the invalid-args text (missing key, bytes
// payload, key repeated in the payload).
std::expected<const json::Value*, std::string> argument_value(const Invocation& call, std::string_view key);

// Decodes one data argument (a record, `year`, `month`, `marker`, ...).
template <class T>
std::expected<T, std::string> read_command_argument(std::string_view command, std::string_view key,
                                                    const json::Value& value) {
  auto decoded = decode::decode_value<T>(value);
  if (!decoded) return std::unexpected(invalid_args_text(key, command, decoded.error()));
  return std::move(*decoded);
}

template <class T>
std::expected<T, std::string> read_argument(const Invocation& call, std::string_view key) {
  auto value = argument_value(call, key);
  if (!value) return std::unexpected(std::move(value.error()));
  return read_command_argument<T>(call.command, key, **value);
}

std::expected<AppState*, std::string> read_state(const Invocation& call);

// Result writing: a record that declares its fields (`decoding()`, see
// shared/decode.h) is written from that declaration by shared/encode.h:
// camelCase keys in field order, null for absent values. Other results
// provide `void to_json(Json&, const T&)` (found by nlohmann through
// argument-dependent lookup) with the same rules. Bodies without a result
// return std::monostate (JSON null); an optional result that is absent is null.
template <class T>
inline constexpr bool is_optional_v = false;
template <class T>
inline constexpr bool is_optional_v<std::optional<T>> = true;

// A value the shell's writer copies as it stands: JSON text already written
// (a binary value of its own subtype, never a byte result).
inline constexpr std::uint64_t kPreWrittenJsonSubtype = 0x4a;
Json pre_written_json(std::string text);
// A large pre-written text is held as an array that begins with an empty
// binary value of this subtype; the strings after it are pieces of the text,
// which the writer copies one after the other (no brackets, no commas, no
// escapes): it never lies in one block that grows by copying itself.
inline constexpr std::uint64_t kPreWrittenPieceSubtype = 0x4b;

namespace detail {

inline constexpr std::size_t kAnswerPieceBytes = std::size_t{1} << 16;
// Room a piece keeps beyond its cut for the value that crosses it.
inline constexpr std::size_t kAnswerPieceRoom = 1024;

// The text of a one-pass answer, cut into pieces between its values.
struct AnswerPieces {
  std::string scratch;
  Json pieces = Json::array();

  // The written text becomes a piece as it is (no copy, unless a long value
  // left it much more room than it fills); writing goes on in a new one.
  void cut() {
    if (pieces.empty()) pieces.push_back(Json::binary(Json::binary_t::container_type{}, kPreWrittenPieceSubtype));
    if (scratch.capacity() > scratch.size() + scratch.size() / 8) scratch.shrink_to_fit();
    pieces.push_back(Json(std::move(scratch)));
    scratch = std::string();
    scratch.reserve(kAnswerPieceBytes + kAnswerPieceRoom);
  }
  void cut_when_full() {
    if (scratch.size() >= kAnswerPieceBytes) cut();
  }
  Json finish() {
    if (pieces.empty()) return pre_written_json(std::move(scratch));
    if (!scratch.empty()) cut();
    return std::move(pieces);
  }
  // The text another writer made of what comes here, taken over whole.
  void splice(AnswerPieces&& ahead) {
    if (ahead.pieces.empty()) {
      scratch.append(ahead.scratch);
      return;
    }
    if (!scratch.empty()) cut();
    if (pieces.empty()) pieces.push_back(Json::binary(Json::binary_t::container_type{}, kPreWrittenPieceSubtype));
    auto& taken = ahead.pieces.get_ref<Json::array_t&>();
    for (auto piece = std::next(taken.begin()); piece != taken.end(); ++piece) pieces.push_back(std::move(*piece));
    scratch = std::move(ahead.scratch);
  }
};

template <class T>
inline constexpr bool is_vector_v = false;
template <class T>
inline constexpr bool is_vector_v<std::vector<T>> = true;

// The bytes decode::TextEncoder<T> writes, with a cut allowed after every
// element of a list. A value that is not const is given up as it is
// written: each element of a list is emptied once written (and the list
// itself at its end), so that the value and its text never lie side by side
// whole.
template <class V, class T = std::remove_const_t<V>>
bool write_answer_pieces(AnswerPieces& out, V& value);

// The fields of a record that opted in, in their order, each member's value
// written by `member_text`.
template <class V, class F>
bool write_record_pieces(AnswerPieces& out, V& value, F&& member_text) {
  constexpr auto spec = std::remove_const_t<V>::decoding();
  bool ok = true;
  bool first = true;
  out.scratch.push_back('{');
  std::apply(
      [&](const auto&... f) {
        (
            [&] {
              if (!ok) return;
              if (!first) out.scratch.push_back(',');
              first = false;
              ok = json_text::append_string(out.scratch, f.key);
              out.scratch.push_back(':');
              ok = ok && member_text(value.*(f.member));
            }(),
            ...);
      },
      spec.fields);
  out.scratch.push_back('}');
  return ok;
}

template <class V, class T>
bool write_answer_pieces(AnswerPieces& out, V& value) {
  if constexpr (is_vector_v<T>) {
    using E = typename T::value_type;
    constexpr bool give_up = !std::is_const_v<V> && std::is_class_v<E>;
    out.scratch.push_back('[');
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (i > 0) out.scratch.push_back(',');
      if (!write_answer_pieces(out, value[i])) return false;
      if constexpr (give_up) value[i] = E{};
      out.cut_when_full();
    }
    out.scratch.push_back(']');
    if constexpr (give_up) T().swap(value);
    return true;
  } else if constexpr (decode::DeclaredRecord<T> && decode::answer_written_in_one_pass<T>) {
    // A record that opted in is written from its declaration (any other may
    // have a writer of its own, which writes it whole).
    return write_record_pieces(out, value, [&](auto& member) { return write_answer_pieces(out, member); });
  } else {
    return decode::TextEncoder<T>::write(out.scratch, value);
  }
}

// The record `value` as write_answer_pieces writes it, given up as it is
// written, but with one member written (by `write_ahead`) before the others
// and its text then set in its place: for a member that holds more than its
// text, whose room the other members' text then takes. A text refused
// leaves every text not yet written where it was, so the value form of
// what is left names the same first refused text.
template <class R, class M, class W>
bool write_record_pieces_ahead(AnswerPieces& out, R& value, M R::*ahead, W&& write_ahead) {
  AnswerPieces early;
  if (!write_ahead(early, value.*ahead)) return false;
  return write_record_pieces(out, value, [&](auto& member) {
    if (static_cast<const void*>(&member) != static_cast<const void*>(&(value.*ahead)))
      return write_answer_pieces(out, member);
    out.splice(std::move(early));
    return true;
  });
}
template <class R, class M>
bool write_record_pieces_ahead(AnswerPieces& out, R& value, M R::*ahead) {
  return write_record_pieces_ahead(out, value, ahead, [](AnswerPieces& o, M& member) { return write_answer_pieces(o, member); });
}

}  // namespace detail

// given_up_result_json with one member written ahead (see
// write_record_pieces_ahead); the bytes are the same.
template <class R, class M, class... W>
Json given_up_result_json_ahead(R value, M R::*ahead, W&&... write_ahead) {
  detail::AnswerPieces pieces;
  if (detail::write_record_pieces_ahead(pieces, value, ahead, std::forward<W>(write_ahead)...)) return pieces.finish();
  return decode::Encoder<R>::write(value);
}

// The answer of a one-pass result its holder gives up (see
// write_answer_pieces). Should a text be refused, the value form of what is
// left carries it to the writer's error: the element that holds it is never
// emptied.
template <class R>
Json given_up_result_json(R value) {
  detail::AnswerPieces pieces;
  if (detail::write_answer_pieces(pieces, value)) return pieces.finish();
  return decode::Encoder<R>::write(value);
}

template <class R>
Json result_json(const R& value) {
  if constexpr (decode::answer_written_in_one_pass<R> && decode::TextEncodable<R>) {
    detail::AnswerPieces pieces;
    if (detail::write_answer_pieces(pieces, value)) return pieces.finish();
    // A text the writer refuses: the value form carries it to the writer's error.
    return decode::Encoder<R>::write(value);
  } else if constexpr (std::is_same_v<R, std::monostate>) {
    return nullptr;
  } else if constexpr (is_optional_v<R>) {
    if (!value) return nullptr;
    return result_json(*value);
  } else if constexpr (decode::has_encoder<R>) {
    return decode::Encoder<R>::write(value);
  } else {
    return Json(value);
  }
}

// An optional field of a result record: its value, or null (no key is ever
// left out).
template <class T>
Json value_or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return result_json(*value);
}

// The body's result written as JSON, or its failure's text. The failure may
// be a Failure or anything that converts to one (a text, an AccountingError,
// a sql::Error).
template <class R, class E>
CommandAnswer answer_from(std::expected<R, E> result) {
  if (!result) {
    if constexpr (std::is_same_v<E, std::string>) return std::unexpected(Json(std::move(result.error())));
    else return std::unexpected(Json(Failure(std::move(result.error())).text));
  }
  if constexpr (std::is_void_v<R>) return Json(nullptr);
  else if constexpr (std::is_same_v<R, Json>) return std::move(*result);  // written already: not copied
  else if constexpr (decode::answer_written_in_one_pass<R> && decode::TextEncodable<R>)
    return given_up_result_json(std::move(*result));
  else return result_json(*result);
}

// Serialises an answer value compactly; a binary value (`Json::binary`) is
// written as a plain array of byte integers. Invalid UTF-8 in a text gives the
// writer's error description instead of a value.
std::expected<std::string, std::string> write_json(const Json& value);
// The same text handed to `put` in order, pre-written text straight from the
// value that holds it (never gathered into one line); the rest in pieces
// written around it. Answers the bytes handed on. A failure is found before
// anything is handed on.
std::expected<std::size_t, std::string> write_json_in_pieces(const Json& value,
                                                             const std::function<void(std::string_view)>& put);

// Text of the rejection when a body ends abnormally (an unexpected internal
// failure, not an error result). The lock it held is poisoned by then.
inline constexpr const char* kCommandAbortedText = "Der Befehl wurde unerwartet abgebrochen.";

namespace detail {

template <class... Args, std::size_t... I>
std::expected<std::tuple<Args...>, std::string> read_arguments(const Invocation& call,
                                                               const std::array<std::string_view, sizeof...(Args)>& keys,
                                                               std::index_sequence<I...>) {
  std::tuple<std::optional<Args>...> values;
  std::optional<std::string> failure;
  (
      [&] {
        if (failure) return;
        auto v = read_argument<Args>(call, keys[I]);
        if (v) std::get<I>(values) = std::move(*v);
        else failure = std::move(v.error());
      }(),
      ...);
  if (failure) return std::unexpected(std::move(*failure));
  return std::tuple<Args...>(std::move(*std::get<I>(values))...);
}

// The answer of an arguments-only call: the decoded arguments written back.
template <class... Args>
CommandAnswer arguments_answer(const Invocation& call, const std::array<std::string_view, sizeof...(Args)>& keys) {
  auto args = read_arguments<Args...>(call, keys, std::index_sequence_for<Args...>{});
  if (!args) return std::unexpected(Json(std::move(args.error())));
  if constexpr ((decode::has_encoder<Args> && ...)) {
    Json out = Json::object();
    std::size_t i = 0;
    std::apply([&](const auto&... a) { ((out[std::string(keys[i++])] = decode::Encoder<std::remove_cvref_t<decltype(a)>>::write(a)), ...); },
               *args);
    return out;
  } else {
    return Json(nullptr);
  }
}

// Runs a body; an exception escaping it (the lock guards have poisoned what
// it held) becomes the aborted-command rejection.
template <class F>
CommandAnswer run_body(F&& f) {
  try {
    return f();
  } catch (...) {
    return std::unexpected(Json(kCommandAbortedText));
  }
}

}  // namespace detail

// A command that reads `state` and then its data arguments by key.
// Body: std::expected<R, std::string>(AppState&, Args...).
template <class... Args, class Body>
CommandHandler state_command(std::array<std::string_view, sizeof...(Args)> keys, Body body) {
  return [keys, body](const Invocation& call) -> CommandAnswer {
    if (call.arguments_only) return detail::arguments_answer<Args...>(call, keys);
    auto state = read_state(call);
    if (!state) return std::unexpected(Json(std::move(state.error())));
    auto args = detail::read_arguments<Args...>(call, keys, std::index_sequence_for<Args...>{});
    if (!args) return std::unexpected(Json(std::move(args.error())));
    return detail::run_body([&] {
      return answer_from(std::apply([&](auto&&... a) { return body(**state, std::move(a)...); }, std::move(*args)));
    });
  };
}

// A command that reads `app`, `state` and then its data arguments.
// Body: std::expected<R, std::string>(AppHandle&, AppState&, Args...).
template <class... Args, class Body>
CommandHandler app_state_command(std::array<std::string_view, sizeof...(Args)> keys, Body body) {
  return [keys, body](const Invocation& call) -> CommandAnswer {
    if (call.arguments_only) return detail::arguments_answer<Args...>(call, keys);
    if (call.app == nullptr) {
      return std::unexpected(Json("application handle not available on command `" + call.command + "`"));
    }
    auto state = read_state(call);
    if (!state) return std::unexpected(Json(std::move(state.error())));
    auto args = detail::read_arguments<Args...>(call, keys, std::index_sequence_for<Args...>{});
    if (!args) return std::unexpected(Json(std::move(args.error())));
    return detail::run_body([&] {
      return answer_from(
          std::apply([&](auto&&... a) { return body(*call.app, **state, std::move(a)...); }, std::move(*args)));
    });
  };
}

// A command without the managed state (only `desktop_login_trace`).
// Body: std::expected<R, std::string>(Args...).
template <class... Args, class Body>
CommandHandler stateless_command(std::array<std::string_view, sizeof...(Args)> keys, Body body) {
  return [keys, body](const Invocation& call) -> CommandAnswer {
    if (call.arguments_only) return detail::arguments_answer<Args...>(call, keys);
    auto args = detail::read_arguments<Args...>(call, keys, std::index_sequence_for<Args...>{});
    if (!args) return std::unexpected(Json(std::move(args.error())));
    return detail::run_body([&] {
      return answer_from(std::apply([&](auto&&... a) { return body(std::move(a)...); }, std::move(*args)));
    });
  };
}

}  // namespace vt
