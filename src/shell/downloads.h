// Where a download is saved: under its suggested name in the download folder, never over an
// existing file ("name (1).ext", "name (2).ext"… as a browser does).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qel::shell {

// The last component of the suggested name; "telechargement" when there is none usable.
std::string download_file_name(std::string_view suggested);

// Why a file could not be saved in `folder`, found by looking at the folder itself (the engine
// only says the load was cancelled): a French reason and the system's own words, or nothing
// when the folder looks writable with `needed` bytes free.
struct SaveFailure {
  std::string reason;  // "le disque est plein", "le dossier n'existe pas"…
  std::string system;  // the system's error text, shown after the reason
};
std::optional<SaveFailure> diagnose_save_folder(const std::string& folder, std::uint64_t needed);

// The first free path for `name` in `folder`, as told by `exists`.
std::string free_download_path(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace qel::shell
