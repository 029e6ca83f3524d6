#include "platform/gtk/desktop_window.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <memory>
#include <vector>

#include "config/content_security_policy.h"
#include "config/navigation_policy.h"
#include "config/permissions.h"
#include "platform/gtk/asset_scheme.h"
#include "platform/gtk/bridge_relay.h"
#include "platform/gtk/shell_widgets.h"
#include "platform/gtk/worker.h"
#include "platform/shell_operations.h"
#include "platform/updater.h"
#include "shared/bytes.h"
#include "shared/json_strict.h"

namespace vt::gtk {
namespace {

constexpr const char* kUpdaterProgressEvent = "vantorine-updater-progress";
constexpr const char* kNotAnsweredText = "Die Desktop-App hat den Aufruf nicht beantwortet.";
constexpr const char* kUpdaterMissingText = "Der Update-Dienst ist in dieser Version nicht eingerichtet.";
constexpr const char* kForeignPageText = "Aufrufe sind nur von der Vantorine-Oberfläche erlaubt.";
// The self-test's second window: a label the grant does not name.
constexpr const char* kProbeLabel = "self-test-probe";
// The self-test's record of the process service's calls (see run_self_test).
constexpr const char* kProcessLog = "process.log";
// Present in the self-test's folder: the typing stage instead (see
// start_typing_stage).
constexpr const char* kTypingMarker = "dialog-typing";
constexpr int kSelfTestExitStatus = 7;

// The shell's permission error: the one answer to every refused operation.
std::string permission_error(std::string_view op) {
  return "Die Shell-Operation " + std::string(op) + " ist nicht erlaubt.";
}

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

class DesktopWindow;

// One web view and the label of the window that shows it; the bridge's
// messages arrive per view, so every call knows which window made it.
struct PageView {
  DesktopWindow* owner = nullptr;
  std::string label;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
};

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
  WebKitWebView* new_view(PageView& page);
  bool is_our_page(const char* uri) const;
  void on_message(PageView& page, JSCValue* value, WebKitScriptMessageReply* webkit_reply);
  void run_shell_operation(std::string_view op, const json::Object& body, ReplyPtr reply);
  std::optional<Json> window_state(std::string_view op, const json::Object& body, std::string& error);
  void start_probe();
  void finish_probe(const std::string& report);
  void log_process_call(const std::string& line);
  void run_process_stage();
  void deliver_event(const std::string& name, const std::string& text);
  bool decide_policy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void open_external(const char* uri);
  void run_self_test();
  void finish_self_test(const std::string& report);
  void reply_later(ReplyPtr reply, std::string text);
  void toggle_devtools();
  void run_predefined(const std::string& action);
  void start_typing_stage();
  void typing_step(std::size_t index, int tries);
  void finish_typing_stage();
  void click_in_view(double x, double y);
  void press_key(guint keyval, GdkModifierType state);

  static gboolean on_message_signal(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                                    gpointer page) {
    auto* slot = static_cast<PageView*>(page);
    // Nothing unwinds into the main loop; a call left unanswered by a
    // failure is answered when its reply is let go.
    try {
      slot->owner->on_message(*slot, value, reply);
    } catch (...) {
    }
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
  PageView main_page_;
  PageView probe_page_;
  std::string probe_report_ = "null";
  bool after_restart_ = false;  // self-test: this process was started by the process service
  bool typing_stage_ = false;   // self-test: the typing stage (kTypingMarker)
  Json typing_steps_ = Json::array();
  std::map<std::int64_t, std::string> listeners_;
  std::map<std::int64_t, std::string> app_listeners_;
  std::int64_t next_listener_ = 1;
  std::atomic<bool> closing_{false};
  bool restart_requested_ = false;
  bool self_test_started_ = false;
  std::vector<std::string> native_titles_;  // self-test: every title the window took
  Json native_objects_ = Json::array();      // self-test: what GTK showed after each object call
  Json devtools_log_ = Json::array();        // self-test: the inspector's signals and state
  std::unique_ptr<ShellWidgets> widgets_;    // menus, tray icons, images
  bool devtools_open_ = false;
  int exit_status_ = 0;
};

bool DesktopWindow::is_our_page(const char* uri) const {
  if (is_asset_uri(uri)) return true;
  return config::is_development_build() && starts_with(uri, context_.config.development_server.text());
}

WebKitWebView* DesktopWindow::new_view(PageView& page) {
  const config::WindowConfig& main = *context_.window(config::kMainWindowLabel);
  page.owner = this;
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, kBridgeWorld);
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                   G_CALLBACK(on_message_signal), &page);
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

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", webkit_web_context_get_default(),
                                            "user-content-manager", content, nullptr));
  g_object_unref(content);
  page.view = view;

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, main.javascript_enabled);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, config::is_development_build());
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  g_signal_connect(view, "decide-policy",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* d, WebKitPolicyDecisionType t, gpointer self) {
                     return static_cast<gboolean>(static_cast<DesktopWindow*>(self)->decide_policy(d, t));
                   }),
                   this);
  g_signal_connect(view, "permission-request", G_CALLBACK(+[](WebKitWebView*, WebKitPermissionRequest* r, gpointer) {
                     webkit_permission_request_deny(r);
                     return TRUE;
                   }),
                   nullptr);
  return view;
}

void DesktopWindow::build_window() {
  const config::WindowConfig& main = *context_.window(config::kMainWindowLabel);

  WebKitWebContext* web_context = webkit_web_context_get_default();
  register_asset_scheme(web_context, context_.assets, policy_);

  main_page_.label = std::string(config::kMainWindowLabel);
  view_ = new_view(main_page_);

  // A crashed page is shown again from the start page; the back end keeps running.
  g_signal_connect(view_, "web-process-terminated",
                   G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
                     std::fprintf(stderr, "Die Anzeige der Vantorine-Oberfläche wurde beendet und wird neu geladen.\n");
                     webkit_web_view_load_uri(view, static_cast<DesktopWindow*>(self)->start_uri_.c_str());
                   }),
                   this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
                     auto* w = static_cast<DesktopWindow*>(self);
                     // A new page starts without subscriptions.
                     if (event == WEBKIT_LOAD_STARTED) {
                       w->listeners_.clear();
                       w->app_listeners_.clear();
                     }
                     if (event == WEBKIT_LOAD_FINISHED && w->options_.self_test_dir && !w->self_test_started_ &&
                         w->is_our_page(webkit_web_view_get_uri(view))) {
                       w->self_test_started_ = true;
                       if (w->typing_stage_) w->start_typing_stage();
                       else if (w->after_restart_) w->run_process_stage();
                       else w->start_probe();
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
  // The menu bar a page may set goes above the web view.
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* menu_slot = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_start(GTK_BOX(column), menu_slot, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(column), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window_), column);
  main_page_.window = window_;
  ShellWidgets::Hooks shell_hooks;
  shell_hooks.emit = [this](std::string_view event, Json payload) { emit(event, payload); };
  shell_hooks.run_predefined = [this](const std::string& action) { run_predefined(action); };
  widgets_ = std::make_unique<ShellWidgets>(window_, menu_slot, std::move(shell_hooks));
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  g_signal_connect(inspector, "closed", G_CALLBACK(+[](WebKitWebInspector*, gpointer self) {
                     auto* w = static_cast<DesktopWindow*>(self);
                     w->devtools_open_ = false;
                     // Inspecting is offered again only where the build offers it.
                     webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(w->view_),
                                                                 config::is_development_build());
                     if (w->options_.self_test_dir) w->devtools_log_.push_back("closed");
                   }),
                   this);
  for (const char* signal : {"attach", "open-window"}) {
    g_signal_connect(inspector, signal, G_CALLBACK(+[](WebKitWebInspector*, gpointer self) {
                       auto* w = static_cast<DesktopWindow*>(self);
                       if (w->options_.self_test_dir) w->devtools_log_.push_back("shown");
                       return FALSE;  // shown the usual way
                     }),
                     this);
  }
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
  // The self-test's restart leaves its mark in the folder; the restarted
  // program finds it there.
  after_restart_ = options_.self_test_dir && std::filesystem::exists(*options_.self_test_dir / kProcessLog);
  typing_stage_ = options_.self_test_dir && std::filesystem::exists(*options_.self_test_dir / kTypingMarker);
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

void DesktopWindow::on_message(PageView& page, JSCValue* value, WebKitScriptMessageReply* webkit_reply) {
  // Answers are made in the context the message came in (a JavaScriptCore
  // context of our own in this process would stall the web view's loads).
  auto reply = std::make_shared<Reply>(webkit_reply, jsc_value_get_context(value));
  // The relay is injected only into our own top-level pages; the page shown
  // now must still be one of them to count as local.
  const auto origin = is_our_page(webkit_web_view_get_uri(page.view)) ? config::PageOrigin::Local
                                                                       : config::PageOrigin::Remote;
  if (!jsc_value_is_string(value)) {
    reply->send(err_text("invalid bridge message: expected a JSON text"));
    return;
  }
  char* raw = jsc_value_to_string(value);
  std::string text = raw ? raw : "";
  if (raw) wipe(raw, std::strlen(raw));
  g_free(raw);
  auto parsed = json::parse(text);
  // A message may carry a secret (the WBS credentials): its text and its
  // tree are wiped once read, whatever the answer; the arguments handed on
  // are wiped by the dispatcher's caller.
  struct Wiped {
    std::string& message;
    std::expected<json::Value, JsonError>& tree;
    ~Wiped() {
      wipe(message.data(), message.size());
      if (tree) json::wipe_texts(*tree);
    }
  } wiped{text, parsed};
  const json::Object* body = parsed ? parsed->object() : nullptr;
  const json::Value* op = body ? body->find("op") : nullptr;
  if (!body || !op || !op->string()) {
    reply->send(err_text("invalid bridge message: expected an object with `op`"));
    return;
  }
  if (*op->string() != "invoke") {
    // Every shell operation is decided by the grant: its name, the calling
    // window's label, a local page.
    if (!context_.permissions.allows(*op->string(), page.label, origin)) {
      reply->send(err_text(permission_error(*op->string())));
      return;
    }
    const std::string name = *op->string();
    try {
      run_shell_operation(name, *body, reply);
    } catch (...) {
      reply->send(err_text("Die Shell-Operation " + name + " konnte nicht ausgeführt werden."));
    }
    return;
  }
  // The application's commands need no grant, but only the main window's
  // own pages reach them.
  if (origin != config::PageOrigin::Local) {
    reply->send(err_text(kForeignPageText));
    return;
  }
  if (page.label != config::kMainWindowLabel) {
    reply->send(err_text("Aufrufe sind nur aus dem Hauptfenster erlaubt."));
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

namespace {

Json size_json(int width, int height) { return Json{{"width", width}, {"height", height}}; }
Json position_json(int x, int y) { return Json{{"x", x}, {"y", y}}; }

// A monitor in physical pixels, as the window reads report it.
Json monitor_json(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle geometry{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &geometry);
  gdk_monitor_get_workarea(monitor, &work);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  Json out = Json::object();
  out["name"] = model ? Json(model) : Json(nullptr);
  out["size"] = size_json(geometry.width * scale, geometry.height * scale);
  out["position"] = position_json(geometry.x * scale, geometry.y * scale);
  out["scaleFactor"] = scale;
  out["workArea"] = Json{{"position", position_json(work.x * scale, work.y * scale)},
                         {"size", size_json(work.width * scale, work.height * scale)}};
  return out;
}

std::optional<std::int64_t> integer_of(const json::Object& body, std::string_view key) {
  const json::Value* v = body.find(key);
  if (v == nullptr) return std::nullopt;
  if (const auto* n = std::get_if<std::int64_t>(&v->v)) return *n;
  if (const auto* u = std::get_if<std::uint64_t>(&v->v); u && *u <= INT64_MAX) return static_cast<std::int64_t>(*u);
  return std::nullopt;
}

std::string argument_text(std::string_view op, std::string_view key, std::string_view kind) {
  return "Die Shell-Operation " + std::string(op) + " erwartet `" + std::string(key) + "` als " + std::string(kind) +
         ".";
}

// The page's payload of an emitted event: its JSON as written, or null.
Json payload_of(const json::Object& body) {
  const json::Value* v = body.find("payload");
  return v == nullptr ? Json(nullptr) : json::to_nlohmann(*v);
}

}  // namespace

// The window reads and toggling maximisation; nothing when `op` is none of them.
std::optional<Json> DesktopWindow::window_state(std::string_view op, const json::Object& body, std::string& error) {
  GtkWindow* window = GTK_WINDOW(window_);
  GdkWindow* native = gtk_widget_get_window(window_);
  GdkDisplay* display = gtk_widget_get_display(window_);
  const int scale = gtk_widget_get_scale_factor(window_);
  const GdkWindowState state = native ? gdk_window_get_state(native) : static_cast<GdkWindowState>(0);
  const std::string name(op.substr(op.find('.') + 1));
  if (op.starts_with("webview.")) {
    if (name == "get_all") return Json::array({Json{{"label", main_page_.label}, {"windowLabel", main_page_.label}}});
    if (name == "position") {
      int x = 0, y = 0;
      gtk_widget_translate_coordinates(GTK_WIDGET(view_), window_, 0, 0, &x, &y);
      return position_json(x * scale, y * scale);
    }
    if (name == "size") {
      return size_json(gtk_widget_get_allocated_width(GTK_WIDGET(view_)) * scale,
                       gtk_widget_get_allocated_height(GTK_WIDGET(view_)) * scale);
    }
    return std::nullopt;
  }
  if (!op.starts_with("window.")) return std::nullopt;
  if (name == "get_all") return Json::array({main_page_.label});
  if (name == "inner_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return size_json(w * scale, h * scale);
  }
  if (name == "outer_size" || name == "outer_position") {
    GdkRectangle frame{};
    if (native) gdk_window_get_frame_extents(native, &frame);
    return name == "outer_size" ? size_json(frame.width * scale, frame.height * scale)
                                : position_json(frame.x * scale, frame.y * scale);
  }
  if (name == "inner_position") {
    int x = 0, y = 0;
    if (native) gdk_window_get_origin(native, &x, &y);
    return position_json(x * scale, y * scale);
  }
  if (name == "scale_factor") return scale;
  if (name == "current_monitor") {
    return monitor_json(native ? gdk_display_get_monitor_at_window(display, native) : nullptr);
  }
  if (name == "primary_monitor") return monitor_json(gdk_display_get_primary_monitor(display));
  if (name == "available_monitors") {
    Json list = Json::array();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    return list;
  }
  if (name == "monitor_from_point") {
    auto x = integer_of(body, "x");
    auto y = integer_of(body, "y");
    if (!x || !y) {
      error = argument_text(op, "x` und `y", "ganze Zahlen");
      return std::nullopt;
    }
    return monitor_json(gdk_display_get_monitor_at_point(display, static_cast<int>(*x / scale),
                                                         static_cast<int>(*y / scale)));
  }
  if (name == "cursor_position") {
    int x = 0, y = 0;
    if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
      if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) gdk_device_get_position(pointer, nullptr, &x, &y);
    }
    return position_json(x * scale, y * scale);
  }
  if (name == "is_fullscreen") return (state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (name == "is_minimized") return (state & GDK_WINDOW_STATE_ICONIFIED) != 0;
  if (name == "is_maximized") return gtk_window_is_maximized(window) != FALSE;
  if (name == "is_focused") return gtk_window_is_active(window) != FALSE;
  if (name == "is_decorated") return gtk_window_get_decorated(window) != FALSE;
  // GTK maximises what can be resized; minimising is always offered.
  if (name == "is_resizable" || name == "is_maximizable") return gtk_window_get_resizable(window) != FALSE;
  if (name == "is_minimizable") return true;
  if (name == "is_closable") return gtk_window_get_deletable(window) != FALSE;
  if (name == "is_visible") return gtk_widget_is_visible(window_) != FALSE;
  if (name == "is_enabled") return gtk_widget_is_sensitive(window_) != FALSE;
  if (name == "is_always_on_top") return (state & GDK_WINDOW_STATE_ABOVE) != 0;
  if (name == "title") return std::string(gtk_window_get_title(window) ? gtk_window_get_title(window) : "");
  if (name == "theme") {
    gboolean dark = FALSE;
    gchar* theme = nullptr;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, "gtk-theme-name", &theme,
                 nullptr);
    const bool dark_theme = dark || (theme != nullptr && g_strrstr(theme, "-dark") != nullptr);
    g_free(theme);
    return std::string(dark_theme ? "dark" : "light");
  }
  // Names that only other operating systems give.
  if (name == "activity_name" || name == "scene_identifier") return nullptr;
  if (op == config::kOpWindowToggleMaximize) {
    if (gtk_window_get_resizable(window)) {
      if (gtk_window_is_maximized(window)) gtk_window_unmaximize(window);
      else gtk_window_maximize(window);
    }
    return nullptr;
  }
  return std::nullopt;
}

// Runs one granted operation; the grant has been checked by the caller.
void DesktopWindow::run_shell_operation(std::string_view op, const json::Object& body, ReplyPtr reply) {
  auto text_of = [&](std::string_view key) -> std::optional<std::string> {
    const json::Value* v = body.find(key);
    if (!v || !v->string()) return std::nullopt;
    return *v->string();
  };
  if (auto answer = widgets_->run(op, body)) {
    if (options_.self_test_dir) {
      native_objects_.push_back(Json{{"op", std::string(op)}, {"native", widgets_->native_state()}});
      if (op == "menu.set_as_window_menu" && *answer) widgets_->activate_first_item();
    }
    return reply->send(*answer ? ok_text(std::move(**answer)) : err_text(answer->error()));
  }
  if (op == "webview.toggle_devtools") {
    toggle_devtools();
    return reply->send(ok_text(nullptr));
  }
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
    if (auto id = integer_of(body, "id")) listeners_.erase(*id);
    return reply->send(ok_text(nullptr));
  }
  if (op == config::kOpEventEmit || op == config::kOpEventEmitTo) {
    auto event = text_of("event");
    if (!event) return reply->send(err_text(argument_text(op, "event", "Text")));
    // This shell shows one window: an event for another target reaches no one.
    bool to_main = true;
    if (op == config::kOpEventEmitTo) {
      const json::Value* target = body.find("target");
      const json::Object* target_object = target ? target->object() : nullptr;
      const json::Value* label = target_object ? target_object->find("label") : target;
      if (label == nullptr || label->string() == nullptr) {
        return reply->send(err_text(argument_text(op, "target", "Fensterbezeichnung")));
      }
      to_main = *label->string() == main_page_.label;
    }
    if (to_main) {
      Json message = Json::object();
      message["event"] = *event;
      message["payload"] = payload_of(body);
      if (auto text = write_json(message)) deliver_event(*event, *text);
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
  {
    std::string error;
    if (auto state = window_state(op, body, error)) return reply->send(ok_text(std::move(*state)));
    if (!error.empty()) return reply->send(err_text(error));
  }
  if (op.starts_with("app.")) {
    const std::string_view name = op.substr(4);
    if (name == "name") return reply->send(ok_text(context_.package.name));
    if (name == "version") return reply->send(ok_text(context_.package.version.text()));
    if (name == "identifier") return reply->send(ok_text(context_.config.identifier));
    // The program does not learn how it was packaged.
    if (name == "packaging_type") return reply->send(ok_text(nullptr));
    if (name == "shell_version") {
      std::ostringstream version;
      version << "GTK " << gtk_get_major_version() << '.' << gtk_get_minor_version() << '.'
              << gtk_get_micro_version() << ", WebKitGTK " << webkit_get_major_version() << '.'
              << webkit_get_minor_version() << '.' << webkit_get_micro_version();
      return reply->send(ok_text(version.str()));
    }
    if (name == "register_listener") {
      auto event = text_of("event");
      if (!event) return reply->send(err_text(argument_text(op, "event", "Text")));
      const std::int64_t id = next_listener_++;
      app_listeners_.emplace(id, *event);
      return reply->send(ok_text(id));
    }
    if (name == "remove_listener") {
      auto id = integer_of(body, "id");
      if (!id) return reply->send(err_text(argument_text(op, "id", "ganze Zahl")));
      app_listeners_.erase(*id);
      return reply->send(ok_text(nullptr));
    }
    if (name == "supports_multiple_windows") return reply->send(ok_text(true));
  }
  if (op.starts_with("path.")) {
    auto answer = platform::path_operation(op, body, context_.config.identifier);
    return reply->send(answer ? ok_text(std::move(*answer)) : err_text(answer.error()));
  }
  if (op == config::kOpResourcesClose) {
    // An image, menu, item or tray icon goes with every use of it; closing
    // a handle that is none of them (or already closed) leaves nothing open.
    auto rid = integer_of(body, "rid");
    if (!rid) return reply->send(err_text(argument_text(op, "rid", "ganze Zahl")));
    const bool closed = widgets_->close(*rid);
    if (options_.self_test_dir && closed) {
      native_objects_.push_back(Json{{"op", std::string(op)}, {"native", widgets_->native_state()}});
    }
    return reply->send(ok_text(nullptr));
  }
  if (op == config::kOpProcessRestart || op == config::kOpProcessExit) {
    int status = 0;
    if (op == config::kOpProcessExit) {
      auto code = integer_of(body, "code").value_or(0);
      if (code < 0 || code > 255) return reply->send(err_text(argument_text(op, "code", "Zahl von 0 bis 255")));
      status = static_cast<int>(code);
    }
    reply->send(ok_text(nullptr));
    if (options_.self_test_dir) {
      log_process_call(op == config::kOpProcessRestart ? "restart" : "exit " + std::to_string(status));
    }
    if (op == config::kOpProcessRestart) restart_requested_ = true;
    else exit_status_ = status;
    post_to_main([this] {
      if (!closing_) gtk_widget_destroy(window_);
    });
    return;
  }
  if (op == config::kOpUpdaterInstall) {
    if (!updater_) return reply->send(err_text(kUpdaterMissingText));
    // A downloaded package is never run here.
    return reply->send(err_text(platform::kInstallUnavailableText));
  }
  if (op == config::kOpUpdaterCheck || op == config::kOpUpdaterDownload || op == config::kOpUpdaterDownloadAndInstall) {
    if (!updater_) return reply->send(err_text(kUpdaterMissingText));
    const bool check = op == config::kOpUpdaterCheck;
    const bool install = op == config::kOpUpdaterDownloadAndInstall;
    updates_->post([this, check, install, reply = std::move(reply)]() mutable {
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
      if (install) return reply_later(std::move(reply), err_text(platform::kInstallUnavailableText));
      reply_later(std::move(reply), ok_text(nullptr));
    });
    return;
  }
  // Granted but unknown to this shell: refused like an ungranted one.
  reply->send(err_text(permission_error(op)));
}

// Opens the web inspector, or closes it when it is open. Inspecting is
// allowed only while the page has asked for it.
void DesktopWindow::toggle_devtools() {
  WebKitWebInspector* inspector = webkit_web_view_get_inspector(view_);
  if (options_.self_test_dir) {
    devtools_log_.push_back(Json{{"toggle", devtools_open_ ? "close" : "open"},
                                 {"inspectorView", webkit_web_inspector_get_web_view(inspector) != nullptr}});
  }
  if (devtools_open_) {
    webkit_web_inspector_close(inspector);
    devtools_open_ = false;
    return;
  }
  webkit_settings_set_enable_developer_extras(webkit_web_view_get_settings(view_), TRUE);
  webkit_web_inspector_show(inspector);
  devtools_open_ = true;
}

void DesktopWindow::run_predefined(const std::string& action) {
  GtkWindow* window = GTK_WINDOW(window_);
  const char* editing = action == "undo"         ? WEBKIT_EDITING_COMMAND_UNDO
                        : action == "redo"       ? WEBKIT_EDITING_COMMAND_REDO
                        : action == "cut"        ? WEBKIT_EDITING_COMMAND_CUT
                        : action == "copy"       ? WEBKIT_EDITING_COMMAND_COPY
                        : action == "paste"      ? WEBKIT_EDITING_COMMAND_PASTE
                        : action == "select_all" ? WEBKIT_EDITING_COMMAND_SELECT_ALL
                                                 : nullptr;
  if (editing != nullptr) return webkit_web_view_execute_editing_command(view_, editing);
  GdkWindow* native = gtk_widget_get_window(window_);
  const GdkWindowState state = native ? gdk_window_get_state(native) : static_cast<GdkWindowState>(0);
  if (action == "minimize") return gtk_window_iconify(window);
  if (action == "maximize") {
    if (gtk_window_is_maximized(window)) return gtk_window_unmaximize(window);
    return gtk_window_maximize(window);
  }
  if (action == "fullscreen") {
    if ((state & GDK_WINDOW_STATE_FULLSCREEN) != 0) return gtk_window_unfullscreen(window);
    return gtk_window_fullscreen(window);
  }
  // Closing the one window ends the program, as closing it by hand does.
  if ((action == "close_window" || action == "quit") && !closing_) gtk_widget_destroy(window_);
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

// The self-test's way to the shell: a request through the relay exactly as
// the bundle sends it.
#define VT_SELF_TEST_CALL \
  "let nextId = -1;\n" \
  "const call = (body) => new Promise((resolve) => {\n" \
  "  const id = nextId--;\n" \
  "  const onMessage = (event) => {\n" \
  "    const d = event.data;\n" \
  "    if (event.source !== window || !d || d.vantorineBridge !== 'reply' || d.id !== id) return;\n" \
  "    window.removeEventListener('message', onMessage);\n" \
  "    resolve(JSON.parse(d.reply));\n" \
  "  };\n" \
  "  window.addEventListener('message', onMessage);\n" \
  "  window.postMessage({ vantorineBridge: 'request', id, body: JSON.stringify(body) }, '*');\n" \
  "});\n"

// The second window, labelled other than "main", on our own start page: it
// gets no shell operation and no command.
constexpr const char* kProbeScript = VT_SELF_TEST_CALL R"js(
const answers = {};
for (const body of [
  { op: 'invoke', cmd: 'get_local_workspaces', args: {} },
  { op: 'window.set_title', title: 'Fremdes Fenster' },
  { op: 'event.listen', event: 'portable-backup-progress' },
  { op: 'app.name' },
  { op: 'path.join', paths: ['a', 'b'] },
  { op: 'process.exit', code: 9 },
]) answers[body.op] = await call(body);
return JSON.stringify({ location: location.href, answers });
)js";

// The process stage: restart from the main window, then, in the restarted
// program, exit with the self-test's status.
constexpr const char* kRestartScript = VT_SELF_TEST_CALL R"js(
return JSON.stringify(await call({ op: 'process.restart' }));
)js";
constexpr const char* kExitScript = VT_SELF_TEST_CALL R"js(
return JSON.stringify(await call({ op: 'process.exit', code: 7 }));
)js";

// The self-test: requests through the relay, then the state of the rendered page.
// A 3 × 2 PNG (blue, opaque); scripts/test-desktop-smoke writes the same
// file as "selbsttest.png" into the home folder.
#define VT_SELF_TEST_PNG \
  "const SELF_TEST_PNG = 'iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAEElEQVR4nGNgYPj/H4GROACPigv118uacgAAAABJRU5ErkJggg==';\n"

constexpr const char* kSelfTestScript = VT_SELF_TEST_CALL VT_SELF_TEST_PNG R"js(
const events = [];
window.addEventListener('message', (event) => {
  const d = event.data;
  if (event.source === window && d && d.vantorineBridge === 'event') events.push(JSON.parse(d.message));
});
const until = async (test) => {
  for (let i = 0; i < 100 && !test(); i++) await new Promise((r) => setTimeout(r, 50));
};
const reply = await call({ op: 'invoke', cmd: 'vantorine_bridge_self_test', args: {} });
const title = await call({ op: 'window.set_title', title: 'Vantorine – Selbsttest' });
const refused = await call({ op: 'window.close' });
// Changing the window beyond its title is refused.
const changes = {};
for (const body of [
  { op: 'window.set_position', x: 10, y: 10 },
  { op: 'window.set_size', width: 900, height: 700 },
  { op: 'window.hide' },
  { op: 'window.close' },
  { op: 'window.set_decorations', decorations: false },
]) changes[body.op] = await call(body);
// The two progress events: listened to, delivered, emitted, unlistened.
const PROGRESS = ['portable-backup-progress', 'year-end-archive-progress'];
const listened = {};
for (const name of PROGRESS) listened[name] = await call({ op: 'event.listen', event: name });
await until(() => PROGRESS.every((name) => events.some((e) => e.event === name)));
const listen = listened['portable-backup-progress'];
const event = events.find((e) => e.event === 'portable-backup-progress') ?? null;
const emitted = await call({ op: 'event.emit', event: 'year-end-archive-progress', payload: { emitted: true } });
await until(() => events.some((e) => e.payload && e.payload.emitted === true));
const unlistened = {};
for (const name of PROGRESS) unlistened[name] = await call({ op: 'event.unlisten', event: name, id: listened[name].ok });
for (const name of PROGRESS) await call({ op: 'event.emit', event: name, payload: { afterUnlisten: true } });
await call({ op: 'app.name' });
await new Promise((r) => setTimeout(r, 300));
const progress = { listened, unlistened, emitted, received: events };
// What the platform layer serves, and what it cannot serve here.
const served = {};
for (const body of [
  { op: 'app.name' }, { op: 'app.version' }, { op: 'app.identifier' },
  { op: 'window.get_all' }, { op: 'window.title' }, { op: 'window.inner_size' }, { op: 'window.is_decorated' },
  { op: 'window.is_resizable' }, { op: 'window.scale_factor' }, { op: 'window.is_maximized' },
  { op: 'window.toggle_maximize' }, { op: 'webview.get_all' },
  { op: 'path.join', paths: ['/a', 'b', '../c'] }, { op: 'path.basename', path: '/x/beleg.pdf', ext: '.pdf' },
  { op: 'path.is_absolute', path: 'rel/x' }, { op: 'resources.close', rid: 1 },
  { op: 'event.emit_to', target: 'anderes', event: 'year-end-archive-progress', payload: {} },
]) served[body.op] = await call(body);
// The shell's objects: images, a menu in the window and as a popup, a tray
// icon, the developer tools. Every image, menu and tray call (and a close
// that removes one) is mirrored by one record of what GTK shows (nativeObjects).
const objects = {};
const nativeOrder = [];
const object = async (name, body, mirrored = true) => {
  objects[name] = await call(body);
  if (mirrored) nativeOrder.push(name);
  return objects[name];
};
const ridOf = (name) => (objects[name] && objects[name].ok ? objects[name].ok.rid : -1);
const png = [...atob(SELF_TEST_PNG)].map((c) => c.charCodeAt(0));
const home = (await call({ op: 'path.resolve_directory', directory: 'home' })).ok;
const blue = [];
for (let i = 0; i < 4; i++) blue.push(0, 0, 255, 255);
await object('imageNew', { op: 'image.new', rgba: blue, width: 2, height: 2 });
await object('imageSize', { op: 'image.size', rid: ridOf('imageNew') });
await object('imageRgba', { op: 'image.rgba', rid: ridOf('imageNew') });
await object('imageWrongSize', { op: 'image.new', rgba: blue, width: 3, height: 2 });
await object('imageFromBytes', { op: 'image.from_bytes', bytes: png });
await object('imageFromPath', { op: 'image.from_path', path: `${home}/selbsttest.png` });
await object('imageNotAnImage', { op: 'image.from_bytes', bytes: [1, 2, 3, 4] });
await object('itemOpen', { op: 'menu.new', kind: 'item', id: 'selbsttest-oeffnen', text: 'Öffnen', accelerator: 'CmdOrCtrl+O' });
await object('itemCheck', { op: 'menu.new', kind: 'check', id: 'selbsttest-auswahl', text: 'Auswahl', checked: false });
await object('itemIcon', { op: 'menu.new', kind: 'icon', id: 'selbsttest-symbol', text: 'Mit Symbol', icon: ridOf('imageNew') });
await object('submenu', { op: 'menu.new', kind: 'submenu', id: 'selbsttest-datei', text: 'Datei',
  items: [ridOf('itemOpen'), ridOf('itemCheck'), ridOf('itemIcon')] });
await object('menu', { op: 'menu.new', kind: 'menu', id: 'selbsttest-leiste', items: [ridOf('submenu')] });
await call({ op: 'event.listen', event: 'vantorine-menu-event' });
// The self-test clicks the menu bar's first item once it is shown.
await object('windowMenu', { op: 'menu.set_as_window_menu', rid: ridOf('menu') });
await until(() => events.some((e) => e.event === 'vantorine-menu-event' && e.payload && e.payload.id));
const menuEvent = events.find((e) => e.event === 'vantorine-menu-event' && e.payload && e.payload.id) ?? null;
await object('setText', { op: 'menu.set_text', rid: ridOf('itemOpen'), text: 'Öffnen …' });
await object('setEnabled', { op: 'menu.set_enabled', rid: ridOf('itemOpen'), enabled: false });
await object('setChecked', { op: 'menu.set_checked', rid: ridOf('itemCheck'), checked: true });
await object('text', { op: 'menu.text', rid: ridOf('itemOpen') });
await object('isEnabled', { op: 'menu.is_enabled', rid: ridOf('itemOpen') });
await object('isChecked', { op: 'menu.is_checked', rid: ridOf('itemCheck') });
await object('separator', { op: 'menu.new', kind: 'separator' });
await object('insert', { op: 'menu.insert', rid: ridOf('submenu'), items: [ridOf('separator')], position: 1 });
await object('items', { op: 'menu.items', rid: ridOf('submenu') });
await object('get', { op: 'menu.get', rid: ridOf('menu'), id: 'selbsttest-auswahl' });
await object('remove', { op: 'menu.remove', rid: ridOf('submenu'), item: ridOf('itemIcon') });
await object('removeAt', { op: 'menu.remove_at', rid: ridOf('submenu'), position: 1 });
await object('notAMenu', { op: 'menu.append', rid: ridOf('itemOpen'), items: [ridOf('submenu')] });
await object('popup', { op: 'menu.popup', rid: ridOf('submenu'), at: { x: 40, y: 40 } });
await object('defaultMenu', { op: 'menu.create_default' });
await object('appMenu', { op: 'menu.set_as_app_menu', rid: ridOf('defaultMenu') });
await object('closeDefault', { op: 'resources.close', rid: ridOf('defaultMenu') });
await object('trayNew', { op: 'tray.new', id: 'selbsttest-tray', icon: ridOf('imageNew'), tooltip: 'Vantorine', menu: ridOf('submenu') });
await object('trayGet', { op: 'tray.get_by_id', id: 'selbsttest-tray' });
await object('traySetTooltip', { op: 'tray.set_tooltip', rid: ridOf('trayNew'), tooltip: 'Vantorine – Selbsttest' });
await object('traySetTitle', { op: 'tray.set_title', rid: ridOf('trayNew'), title: 'Vantorine' });
await object('traySetIconFromPath', { op: 'tray.set_icon_from_path', rid: ridOf('trayNew'), path: `${home}/selbsttest.png` });
await object('traySetIcon', { op: 'tray.set_icon', rid: ridOf('trayNew'), icon: ridOf('imageFromBytes') });
await object('traySetMenu', { op: 'tray.set_menu', rid: ridOf('trayNew'), menu: null });
await object('trayLeftClick', { op: 'tray.set_show_menu_on_left_click', rid: ridOf('trayNew'), onLeft: false });
await object('trayTemplate', { op: 'tray.set_icon_as_template', rid: ridOf('trayNew'), asTemplate: true });
await object('trayTempDir', { op: 'tray.set_temp_dir_path', rid: ridOf('trayNew'), path: home });
await object('trayHide', { op: 'tray.set_visible', rid: ridOf('trayNew'), visible: false });
await object('trayRemove', { op: 'tray.remove_by_id', id: 'selbsttest-tray' });
await object('trayGone', { op: 'tray.get_by_id', id: 'selbsttest-tray' });
await object('closeMenu', { op: 'resources.close', rid: ridOf('menu') });
await object('closeImage', { op: 'resources.close', rid: ridOf('imageNew') });
await object('closedImage', { op: 'image.size', rid: ridOf('imageNew') });
// What a hostile page tries: each call refused with its German sentence,
// nothing changed, the window answering on. Every image, menu and tray call
// has its native record, so each one takes its place in nativeOrder.
const bounded = async (body, name = 'bounds') => {
  nativeOrder.push(name);
  return call(body);
};
const hostile = {};
// Every file that is no usable image gets the one sentence: a key, an absent
// file, a folder, a device, an endless and a failing /proc file, a PNG whose
// header declares 16384 × 16384, a relative name.
const trayForFiles = (await bounded({ op: 'tray.new', id: 'selbsttest-dateien', icon: ridOf('imageFromBytes') })).ok?.rid ?? -1;
hostile.files = [];
for (const path of [`${home}/.ssh/id_selbsttest`, `${home}/fehlt.png`, home, '/dev/zero', '/proc/self/pagemap',
  '/proc/self/mem', `${home}/riesig.png`, 'selbsttest.png']) {
  const image = await bounded({ op: 'image.from_path', path });
  const tray = await bounded({ op: 'tray.set_icon_from_path', rid: trayForFiles, path }, 'trayAfterFile');
  hostile.files.push({ path, image, tray });
}
await bounded({ op: 'resources.close', rid: trayForFiles });
// Images above the cap are refused before their pixels are decoded: a PNG
// by its header, a JPEG by the size its decoder is told first.
const pngHeader = (width, height) => {
  const bytes = [137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82];
  for (const side of [width, height]) bytes.push((side >>> 24) & 255, (side >>> 16) & 255, (side >>> 8) & 255, side & 255);
  return [...bytes, 8, 6, 0, 0, 0];
};
const drawn = (width, height, type) => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const context = canvas.getContext('2d');
  context.fillStyle = '#3978f6';
  context.fillRect(0, 0, width, height);
  return [...atob(canvas.toDataURL(type).split(',')[1])].map((c) => c.charCodeAt(0));
};
hostile.pngDeclared = await bounded({ op: 'image.from_bytes', bytes: pngHeader(16384, 16384) });
const wideJpeg = drawn(1100, 8, 'image/jpeg');
hostile.jpegStart = wideJpeg.slice(0, 3);
hostile.jpegWide = await bounded({ op: 'image.from_bytes', bytes: wideJpeg });
// Images at the cap until the page's pixels are spent.
const atCap = drawn(1024, 1024, 'image/png');
hostile.budget = [];
for (let i = 0; i < 10; i++) {
  const made = await bounded({ op: 'image.from_bytes', bytes: atCap });
  hostile.budget.push(made);
  if (!made.ok) break;
}
for (const made of hostile.budget) if (made.ok) await bounded({ op: 'resources.close', rid: made.ok.rid });
// Objects until the page holds as many as it may.
const separators = [];
for (let i = 0; i < 5000; i++) {
  const made = await bounded({ op: 'menu.new', kind: 'separator' });
  if (!made.ok) {
    hostile.objects = { made: separators.length, refused: made };
    break;
  }
  separators.push(made.ok.rid);
}
for (const rid of separators) await bounded({ op: 'resources.close', rid });
const afterObjects = await bounded({ op: 'menu.new', kind: 'separator' });
hostile.objectsAfterClosing = afterObjects;
if (afterObjects.ok) await bounded({ op: 'resources.close', rid: afterObjects.ok.rid });
// A chain of submenus as deep as it may be, and one level more.
const deepest = (await bounded({ op: 'menu.new', kind: 'item', id: 'selbsttest-unten', text: 'Unten' })).ok?.rid ?? -1;
const chain = [deepest];
hostile.depth = { levels: 0 };
for (let level = 1; level <= 20; level++) {
  const made = await bounded({ op: 'menu.new', kind: 'submenu', text: `Ebene ${level}`, items: [chain[chain.length - 1]] });
  if (!made.ok) {
    hostile.depth.refused = made;
    break;
  }
  chain.push(made.ok.rid);
  hostile.depth.levels = level;
}
hostile.depth.found = await bounded({ op: 'menu.get', rid: chain[chain.length - 1], id: 'selbsttest-unten' });
for (const rid of chain.reverse()) await bounded({ op: 'resources.close', rid });
// Submenus holding the one below twice: what the window would draw doubles.
let doubled = (await bounded({ op: 'menu.new', kind: 'separator' })).ok?.rid ?? -1;
const dag = [doubled];
hostile.shown = { levels: 0 };
for (let level = 1; level <= 16; level++) {
  const made = await bounded({ op: 'menu.new', kind: 'submenu', text: 'Doppelt', items: [doubled, doubled] });
  if (!made.ok) {
    hostile.shown.refused = made;
    break;
  }
  doubled = made.ok.rid;
  dag.push(doubled);
  hostile.shown.levels = level;
}
hostile.shown.search = await bounded({ op: 'menu.get', rid: doubled, id: 'fehlt' });
for (const rid of dag.reverse()) await bounded({ op: 'resources.close', rid });
// The window-closing items keep their own keys.
hostile.quitWithKey = await bounded({ op: 'menu.new', kind: 'predefined', item: 'quit', accelerator: 'CmdOrCtrl+C' });
const quit = (await bounded({ op: 'menu.new', kind: 'predefined', item: 'quit' })).ok?.rid ?? -1;
hostile.quitSetKey = await bounded({ op: 'menu.set_accelerator', rid: quit, accelerator: 'CmdOrCtrl+C' });
const closeItem = (await bounded({ op: 'menu.new', kind: 'predefined', item: 'close_window' })).ok?.rid ?? -1;
hostile.closeSetKey = await bounded({ op: 'menu.set_accelerator', rid: closeItem, accelerator: 'Ctrl+X' });
await bounded({ op: 'resources.close', rid: quit });
await bounded({ op: 'resources.close', rid: closeItem });
hostile.longText = await bounded({ op: 'menu.new', kind: 'item', text: 'x'.repeat(4097) });
hostile.alive = await call({ op: 'app.name' });
await object('devtoolsOpen', { op: 'webview.toggle_devtools' }, false);
await new Promise((r) => setTimeout(r, 1500));
await object('devtoolsClose', { op: 'webview.toggle_devtools' }, false);
await new Promise((r) => setTimeout(r, 500));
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
return JSON.stringify({ objects, nativeOrder, hostile, menuEvent, styles, stayed: location.href, policy, location: location.href, title: document.title, reply, setTitle: title, refused, changes, progress, served, listen, event, update,
  rendered: !!(root && root.childElementCount), marked: document.documentElement.hasAttribute('data-vantorine-shell'),
  linkedSheets: [...document.querySelectorAll('link[rel=stylesheet]')].map((l) => l.href),
  loadedSheets: [...document.styleSheets].filter((s) => { try { return s.cssRules.length >= 0; } catch { return false; } }).map((s) => s.href), text: root ? root.innerText.slice(0, 400) : '' });
)js";

// Runs `script` as an async function in `view`; `done` gets the text it
// returned, or a JSON object naming the failure.
void run_script(WebKitWebView* view, const char* script, std::function<void(const std::string&)> done) {
  auto* callback = new std::function<void(const std::string&)>(std::move(done));
  webkit_web_view_call_async_javascript_function(
      view, script, -1, nullptr, nullptr, nullptr, nullptr,
      +[](GObject* source, GAsyncResult* result, gpointer data) {
        std::unique_ptr<std::function<void(const std::string&)>> finish(
            static_cast<std::function<void(const std::string&)>*>(data));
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
        (*finish)(report);
      },
      callback);
}

void DesktopWindow::run_self_test() {
  run_script(view_, kSelfTestScript, [this](const std::string& report) { finish_self_test(report); });
}

// The self-test's second window: our start page under another label.
void DesktopWindow::start_probe() {
  probe_page_.label = kProbeLabel;
  WebKitWebView* view = new_view(probe_page_);
  probe_page_.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(probe_page_.window), kProbeLabel);
  gtk_window_set_default_size(GTK_WINDOW(probe_page_.window), 400, 300);
  gtk_container_add(GTK_CONTAINER(probe_page_.window), GTK_WIDGET(view));
  g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                     auto* w = static_cast<DesktopWindow*>(self);
                     if (event != WEBKIT_LOAD_FINISHED || !w->is_our_page(webkit_web_view_get_uri(v))) return;
                     run_script(v, kProbeScript, [w](const std::string& report) { w->finish_probe(report); });
                   }),
                   this);
  gtk_widget_show_all(probe_page_.window);
  webkit_web_view_load_uri(view, start_uri_.c_str());
}

void DesktopWindow::finish_probe(const std::string& report) {
  if (probe_page_.window == nullptr) return;
  probe_report_ = report;
  // Not from inside the view's own callback: the window goes on the next turn of the loop.
  post_to_main([this] {
    if (probe_page_.window == nullptr) return;
    gtk_widget_destroy(probe_page_.window);
    probe_page_.window = nullptr;
    probe_page_.view = nullptr;
    if (!closing_) run_self_test();
  });
}

void DesktopWindow::log_process_call(const std::string& line) {
  std::ofstream(*options_.self_test_dir / kProcessLog, std::ios::binary | std::ios::app) << line << '\n';
}

// Before a restart the page asks for it; after, the restarted program exits.
void DesktopWindow::run_process_stage() {
  if (closing_) return;
  run_script(view_, after_restart_ ? kExitScript : kRestartScript, [](const std::string&) {});
}

void DesktopWindow::finish_self_test(const std::string& report) {
  const std::filesystem::path dir = *options_.self_test_dir;
  Json out = Json::object();
  out["page"] = Json::parse(report, nullptr, false);
  out["nativeTitles"] = native_titles_;
  out["nativeObjects"] = native_objects_;
  out["devtools"] = devtools_log_;
  out["probe"] = Json::parse(probe_report_, nullptr, false);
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
        w->run_process_stage();
      },
      this);
}

// The typing stage of the self-test: a signed-in window, driven as a person
// drives it. The pointer and the keyboard are GDK events delivered to the
// web view the way the display delivers them (press and release, with the
// key's hardware code), never focus() or value changes by script: a dialog
// that took the focus away while it moved between fields fails here as it
// fails its user. Each step is a script on the page: a click step's script
// names the point to click (or null while it is not there yet), a check
// step's script says whether the page shows what the step waits for.
namespace {

enum class TypingKind { Click, Type, Key, Check };

struct TypingStep {
  const char* name;
  TypingKind kind;
  const char* text;  // the script, the text typed or the key's name
  int tries;         // of 100 ms each
};

#define VT_TYPING_HELPERS \
  "const field = (root, name) => {\n" \
  "  for (const label of root.querySelectorAll('label')) {\n" \
  "    const span = label.querySelector(':scope > span');\n" \
  "    if (span && span.textContent.trim() === name) return label.querySelector('input, select, textarea');\n" \
  "  }\n" \
  "  return null;\n" \
  "};\n" \
  "const dialog = () => [...document.querySelectorAll('[role=\"dialog\"][aria-modal=\"true\"]')]\n" \
  "  .find((d) => /Lieferantenrechnung/.test(d.getAttribute('aria-label') ?? '')) ?? null;\n" \
  "const inDialog = (name) => { const d = dialog(); return d ? field(d, name) : null; };\n" \
  "const point = (element) => {\n" \
  "  if (!element) return null;\n" \
  "  const r = element.getBoundingClientRect();\n" \
  "  if (r.width === 0 || r.height === 0) return null;\n" \
  "  if (r.top < 0 || r.bottom > innerHeight) { element.scrollIntoView({ block: 'nearest' }); return null; }\n" \
  "  return { x: r.left + r.width / 2, y: r.top + r.height / 2 };\n" \
  "};\n" \
  "const describe = (element) => element ? { tag: element.tagName.toLowerCase(),\n" \
  "  field: element.closest('label')?.querySelector(':scope > span')?.textContent.trim() ?? null,\n" \
  "  role: element.getAttribute('role'), label: element.getAttribute('aria-label') } : null;\n" \
  "const focused = () => describe(document.activeElement);\n" \
  "const valueOf = (name) => inDialog(name)?.value ?? null;\n"

// Ausgaben › "Neue Lieferantenrechnung": a click into a field that is not
// the one the dialog opens on, typing, Tab; a click into another, typing,
// Shift+Tab.
constexpr TypingStep kTypingSteps[] = {
    {"expenses", TypingKind::Click,
     "return JSON.stringify(point([...document.querySelectorAll('.desktop-nav-item')]"
     ".find((e) => e.textContent.trim().includes('Ausgaben')) ?? null));",
     900},
    {"new invoice", TypingKind::Click,
     "const button = [...document.querySelectorAll('button')]"
     ".find((b) => (b.getAttribute('aria-label') ?? b.textContent.trim()) === 'Neue Lieferantenrechnung');\n"
     "return JSON.stringify(point(button ?? null));",
     300},
    {"opened", TypingKind::Check,
     "const d = dialog();\n"
     "return JSON.stringify({ ok: !!d && d.contains(document.activeElement) && document.activeElement !== d,\n"
     "  state: { focused: focused(), pageFocused: document.hasFocus() } });",
     100},
    {"click invoice number", TypingKind::Click, "return JSON.stringify(point(inDialog('Rechnungsnummer')));", 100},
    {"invoice number focused", TypingKind::Check,
     "return JSON.stringify({ ok: !!inDialog('Rechnungsnummer') && document.activeElement === inDialog('Rechnungsnummer'),\n"
     "  state: { focused: focused() } });",
     50},
    {"type invoice number", TypingKind::Type, "HM-77", 0},
    {"invoice number typed", TypingKind::Check,
     "return JSON.stringify({ ok: valueOf('Rechnungsnummer') === 'HM-77',\n"
     "  state: { invoiceNumber: valueOf('Rechnungsnummer'), focused: focused() } });",
     50},
    {"tab", TypingKind::Key, "Tab", 0},
    {"tab to invoice date", TypingKind::Check,
     "return JSON.stringify({ ok: !!inDialog('Rechnungsdatum') && document.activeElement === inDialog('Rechnungsdatum'),\n"
     "  state: { focused: focused(), invoiceNumber: valueOf('Rechnungsnummer') } });",
     50},
    {"click amount", TypingKind::Click, "return JSON.stringify(point(inDialog('Betrag (CHF)')));", 100},
    {"amount focused", TypingKind::Check,
     "return JSON.stringify({ ok: !!inDialog('Betrag (CHF)') && document.activeElement === inDialog('Betrag (CHF)'),\n"
     "  state: { focused: focused() } });",
     50},
    {"type amount", TypingKind::Type, "12.50", 0},
    {"amount typed", TypingKind::Check,
     "return JSON.stringify({ ok: valueOf('Betrag (CHF)') === '12.50',\n"
     "  state: { amount: valueOf('Betrag (CHF)'), focused: focused() } });",
     50},
    {"shift tab", TypingKind::Key, "ISO_Left_Tab", 0},
    {"shift tab to planned payment date", TypingKind::Check,
     "return JSON.stringify({ ok: !!inDialog('Geplantes Zahldatum') &&\n"
     "  document.activeElement === inDialog('Geplantes Zahldatum'),\n"
     "  state: { focused: focused(), invoiceNumber: valueOf('Rechnungsnummer'), amount: valueOf('Betrag (CHF)'),\n"
     "    dialogOpen: !!dialog() } });",
     50},
};

guint32 event_time() { return static_cast<guint32>(g_get_monotonic_time() / 1000); }

}  // namespace

void DesktopWindow::start_typing_stage() {
  // The window takes the focus as it does when the user brings it to the
  // front, and the web view takes the keyboard within it.
  gtk_window_present(GTK_WINDOW(window_));
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  typing_step(0, 0);
}

void DesktopWindow::typing_step(std::size_t index, int tries) {
  if (closing_) return;
  if (index == std::size(kTypingSteps)) return finish_typing_stage();
  const TypingStep& step = kTypingSteps[index];
  if (step.kind == TypingKind::Type || step.kind == TypingKind::Key) {
    if (step.kind == TypingKind::Type) {
      for (const char* c = step.text; *c != '\0'; ++c) press_key(gdk_unicode_to_keyval(static_cast<guchar>(*c)), GdkModifierType(0));
    } else {
      const guint key = gdk_keyval_from_name(step.text);
      press_key(key, key == GDK_KEY_ISO_Left_Tab ? GDK_SHIFT_MASK : GdkModifierType(0));
    }
    typing_steps_.push_back(Json{{"step", step.name}, {"ok", true}});
    post_to_main([this, index] { typing_step(index + 1, 0); });
    return;
  }
  const std::string script = std::string(VT_TYPING_HELPERS) + step.text;
  run_script(view_, script.c_str(), [this, index, tries](const std::string& report) {
    if (closing_) return;
    const TypingStep& step = kTypingSteps[index];
    Json answer = Json::parse(report, nullptr, false);
    if (answer.is_string()) answer = Json::parse(answer.get<std::string>(), nullptr, false);
    const bool ready = step.kind == TypingKind::Click ? answer.is_object() && answer.contains("x")
                                                      : answer.is_object() && answer.value("ok", false);
    if (!ready && tries + 1 < step.tries) {
      g_timeout_add(100, +[](gpointer data) -> gboolean {
        std::unique_ptr<std::function<void()>> retry(static_cast<std::function<void()>*>(data));
        (*retry)();
        return G_SOURCE_REMOVE;
      }, new std::function<void()>([this, index, tries] { typing_step(index, tries + 1); }));
      return;
    }
    Json record = Json{{"step", step.name}, {"ok", ready}};
    if (step.kind == TypingKind::Check && answer.is_object()) record["state"] = answer.value("state", Json(nullptr));
    if (step.kind == TypingKind::Click && !ready) record["state"] = answer;
    typing_steps_.push_back(std::move(record));
    // Nothing to click: the steps after it cannot be taken.
    if (step.kind == TypingKind::Click && !ready) return finish_typing_stage();
    if (step.kind == TypingKind::Click) click_in_view(answer["x"].get<double>(), answer["y"].get<double>());
    typing_step(index + 1, 0);
  });
}

void DesktopWindow::finish_typing_stage() {
  Json out = Json::object();
  out["typing"] = Json{{"steps", typing_steps_},
                       {"windowActive", gtk_window_is_active(GTK_WINDOW(window_)) != FALSE},
                       {"viewFocused", gtk_widget_has_focus(GTK_WIDGET(view_)) != FALSE}};
  const std::filesystem::path dir = *options_.self_test_dir;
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
        if (!w->closing_) run_script(w->view_, kExitScript, [](const std::string&) {});
      },
      this);
}

// A click of the primary button at a point of the web view (its own
// pixels, which are the page's CSS pixels at the window's scale of one):
// the pointer moves there, presses and lets go.
void DesktopWindow::click_in_view(double x, double y) {
  GtkWidget* widget = GTK_WIDGET(view_);
  GdkWindow* target = gtk_widget_get_window(widget);
  if (target == nullptr) return;
  GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
  GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
  int root_x = 0, root_y = 0;
  gdk_window_get_root_coords(target, static_cast<int>(x), static_cast<int>(y), &root_x, &root_y);
  const guint32 time = event_time();
  GdkEvent* motion = gdk_event_new(GDK_MOTION_NOTIFY);
  motion->motion.window = GDK_WINDOW(g_object_ref(target));
  motion->motion.time = time;
  motion->motion.x = x;
  motion->motion.y = y;
  motion->motion.x_root = root_x;
  motion->motion.y_root = root_y;
  if (pointer != nullptr) gdk_event_set_device(motion, pointer);
  gtk_main_do_event(motion);
  gdk_event_free(motion);
  for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.time = time;
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = root_x;
    event->button.y_root = root_y;
    event->button.button = GDK_BUTTON_PRIMARY;
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON1_MASK : 0;
    if (pointer != nullptr) gdk_event_set_device(event, pointer);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
}

// One key pressed and let go, with the hardware code the keyboard map gives
// it (Shift held where the map has the key's symbol on its second level).
void DesktopWindow::press_key(guint keyval, GdkModifierType state) {
  GtkWidget* widget = GTK_WIDGET(view_);
  GdkWindow* target = gtk_widget_get_window(widget);
  if (target == nullptr || keyval == 0 || keyval == GDK_KEY_VoidSymbol) return;
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkSeat* seat = gdk_display_get_default_seat(display);
  GdkDevice* keyboard = seat != nullptr ? gdk_seat_get_keyboard(seat) : nullptr;
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 keycode = 0;
  guint8 group = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(display), keyval, &keys, &count) && count > 0) {
    keycode = static_cast<guint16>(keys[0].keycode);
    group = static_cast<guint8>(keys[0].group);
    if (keys[0].level == 1) state = static_cast<GdkModifierType>(state | GDK_SHIFT_MASK);
  }
  g_free(keys);
  for (GdkEventType type : {GDK_KEY_PRESS, GDK_KEY_RELEASE}) {
    GdkEvent* event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.time = event_time();
    event->key.state = state;
    event->key.keyval = keyval;
    event->key.hardware_keycode = keycode;
    event->key.group = group;
    if (keyboard != nullptr) gdk_event_set_device(event, keyboard);
    gtk_main_do_event(event);
    gdk_event_free(event);
  }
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
