// The interface files compiled into the executable: Brotli-compressed, keyed by path
// ("/index.html", "/assets/…"). The table itself is generated at build time from dist/.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qel::shell {

struct EmbeddedFile {
  std::string_view path;
  const unsigned char* data;  // Brotli stream
  std::size_t size;
  std::size_t original_size;
};

// Generated: every file of the built interface folder, sorted by path.
std::span<const EmbeddedFile> embedded_files();

const EmbeddedFile* find_embedded_file(std::string_view path);
// The file's content, or nothing when the stream is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);
// MIME type (with charset for text) chosen by the file name's extension.
std::string_view mime_type_for(std::string_view path);

}  // namespace qel::shell
