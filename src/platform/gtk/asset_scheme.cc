#include "platform/gtk/asset_scheme.h"

#include <cstring>
#include <string_view>

#include <libsoup/soup.h>

#include "config/content_security_policy.h"
#include "config/navigation_policy.h"

namespace vt::gtk {
namespace {

struct SchemeData {
  const config::AssetTable* table;
  std::string policy;
};

// The bundle's texts are UTF-8; saying so keeps a style sheet or script
// from being read in another encoding.
bool is_text_media_type(std::string_view type) {
  return type.starts_with("text/") || type == "application/json" || type == "image/svg+xml";
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto* scheme = static_cast<const SchemeData*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto served = config::serve_asset(*scheme->table, path ? path : "/");
  if (!served) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, served.error().c_str());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = served->body.size();
  GBytes* bytes = g_bytes_new(served->body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  const std::string media_type(served->media_type);
  webkit_uri_scheme_response_set_content_type(response, media_type.c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  // The header set given to WebKit replaces the whole response header list,
  // media type included, and WebKit takes the type from it. It must name the
  // type itself: under "nosniff" a style sheet without "text/css" is kept in
  // document.styleSheets but with its rules dropped, so the page shows
  // unstyled while nothing reports an error.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (is_text_media_type(served->media_type)) {
    GHashTable* params = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(params, const_cast<char*>("charset"), const_cast<char*>("utf-8"));
    soup_message_headers_set_content_type(headers, media_type.c_str(), params);
    g_hash_table_destroy(params);
  } else {
    soup_message_headers_set_content_type(headers, media_type.c_str(), nullptr);
  }
  soup_message_headers_append(headers, "Content-Security-Policy", scheme->policy.c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

}  // namespace

std::string start_page_uri() { return config::start_page_address(); }

bool is_asset_uri(const char* uri) { return uri != nullptr && config::is_own_page_address(uri); }

void register_asset_scheme(WebKitWebContext* context, const config::AssetTable& table, const std::string& policy) {
  const std::string scheme(config::kAssetScheme);
  auto* data = new SchemeData{&table, policy};
  webkit_web_context_register_uri_scheme(
      context, scheme.c_str(), serve, data, [](gpointer p) { delete static_cast<SchemeData*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace vt::gtk
