/*
 * Chooses a save path in two steps: the suggested name is reduced to a bare file name, then
 * numbered until the caller's `exists` reports a free path.
 */
#include "shell/downloads.h"

namespace qel::shell {
namespace {

constexpr const char* kDefaultName = "telechargement";

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::string download_file_name(std::string_view suggested) {
  while (!suggested.empty() && suggested.back() == '/') suggested.remove_suffix(1);
  // Keeping only the last component stops a suggestion such as "../a/b.txt" from choosing the
  // folder.
  if (auto slash = suggested.rfind('/'); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name(suggested);
  if (name.empty() || name == "." || name == "..") name = kDefaultName;
  return name;
}

std::string free_download_path(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists) {
  std::size_t dot = name.rfind('.');
  // The number goes before the last extension: "a.tar.gz" becomes "a.tar (1).gz". A leading dot is
  // not an extension, so ".env" becomes ".env (1)".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  std::string path = joined(folder, name);
  for (int n = 1; exists(path); ++n)
    path = joined(folder, name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot));
  return path;
}

}  // namespace qel::shell
