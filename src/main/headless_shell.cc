#include "main/headless_shell.h"

#include <malloc.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <ostream>

#include "shared/bytes.h"
#include "shared/json_strict.h"

namespace vt {

namespace {

// Appends to a request line that may carry a secret: a line that outgrows
// its buffer moves into a larger one and the old one is wiped before it is
// freed (a plain append would free it as it is).
void append_wiping(std::string& line, std::string_view piece) {
  if (line.size() + piece.size() > line.capacity()) {
    std::string larger;
    larger.reserve(std::max(line.size() + piece.size(), 2 * line.capacity()));
    larger.append(line);
    wipe(line.data(), line.capacity());
    line.swap(larger);
  }
  line.append(piece);
}

std::string_view kind_text(FileDialogRequest::Kind kind) {
  return kind == FileDialogRequest::Kind::Save ? "save" : "open";
}

}  // namespace

WipingFdInput::~WipingFdInput() { wipe(buffer_, filled_); }

WipingFdInput::int_type WipingFdInput::underflow() {
  if (gptr() != nullptr && gptr() < egptr()) return traits_type::to_int_type(*gptr());
  wipe(buffer_, filled_);
  filled_ = 0;
  ssize_t n = 0;
  do {
    n = ::read(fd_, buffer_, sizeof buffer_);
  } while (n < 0 && errno == EINTR);
  if (n <= 0) {
    setg(buffer_, buffer_, buffer_);
    return traits_type::eof();
  }
  filled_ = static_cast<std::size_t>(n);
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

void HeadlessShell::write_line(const Json& message) {
  // Small pieces are gathered so that a short line goes out in one write; a
  // large answer's pre-written pieces go out from where they are held.
  constexpr std::size_t kGathered = 64 * 1024;
  std::string pending;
  auto put = [&](std::string_view piece) {
    if (pending.size() + piece.size() <= kGathered) {
      pending.append(piece);
      return;
    }
    if (!pending.empty()) write_text(pending);
    pending.clear();
    write_text(piece);
  };
  auto sent = write_json_in_pieces(message, put);
  if (!sent) {
    // Only an answer can carry unwritable text (a body's result); answer
    // with the writer's description instead (nothing of it went out).
    Json fallback = Json::object();
    if (message.contains("id")) fallback["id"] = message["id"];
    fallback["err"] = sent.error();
    auto text = write_json(fallback);
    if (!text) return;
    pending = std::move(*text);
  }
  pending.push_back('\n');
  write_text(pending);
  if (sent && *sent >= kLargeAnswerBytes) large_answer_written_ = true;
}

void HeadlessShell::write_text(std::string_view text) {
  bool written = true;
  if (out_fd_ < 0) {
    out_->write(text.data(), static_cast<std::streamsize>(text.size()));
    out_->flush();
    written = static_cast<bool>(*out_);
  } else {
    std::size_t done = 0;
    while (written && done < text.size()) {
      const ssize_t w = ::write(out_fd_, text.data() + done, text.size() - done);
      if (w > 0) {
        done += static_cast<std::size_t>(w);
      } else if (w < 0 && errno == EINTR) {
        continue;
      } else if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        // A non-blocking output whose reader is behind: wait until it reads.
        pollfd p{out_fd_, POLLOUT, 0};
        while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
        }
        if ((p.revents & (POLLERR | POLLNVAL)) != 0) written = false;
      } else {
        written = false;
      }
    }
  }
  if (written) return;
  // Nobody hears the answers any more: running further commands would change
  // the books without telling anyone.
  static constexpr std::string_view kLost = "vantorine-headless: answer could not be written; ending\n";
  (void)!::write(STDERR_FILENO, kLost.data(), kLost.size());
  std::_Exit(kShellOutputLostExitStatus);
}

HeadlessShell::LineRead HeadlessShell::read_line(std::string& line) {
  line.clear();
  bool any = false;
  bool too_long = false;
  char chunk[1 << 16];
  for (;;) {
    in_.get(chunk, sizeof chunk, '\n');
    const auto got = static_cast<std::size_t>(in_.gcount());
    if (got > 0) {
      any = true;
      if (!too_long && line.size() + got > max_line_bytes_) {
        too_long = true;
        wipe(line.data(), line.capacity());
        std::string().swap(line);  // drained, never held
      }
      if (!too_long) append_wiping(line, std::string_view(chunk, got));
      wipe(chunk, got);  // a request may carry a secret
    }
    if (in_.eof() || in_.bad()) return !any ? LineRead::End : too_long ? LineRead::TooLong : LineRead::Line;
    if (in_.fail()) in_.clear();  // nothing extracted: the line feed comes next
    if (in_.peek() == '\n') {
      in_.ignore();
      return too_long ? LineRead::TooLong : LineRead::Line;
    }
  }
}

HeadlessShell::LineRead HeadlessShell::next_line(std::string& line) {
  if (!pending_.empty()) {
    line = std::move(pending_.front());
    pending_.pop_front();
    return LineRead::Line;
  }
  return read_line(line);
}

void HeadlessShell::refuse_too_long_line() {
  Json out = Json::object();
  out["id"] = nullptr;
  out["err"] = "invalid request line: longer than " + std::to_string(max_line_bytes_) + " bytes";
  write_line(out);
}

void HeadlessShell::run() {
  std::string line;
  for (;;) {
    const LineRead read = next_line(line);
    if (read == LineRead::End) break;
    if (read == LineRead::TooLong) {
      refuse_too_long_line();
      continue;
    }
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(line);
    // A served request leaves no copy of what it carried (a password).
    wipe(line.data(), line.size());
    // A large request's buffer is given back rather than kept for the
    // process's life.
    if (line.capacity() > (1u << 20)) std::string().swap(line);
    // So is the memory of a large answer, freed by now.
    if (large_answer_written_) {
      large_answer_written_ = false;
      ::malloc_trim(0);
    }
  }
}

void HeadlessShell::handle_line(const std::string& line) {
  Json id = nullptr;
  auto answer_err = [&](Json err) {
    Json out = Json::object();
    out["id"] = id;
    out["err"] = std::move(err);
    write_line(out);
  };
  auto request = json::parse(line);
  if (!request) {
    answer_err("invalid request line: " + json_error_text(request.error()));
    return;
  }
  // The parsed request goes as the line does once served, on every path: it
  // may carry a secret (a password).
  struct Wiped {
    json::Value& value;
    ~Wiped() { json::wipe_texts(value); }
  } wiped{*request};
  const json::Object* object = request->object();
  if (object == nullptr) {
    answer_err("invalid request line: expected an object");
    return;
  }
  // The id is echoed in the answer: an integer or a short string only.
  bool id_accepted = true;
  if (const json::Value* v = object->find("id"); v != nullptr && object->count("id") == 1 && !v->is_null()) {
    const bool integer = std::holds_alternative<std::int64_t>(v->v) || std::holds_alternative<std::uint64_t>(v->v);
    const bool short_text = v->string() != nullptr && v->string()->size() <= kMaxRequestIdBytes;
    id_accepted = integer || short_text;
    if (id_accepted) id = json::to_nlohmann(*v);
  }
  for (const char* key : {"id", "cmd", "args", "dialogAnswer"}) {
    if (object->count(key) > 1) {
      answer_err("invalid request line: duplicate field `" + std::string(key) + "`");
      return;
    }
  }
  if (!id_accepted) {
    answer_err("invalid request line: `id` must be an integer or a string of at most " +
               std::to_string(kMaxRequestIdBytes) + " bytes");
    return;
  }
  if (object->find("dialogAnswer") != nullptr) return;  // an answer to no open dialog
  const json::Value* cmd = object->find("cmd");
  if (cmd == nullptr || cmd->string() == nullptr) {
    answer_err("invalid request line: `cmd` must be a string");
    return;
  }
  Invocation call;
  call.command = *cmd->string();
  call.state = state_;
  call.app = this;
  const json::Value* args = object->find("args");
  if (args == nullptr || args->is_null()) {
    call.payload = json::Object{};
  } else if (const json::Object* a = args->object()) {
    call.payload = std::move(*const_cast<json::Object*>(a));
  } else {
    answer_err("invalid request line: `args` must be an object");
    return;
  }
  CommandAnswer answer = dispatch_or_reject(registry_, call);
  if (call.payload) json::wipe_texts(*call.payload);
  Json out = Json::object();
  out["id"] = id;
  if (answer) out["ok"] = std::move(*answer);
  else out["err"] = std::move(answer.error());
  write_line(out);
}

void HeadlessShell::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  Json out = Json::object();
  out["event"] = std::string(event);
  out["payload"] = payload;
  write_line(out);
}

FileDialogResult HeadlessShell::file_dialog(const FileDialogRequest& request) {
  const std::int64_t dialog_id = next_dialog_id_++;
  Json dialog = Json::object();
  dialog["id"] = dialog_id;
  dialog["kind"] = std::string(kind_text(request.kind));
  dialog["title"] = request.title;
  dialog["defaultName"] = request.default_file_name ? Json(*request.default_file_name) : Json(nullptr);
  Json filters = Json::array();
  for (const auto& f : request.filters) {
    Json filter = Json::object();
    filter["name"] = f.name;
    filter["extensions"] = f.extensions;
    filters.push_back(std::move(filter));
  }
  dialog["filters"] = std::move(filters);
  Json out = Json::object();
  out["dialog"] = std::move(dialog);
  write_line(out);

  // Wait for the answer; requests that arrive meanwhile are served afterwards.
  std::deque<std::string> held;
  FileDialogResult chosen = FileDialogResult::cancelled();
  std::string line;
  bool answered = false;
  for (LineRead read; !answered && (read = read_line(line)) != LineRead::End;) {
    if (read == LineRead::TooLong) {
      refuse_too_long_line();
      continue;
    }
    auto message = json::parse(line);
    const json::Object* object = message ? message->object() : nullptr;
    const json::Value* answer = object ? object->find("dialogAnswer") : nullptr;
    const json::Object* fields = answer ? answer->object() : nullptr;
    if (fields == nullptr) {
      held.push_back(line);
      wipe(line.data(), line.size());
      if (message) json::wipe_texts(*message);
      continue;
    }
    const json::Value* id = fields->find("id");
    const auto* id_value = id ? std::get_if<std::int64_t>(&id->v) : nullptr;
    if (id_value == nullptr || *id_value != dialog_id) continue;  // a stale answer
    const json::Value* path = fields->find("path");
    const json::Value* failed = fields->find("failed");
    if (failed != nullptr && std::get_if<bool>(&failed->v) != nullptr && std::get<bool>(failed->v))
      chosen = FileDialogResult::failed();
    else if (path != nullptr && path->string() != nullptr && !path->string()->empty())
      chosen = FileDialogResult::chosen(*path->string());
    answered = true;
  }
  for (auto& h : held) pending_.push_back(std::move(h));
  return chosen;
}

bool HeadlessShell::open_url(std::string_view url) {
  Json out = Json::object();
  out["openUrl"] = std::string(url);
  write_line(out);
  return true;
}

}  // namespace vt
