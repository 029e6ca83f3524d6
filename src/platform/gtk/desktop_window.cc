#include "platform/gtk/desktop_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <vector>

#include "config/content_security_policy.h"
#include "config/navigation_policy.h"
#include "config/permissions.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/bridge_relay.h"
#include "platform/gtk/worker.h"
#include "platform/updater.h"

namespace vt::gtk {
namespace {

constexpr const char* kUpdaterProgressEvent = "vantorine-updater-progress";
constexpr const char* kNotAnsweredText = "Die Desktop-App hat den Aufruf nicht beantwortet.";
constexpr const char* kUpdaterMissingText = "Der Update-Dienst ist in dieser Version nicht eingerichtet.";

bool starts_with(const char* text, std::string_view prefix) {
  return text != nullptr && std::strncmp(text, prefix.data(), prefix.size()) == 0;
}

std::string answer_text(const Json& answer) {
  auto text = write_json(answer);
  if (text) return *text;
  Json fallback = Json::object();
  fallback["err"] = text.error();
  return write_json(fallback).value_or(R"({"err":"unwritable answer"})");
}

std::string ok_text(Json value) {
  Json out = Json::object();
  out["ok"] = std::move(value);
  return answer_text(out);
}

std::string err_text(Json value) {
  Json out = Json::object();
  out["err"] = std::move(value);
  return answer_text(out);
}

// One call from the page. Answered exactly once: by `send`, or, when every
// holder let go without answering, with a refusal. Main thread only.
class Reply {
 public:
  Reply(WebKitScriptMessageReply* reply, JSCContext* jsc)
      : reply_(webkit_script_message_reply_ref(reply)), jsc_(JSC_CONTEXT(g_object_ref(jsc))) {}
  Reply(const Reply&) = delete;
  Reply& operator=(const Reply&) = delete;
  ~Reply() {
    if (!answered_) send(err_text(kNotAnsweredText));
    webkit_script_message_reply_unref(reply_);
    g_object_unref(jsc_);
  }
  void send(const std::string& text) {
    if (answered_) return;
    answered_ = true;
    JSCValue* value = jsc_value_new_string(jsc_, text.c_str());
    webkit_script_message_reply_return_value(reply_, value);
    g_object_unref(value);
  }

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* jsc_;
  bool answered_ = false;
};

using ReplyPtr = std::shared_ptr<Reply>;

class DesktopWindow final : public AppHandle {
 public:
  DesktopWindow(const config::ApplicationContext& context, ShellHooks hooks, RunOptions options)
      : context_(context), hooks_(std::move(hooks)), options_(std::move(options)) {}

  RunResult run();

  void emit(std::string_view event, const nlohmann::ordered_json& payload) override;
  FileDialogResult file_dialog(const FileDialogRequest& request) override;
  bool open_url(std::string_view url) override;

 private:
  void build_window();
  bool is_our_page(const char* uri) const;
  void on_message(JSCValue* value, WebKitScriptMessageReply* webkit_reply);
  void run_shell_operation(std::string_view op, const json::Object& body, ReplyPtr reply);
  void deliver_event(const std::string& name, const std::string& text);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void open_external(const char* uri);
  void run_self_test();
  void finish_self_test(const std::string& report);
  void reply_later(ReplyPtr reply, std::string text);

  static gboolean on_message_signal(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer self) {
    static_cast<DesktopWindow*>(self)->on_message(value, reply);
    return TRUE;
  }

  const config::ApplicationContext& context_;
  ShellHooks hooks_;
  RunOptions options_;
  std::string policy_;
  std::string start_uri_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  std::unique_ptr<Worker> commands_;
  std::unique_ptr<Worker> updates_;
  std::unique_ptr<platform::Updater> updater_;  // used on the update worker only
  std::map<std::int64_t, std::string> listeners_;
  std::int64_t next_listener_ = 1;
  std::atomic<bool> closing_{false};
  bool restart_requested_ = false;
  bool self_test_started_ = false;
  std::vector<std::string> native_titles_;  // self-test: every title the window took
  int exit_status_ = 0;
};

bool DesktopWindow::is_our_page(const char* uri) const {
  if (is_asset_uri(uri)) return true;
  return config::is_development_build() && starts_with(uri, context_.config.development_server.text());
}

void DesktopWindow::build_window() {
  const config::WindowConfig& main = *context_.window(config::kMainWindowLabel);

  WebKitWebContext* web_context = webkit_web_context_get_default();
  register_asset_scheme(web_context, context_.assets, policy_);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message_signal), this);
  // The relay runs only in the top frame and only on our own pages.
  std::string own_pages = std::string(config::kAssetScheme) + "://*/*";
  // Patterns name scheme, host and path; they match any port.
  const config::Url& dev = context_.config.development_server;
  std::string dev_pages = dev.scheme + "://" + dev.host + "/*";
  const char* allow[] = {own_pages.c_str(), config::is_development_build() ? dev_pages.c_str() : nullptr, nullptr};
  WebKitUserScript* relay = webkit_user_script_new_for_world(
      kBridgeRelayScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(content, relay);
  webkit_user_script_unref(relay);

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                       content, nullptr));
  g_object_unref(content);

  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_enable_javascript(settings, main.javascript_enabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, config::is_development_build());
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  g_signal_connect(view_, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                     return static_cast<gboolean>(static_cast<DesktopWindow*>(self)->decide_policy(d, t));
                   }),
                   this);
  // A crashed page is shown again from the start page; the back end keeps running.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
                     std::fprintf(stderr, "Die Anzeige der Vantorine-Oberfläche wurde beendet und wird neu geladen.\n");
                     webkit_web_view_load_uri(view, static_cast<DesktopWindow*>(self)->start_uri_.c_str());
                   }),
                   this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* r, gpointer) {
                     webkit_permission_request_deny(r);
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                     auto* w = static_cast<DesktopWindow*>(self);
                     // A new page starts without subscriptions.
                     if (event == WEBKIT_LOAD_STARTED) w->listeners_.clear();
                     if (event == WEBKIT_LOAD_FINISHED && w->options_.self_test_dir && !w->self_test_started_ &&
                         w->is_our_page(webkit_web_view_get_uri(view))) {
                       w->self_test_started_ = true;
                       w->run_self_test();
                     }
                   }),
                   this);

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), main.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window_), main.inner_size.width, main.inner_size.height);
  GdkGeometry hints{};
  hints.min_width = main.min_inner_size.width;
  hints.min_height = main.min_inner_size.height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(GTK_WINDOW(window_), main.resizable);
  gtk_window_set_decorated(GTK_WINDOW(window_), main.decorations);
  gtk_window_set_position(GTK_WINDOW(window_), main.centered ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  const config::WindowIcon& icon = context_.default_window_icon;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height,
                                               icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(GTK_WINDOW(window_), pixbuf);
  g_object_unref(pixbuf);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer self) {
                     static_cast<DesktopWindow*>(self)->closing_ = true;
                     gtk_main_quit();
                   }),
                   this);
}

RunResult DesktopWindow::run() {
  policy_ = config::content_security_policy(context_.assets);
  commands_ = std::make_unique<Worker>();
  updates_ = std::make_unique<Worker>();
  if (config::is_production_identifier(context_.config.identifier)) {
    auto settings = config::read_updater_settings(context_.config.plugins["updater"]);
    if (settings) updater_ = std::make_unique<platform::Updater>(std::move(*settings), context_.package.version);
  }

  start_uri_ = config::is_development_build() ? context_.config.development_server.text() : start_page_uri();
  build_window();
  gtk_widget_show_all(window_);

  // The start-up hook runs first on the command worker: every command queues
  // behind it and is never answered before it has finished.
  commands_->post([this] {
    auto setup = hooks_.setup ? hooks_.setup() : std::expected<void, std::string>{};
    if (!setup) {
      post_to_main([this] {
        exit_status_ = 1;
        if (!closing_) gtk_widget_destroy(window_);
      });
    }
  });

  webkit_web_view_load_uri(view_, start_uri_.c_str());
  gtk_main();

  closing_ = true;
  commands_->stop_serving_main_loop();
  updates_->stop_serving_main_loop();
  while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
  commands_.reset();
  updates_.reset();
  return RunResult{exit_status_, restart_requested_};
}

void DesktopWindow::reply_later(ReplyPtr reply, std::string text) {
  post_to_main([reply = std::move(reply), text = std::move(text)]() mutable {
    reply->send(text);
    reply.reset();
  });
}

void DesktopWindow::on_message(JSCValue* value, WebKitScriptMessageReply* webkit_reply) {
  // Answers are made in the context the message came in (a JavaScriptCore
  // context of our own in this process would stall the web view's loads).
  auto reply = std::make_shared<Reply>(webkit_reply, jsc_value_get_context(value));
  // The relay is injected only into our own top-level pages; the page shown
  // now must still be one of them.
  if (!is_our_page(webkit_web_view_get_uri(view_))) {
    reply->send(err_text("Aufrufe sind nur von der Vantorine-Oberfläche erlaubt."));
    return;
  }
  if (!jsc_value_is_string(value)) {
    reply->send(err_text("invalid bridge message: expected a JSON text"));
    return;
  }
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  g_free(raw);
  auto parsed = json::parse(text);
  const json::Object* body = parsed ? parsed->object() : nullptr;
  const json::Value* op = body ? body->find("op") : nullptr;
  if (!body || !op || !op->string()) {
    reply->send(err_text("invalid bridge message: expected an object with `op`"));
    return;
  }
  if (*op->string() != "invoke") {
    run_shell_operation(*op->string(), *body, std::move(reply));
    return;
  }
  const json::Value* cmd = body->find("cmd");
  const json::Value* args = body->find("args");
  if (!cmd || !cmd->string()) {
    reply->send(err_text("invalid bridge message: `cmd` must be a string"));
    return;
  }
  json::Object payload;
  if (args && args->object()) payload = *args->object();
  else if (args && !args->is_null()) {
    reply->send(err_text("invalid bridge message: `args` must be an object"));
    return;
  }
  commands_->post([this, reply = std::move(reply), command = *cmd->string(), payload = std::move(payload)]() mutable {
    CommandAnswer answer = std::unexpected(Json(kCommandAbortedText));
    try {
      answer = hooks_.dispatch ? hooks_.dispatch(command, std::move(payload), *this) : not_found_answer(command);
    } catch (...) {
      // Nothing escapes the worker; the call still gets its one answer.
    }
    reply_later(std::move(reply), answer ? ok_text(std::move(*answer)) : err_text(std::move(answer.error())));
  });
}

void DesktopWindow::run_shell_operation(std::string_view op, const json::Object& body, ReplyPtr reply) {
  if (!context_.permissions.allows(op, config::kMainWindowLabel, config::PageOrigin::Local)) {
    reply->send(err_text("Die Shell-Operation " + std::string(op) + " ist nicht erlaubt."));
    return;
  }
  auto text_of = [&](std::string_view key) -> std::optional<std::string> {
    const json::Value* v = body.find(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
  };
  if (op == config::kOpEventListen) {
    auto event = text_of("event");
    if (!event) return reply->send(err_text("event.listen: `event` must be a string"));
    const std::int64_t id = next_listener_++;
    listeners_.emplace(id, *event);
    reply->send(ok_text(id));
    // The self-test checks the way back as well: one event to the new listener.
    if (options_.self_test_dir) emit(*event, Json{{"selfTest", true}});
    return;
  }
  if (op == config::kOpEventUnlisten) {
    const json::Value* id = body.find("id");
    if (id) {
      if (auto* n = std::get_if<std::int64_t>(&id->v)) listeners_.erase(*n);
    }
    return reply->send(ok_text(nullptr));
  }
  if (op == config::kOpWindowSetTitle) {
    auto title = text_of("title");
    if (!title) return reply->send(err_text("window.set_title: `title` must be a string"));
    gtk_window_set_title(GTK_WINDOW(window_), title->c_str());
    if (options_.self_test_dir) native_titles_.push_back(gtk_window_get_title(GTK_WINDOW(window_)));
    return reply->send(ok_text(nullptr));
  }
  if (op == config::kOpProcessRestart) {
    reply->send(ok_text(nullptr));
    restart_requested_ = true;
    post_to_main([this] {
      if (!closing_) gtk_widget_destroy(window_);
    });
    return;
  }
  if (op == config::kOpUpdaterCheck || op == config::kOpUpdaterDownloadAndInstall) {
    if (!updater_) return reply->send(err_text(kUpdaterMissingText));
    const bool check = op == config::kOpUpdaterCheck;
    updates_->post([this, check, reply = std::move(reply)]() mutable {
      if (check) {
        auto found = updater_->check();
        if (!found) return reply_later(std::move(reply), err_text(found.error()));
        if (!*found) return reply_later(std::move(reply), ok_text(nullptr));
        Json update = Json::object();
        update["version"] = (*found)->version;
        update["currentVersion"] = context_.package.version.text();
        update["notes"] = (*found)->notes ? Json((*found)->notes.value()) : Json(nullptr);
        update["publishedAt"] = (*found)->published_at ? Json((*found)->published_at.value()) : Json(nullptr);
        return reply_later(std::move(reply), ok_text(std::move(update)));
      }
      platform::FetchProgress progress;
      progress.on_start = [this](std::optional<std::uint64_t> length) {
        Json data = Json::object();
        if (length) data["contentLength"] = *length;
        emit(kUpdaterProgressEvent, Json{{"event", "Started"}, {"data", data}});
      };
      progress.on_chunk = [this](std::size_t chunk) {
        emit(kUpdaterProgressEvent, Json{{"event", "Progress"}, {"data", {{"chunkLength", chunk}}}});
      };
      auto verified = updater_->download_verified(progress);
      if (!verified) return reply_later(std::move(reply), err_text(verified.error()));
      emit(kUpdaterProgressEvent, Json{{"event", "Finished"}});
      // The package is verified but never run here.
      reply_later(std::move(reply), err_text(platform::kInstallUnavailableText));
    });
    return;
  }
  reply->send(err_text("Die Shell-Operation " + std::string(op) + " ist nicht erlaubt."));
}

void DesktopWindow::emit(std::string_view event, const nlohmann::ordered_json& payload) {
  Json message = Json::object();
  message["event"] = std::string(event);
  message["payload"] = payload;
  auto text = write_json(message);
  if (!text) return;
  post_to_main([this, name = std::string(event), text = std::move(*text)] { deliver_event(name, text); });
}

void DesktopWindow::deliver_event(const std::string& name, const std::string& text) {
  if (closing_ || view_ == nullptr || !is_our_page(webkit_web_view_get_uri(view_))) return;
  bool listened = name == kUpdaterProgressEvent;
  for (const auto& [id, event] : listeners_) listened = listened || event == name;
  if (!listened) return;
  // The message travels as one JSON string literal (ASCII only).
  const std::string script = "globalThis.__vantorineDeliver(" + nlohmann::json(text).dump(-1, ' ', true) + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), -1, kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

bool DesktopWindow::decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return false;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const std::string dev = config::is_development_build() ? context_.config.development_server.text() : "";
  const auto kind = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? config::NavigationKind::NewWindow
                                                                          : config::NavigationKind::Navigate;
  switch (config::choose_navigation(uri ? uri : "", kind, webkit_navigation_action_is_user_gesture(action), dev)) {
    case config::NavigationChoice::Load:
      webkit_policy_decision_use(decision);
      return true;
    case config::NavigationChoice::OpenInBrowser:
      open_external(uri);
      break;
    case config::NavigationChoice::Ignore:
      break;
  }
  webkit_policy_decision_ignore(decision);
  return true;
}

void DesktopWindow::open_external(const char* uri) {
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri, nullptr, &error)) {
    std::fprintf(stderr, "Adresse konnte nicht im Browser geöffnet werden: %s\n", error ? error->message : "");
    if (error) g_error_free(error);
  }
}

bool DesktopWindow::open_url(std::string_view url) {
  const std::string target(url);
  if (!starts_with(target.c_str(), "https://") && !starts_with(target.c_str(), "http://")) return false;
  bool opened = false;
  run_on_main_and_wait([&] {
    GError* error = nullptr;
    opened = g_app_info_launch_default_for_uri(target.c_str(), nullptr, &error);
    if (error) g_error_free(error);
  });
  return opened;
}

FileDialogResult DesktopWindow::file_dialog(const FileDialogRequest& request) {
  FileDialogResult chosen = FileDialogResult::failed();
  run_on_main_and_wait([&] {
    if (closing_) return;
    chosen = FileDialogResult::cancelled();
    const bool save = request.kind == FileDialogRequest::Kind::Save;
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(request.title.c_str(), GTK_WINDOW(window_),
                                    save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN,
                                    save ? "_Speichern" : "_Öffnen", "_Abbrechen");
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, request.confirm_overwrite ? TRUE : FALSE);
      if (request.default_file_name) gtk_file_chooser_set_current_name(chooser, request.default_file_name->c_str());
    }
    for (const FileDialogFilter& f : request.filters) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, f.name.c_str());
      for (const std::string& ext : f.extensions) gtk_file_filter_add_pattern(filter, ("*." + ext).c_str());
      gtk_file_chooser_add_filter(chooser, filter);  // takes ownership
    }
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
      if (char* name = gtk_file_chooser_get_filename(chooser)) {
        chosen = FileDialogResult::chosen(std::filesystem::path(name));
        g_free(name);
      }
    }
    g_object_unref(dialog);
  });
  return chosen;
}

// The self-test: one request through the relay exactly as the bundle sends
// it, then the state of the rendered page.
constexpr const char* kSelfTestScript = R"js(
let nextId = -1;
const call = (body) => new Promise((resolve) => {
  const id = nextId--;
  const onMessage = (event) => {
    const d = event.data;
    if (event.source !== window || !d || d.vantorineBridge !== 'reply' || d.id !== id) return;
    window.removeEventListener('message', onMessage);
    resolve(JSON.parse(d.reply));
  };
  window.addEventListener('message', onMessage);
  window.postMessage({ vantorineBridge: 'request', id, body: JSON.stringify(body) }, '*');
});
const reply = await call({ op: 'invoke', cmd: 'vantorine_bridge_self_test', args: {} });
const title = await call({ op: 'window.set_title', title: 'Vantorine – Selbsttest' });
const refused = await call({ op: 'window.close' });
const delivered = new Promise((resolve) => {
  window.addEventListener('message', (event) => {
    const d = event.data;
    if (event.source === window && d && d.vantorineBridge === 'event') resolve(JSON.parse(d.message));
  });
});
const listen = await call({ op: 'event.listen', event: 'portable-backup-progress' });
const event = await delivered;
const update = await call({ op: 'updater.check' });
for (let i = 0; i < 100 && !(document.getElementById('root') && document.getElementById('root').childElementCount); i++) {
  await new Promise((r) => setTimeout(r, 100));
}
// The policy admits no inline script, no eval and no plug-in.
const inline = document.createElement('script');
inline.textContent = 'window.__vantorineInlineRan = true;';
document.head.appendChild(inline);
let evalRan = false;
try { evalRan = (0, eval)('true'); } catch { evalRan = false; }
const policy = { inlineRan: window.__vantorineInlineRan === true, evalRan };
// Leaving our pages goes nowhere: a dropped file and a script-driven jump to the web.
for (const target of ['file:///etc/hostname', 'https://example.invalid/']) {
  window.location.href = target;
  await new Promise((r) => setTimeout(r, 300));
}
const root = document.getElementById('root');
// A listed sheet proves little: WebKit keeps a refused sheet in
// document.styleSheets with no rules. What counts is what the rules did.
for (let i = 0; i < 50 && !document.querySelector('.desktop-login-button'); i++) {
  await new Promise((r) => setTimeout(r, 100));
}
const computed = (selector, properties) => {
  const element = document.querySelector(selector);
  if (!element) return null;
  const style = getComputedStyle(element);
  return Object.fromEntries(properties.map((p) => [p, style.getPropertyValue(p)]));
};
const sheets = [];
for (const sheet of document.styleSheets) {
  let rules = null;
  try { rules = sheet.cssRules.length; } catch { rules = null; }
  let type = null;
  if (sheet.href) {
    try { type = (await fetch(sheet.href)).headers.get('content-type'); } catch (e) { type = `fetch failed: ${e}`; }
  }
  sheets.push({ href: sheet.href, rules, type });
}
const styles = { sheets,
  body: computed('body', ['margin-top', 'font-family', 'color']),
  signIn: computed('.desktop-sign-in-page', ['display', 'background-color']),
  login: computed('.desktop-login-button', ['background-color', 'color', 'min-height', 'border-top-left-radius']) };
return JSON.stringify({ styles, stayed: location.href, policy, location: location.href, title: document.title, reply, setTitle: title, refused, listen, event, update,
  rendered: !!(root && root.childElementCount), marked: document.documentElement.hasAttribute('data-vantorine-shell'),
  linkedSheets: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href),
  loadedSheets: [...document.styleSheets].filter((s) => { try { return s.cssRules.length >= 0; } catch { return false; } }).map((s) => s.href), text: root ? root.innerText.slice(0, 400) : '' });
)js";

void DesktopWindow::run_self_test() {
  webkit_web_view_call_async_javascript_function(
      view_, kSelfTestScript, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
        std::string report;
        if (value != nullptr) {
          char* text = jsc_value_to_string(value);
          report = text ? text : "";
          g_free(text);
          g_object_unref(value);
        } else {
          Json failure = {{"error", error ? error->message : "unknown"}};
          report = failure.dump();
        }
        if (error) g_error_free(error);
        static_cast<DesktopWindow*>(self)->finish_self_test(report);
      },
      this);
}

void DesktopWindow::finish_self_test(const std::string& report) {
  const std::filesystem::path dir = *options_.self_test_dir;
  Json out = Json::object();
  out["page"] = Json::parse(report, nullptr, false);
  out["nativeTitles"] = native_titles_;
  std::ofstream(dir / "self-test.json", std::ios::binary | std::ios::trunc) << out.dump(2) << '\n';
  webkit_web_view_get_snapshot(
      view_, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer self) {
        auto* w = static_cast<DesktopWindow*>(self);
        GError* error = nullptr;
        cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
        if (surface != nullptr) {
          cairo_surface_write_to_png(surface, (*w->options_.self_test_dir / "window.png").c_str());
          cairo_surface_destroy(surface);
        }
        if (error) g_error_free(error);
        if (!w->closing_) gtk_widget_destroy(w->window_);
      },
      this);
}

}  // namespace

std::expected<RunResult, std::string> run_desktop_window(const config::ApplicationContext& context, ShellHooks hooks,
                                                         const RunOptions& options) {
  // The window's identity towards the desktop (window class, task bar).
  g_set_prgname(context.config.identifier.c_str());
  g_set_application_name(context.package.name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected(std::string("Die Anzeige kann nicht geöffnet werden."));
  if (context.window(config::kMainWindowLabel) == nullptr) {
    return std::unexpected(std::string("Die Konfiguration enthält kein Hauptfenster."));
  }
  DesktopWindow window(context, std::move(hooks), options);
  return window.run();
}

}  // namespace vt::gtk
