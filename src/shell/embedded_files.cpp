/*
 * Looks up files built into the program by path, unpacks their Brotli data and names their MIME
 * type from the extension. The three steps are independent: lookup returns the entry still
 * compressed, and decompress makes a fresh string on each call.
 */
#include "shell/embedded_files.h"

#include <algorithm>
#include <array>
#include <utility>

#include <brotli/decode.h>

namespace qel::shell {

const EmbeddedFile* find_embedded_file(std::string_view path) {
  auto files = embedded_files();
  // Binary search needs the table sorted by path in ascending byte order; an entry out of place
  // may not be found.
  auto it = std::lower_bound(files.begin(), files.end(), path,
                             [](const EmbeddedFile& f, std::string_view p) { return f.path < p; });
  if (it == files.end() || it->path != path) return nullptr;
  return &*it;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::string out(file.original_size, '\0');
  // Goes in as the buffer's capacity and comes back as the number of bytes written.
  size_t decoded = out.size();
  auto status = BrotliDecoderDecompress(file.size, file.data, &decoded,
                                        reinterpret_cast<uint8_t*>(out.data()));
  // A short result is refused as well, so original_size must be exact.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded != file.original_size) return std::nullopt;
  return out;
}

std::string_view mime_type_for(std::string_view path) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 24> types{{
      {".html", "text/html; charset=utf-8"},
      {".htm", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".map", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".txt", "text/plain; charset=utf-8"},
      {".csv", "text/csv; charset=utf-8"},
      {".xml", "application/xml"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".gif", "image/gif"},
      {".webp", "image/webp"},
      {".avif", "image/avif"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".otf", "font/otf"},
      {".wasm", "application/wasm"},
  }};
  size_t slash = path.rfind('/');
  size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder: "v1.2/readme" has no extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
    return "application/octet-stream";
  // Lowercased in a copy so that ".PNG" matches; the table must therefore stay in lower case.
  std::string ext(path.substr(dot));
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [e, type] : types)
    if (e == ext) return type;
  return "application/octet-stream";
}

}  // namespace qel::shell
