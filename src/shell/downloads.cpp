/*
 * Picks the path of a download and explains a save that failed. The suggested name is cut to one
 * component, then numbered until the caller's test finds no file there. The diagnosis tests the
 * folder from the broadest cause to the narrowest and reports the first that applies.
 */
#include "shell/downloads.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qel::shell {
namespace {

constexpr const char* kDefaultName = "telechargement";

std::string joined(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

}  // namespace

std::optional<SaveFailure> diagnose_save_folder(const std::string& folder, std::uint64_t needed) {
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0) return SaveFailure{"le dossier n'existe pas", std::strerror(errno)};
  if (!S_ISDIR(info.st_mode)) return SaveFailure{"le dossier n'existe pas", std::strerror(ENOTDIR)};
  struct statvfs disk {};
  // If statvfs itself fails, the disk tests are skipped and the access test decides.
  if (statvfs(folder.c_str(), &disk) == 0) {
    if (disk.f_flag & ST_RDONLY) return SaveFailure{"le disque est en lecture seule", std::strerror(EROFS)};
    // f_bavail counts blocks open to ordinary users, in units of f_frsize; the cast makes the
    // product 64 bits wide.
    const std::uint64_t free_bytes = std::uint64_t(disk.f_bavail) * disk.f_frsize;
    if (free_bytes == 0 || free_bytes < needed) return SaveFailure{"le disque est plein", std::strerror(ENOSPC)};
  }
  if (access(folder.c_str(), W_OK) != 0) return SaveFailure{"l'accès à ce dossier est refusé", std::strerror(errno)};
  return std::nullopt;
}

std::string download_file_name(std::string_view suggested) {
  while (!suggested.empty() && suggested.back() == '/') suggested.remove_suffix(1);
  if (auto slash = suggested.rfind('/'); slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name(suggested);
  if (name.empty() || name == "." || name == "..") name = kDefaultName;
  return name;
}

std::string free_download_path(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists) {
  std::size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".profile" becomes ".profile (1)", while "a.tar.gz" becomes
  // "a.tar (1).gz".
  if (dot == 0 || dot == std::string::npos) dot = name.size();
  std::string path = joined(folder, name);
  for (int n = 1; exists(path); ++n)
    path = joined(folder, name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot));
  return path;
}

}  // namespace qel::shell
