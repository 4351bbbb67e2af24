/*
 * Checks the embedded file table against the directory QEL_DIST_DIR. Each regular file found on
 * disk is looked up by path, decompressed and compared byte for byte; a damaged stream must yield
 * no content, and MIME types are derived from the path alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "shell/embedded_files.h"

namespace {

using namespace qel::shell;

TEST(EmbeddedFiles, HoldEveryBuiltFileDecompressedByteForByte) {
  const std::filesystem::path dist = QEL_DIST_DIR;
  size_t on_disk = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dist)) {
    if (!entry.is_regular_file()) continue;
    ++on_disk;
    // Keys use forward slashes and a leading slash, so assets/x.woff under dist is looked up as
    // "/assets/x.woff".
    const std::string path = "/" + std::filesystem::relative(entry.path(), dist).generic_string();
    const EmbeddedFile* file = find_embedded_file(path);
    ASSERT_NE(file, nullptr) << path;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto content = decompress(*file);
    ASSERT_TRUE(content.has_value()) << path;
    EXPECT_EQ(*content, expected) << path;
  }
  // Every disk file was found above, so equal counts mean the table holds no extra entry.
  EXPECT_EQ(embedded_files().size(), on_disk);
  EXPECT_NE(find_embedded_file("/index.html"), nullptr);
  EXPECT_EQ(find_embedded_file("/missing.js"), nullptr);
  EXPECT_EQ(find_embedded_file("index.html"), nullptr);  // paths keep their leading slash
}

TEST(EmbeddedFiles, DamagedStreamIsRefused) {
  const unsigned char garbage[] = {1, 2, 3, 4, 5};
  EXPECT_FALSE(decompress(EmbeddedFile{"/x", garbage, sizeof garbage, 10}).has_value());
}

TEST(MimeTypes, ByExtension) {
  // Case is ignored (".SVG"), only the last extension counts ("main.js.map" is JSON), and a dot in
  // a directory name ("/a.b/file") is no extension.
  const std::pair<const char*, const char*> cases[] = {
      {"/index.html", "text/html; charset=utf-8"},
      {"/assets/main-C1N9Sndw.js", "text/javascript; charset=utf-8"},
      {"/assets/main-n2YR1cxC.css", "text/css; charset=utf-8"},
      {"/assets/inter-latin-wght-normal-Dx4kXJAl.woff2", "font/woff2"},
      {"/assets/x.woff", "font/woff"},
      {"/assets/logo.SVG", "image/svg+xml"},
      {"/icon.png", "image/png"},
      {"/data.json", "application/json"},
      {"/assets/main.js.map", "application/json"},
      {"/README", "application/octet-stream"},
      {"/a.b/file", "application/octet-stream"},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(mime_type_for(path), type) << path;
}

}  // namespace
