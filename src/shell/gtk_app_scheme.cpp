/*
 * Answers requests on the application's scheme from the embedded files: the URL gives a path, the
 * path an entry, and the entry its decompressed content. A foreign host, an unknown path and a
 * damaged stream all end in the same 404 text, so each request gets one response.
 */
#include "shell/gtk_app_scheme.h"

#include <optional>
#include <string>

#include <gio/gio.h>
#include <libsoup/soup.h>

#include "shell/embedded_files.h"
#include "shell/gtk_shell.h"

namespace qel::shell {
namespace {

void serve_app_file(WebKitURISchemeRequest* request, gpointer) {
  auto url = parse_url(webkit_uri_scheme_request_get_uri(request));
  const EmbeddedFile* file = nullptr;
  std::string path;
  if (url && url->host == kAppHost) {
    // Decoded before the lookup, so "/a%20b.js" is sought as "/a b.js".
    path = percent_decoded(url->path);
    if (path.empty() || path == "/") path = "/index.html";
    file = find_embedded_file(path);
  }
  std::optional<std::string> content;
  if (file) content = decompress(*file);
  const bool found = content.has_value();
  if (!found) {
    content = "Fichier introuvable.";
    // Changes the path too, so that the MIME type below fits the message and not the file
    // requested.
    path = "/404.txt";
  }
  // Copies the content: WebKit may read the stream after this function has returned and the string
  // is gone.
  g_autoptr(GBytes) bytes = g_bytes_new(content->data(), content->size());
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  std::string type(mime_type_for(path));
  webkit_uri_scheme_response_set_status(response, found ? 200 : 404, found ? "OK" : "Not Found");
  // Passes the media type without its parameters; the Content-Type header below keeps the charset.
  // Without a ";", substr keeps the whole text.
  webkit_uri_scheme_response_set_content_type(response, type.substr(0, type.find(';')).c_str());
  // The response takes ownership of the headers.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", type.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-cache");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, serve_app_file, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                        kAppScheme);
}

}  // namespace qel::shell
