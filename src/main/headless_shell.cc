#include "main/headless_shell.h"

#include <istream>
#include <ostream>

#include "shared/json_strict.h"

namespace vt {

namespace {

std::string_view kind_text(FileDialogRequest::Kind kind) {
  return kind == FileDialogRequest::Kind::Save ? "save" : "open";
}

}  // namespace

void HeadlessShell::write_line(const Json& message) {
  auto text = write_json(message);
  if (!text) {
    // Only an answer can carry unwritable text (a body's result); answer
    // with the writer's description instead.
    Json fallback = Json::object();
    if (message.contains("id")) fallback["id"] = message["id"];
    fallback["err"] = text.error();
    text = write_json(fallback);
    if (!text) return;
  }
  out_ << *text << '\n';
  out_.flush();
}

bool HeadlessShell::next_line(std::string& line) {
  if (!pending_.empty()) {
    line = std::move(pending_.front());
    pending_.pop_front();
    return true;
  }
  return static_cast<bool>(std::getline(in_, line));
}

void HeadlessShell::run() {
  std::string line;
  while (next_line(line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(line);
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
  const json::Object* object = request->object();
  if (object == nullptr) {
    answer_err("invalid request line: expected an object");
    return;
  }
  if (const json::Value* v = object->find("id"); v != nullptr && object->count("id") == 1) id = json::to_nlohmann(*v);
  for (const char* key : {"id", "cmd", "args", "dialogAnswer"}) {
    if (object->count(key) > 1) {
      answer_err("invalid request line: duplicate field `" + std::string(key) + "`");
      return;
    }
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

std::optional<std::filesystem::path> HeadlessShell::file_dialog(const FileDialogRequest& request) {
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
  std::optional<std::filesystem::path> chosen;
  std::string line;
  bool answered = false;
  while (!answered && std::getline(in_, line)) {
    auto message = json::parse(line);
    const json::Object* object = message ? message->object() : nullptr;
    const json::Value* answer = object ? object->find("dialogAnswer") : nullptr;
    const json::Object* fields = answer ? answer->object() : nullptr;
    if (fields == nullptr) {
      held.push_back(line);
      continue;
    }
    const json::Value* id = fields->find("id");
    const auto* id_value = id ? std::get_if<std::int64_t>(&id->v) : nullptr;
    if (id_value == nullptr || *id_value != dialog_id) continue;  // a stale answer
    const json::Value* path = fields->find("path");
    if (path != nullptr && path->string() != nullptr && !path->string()->empty()) chosen = *path->string();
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
