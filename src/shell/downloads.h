// Where a download is saved: under its suggested name in the download folder, never over an
// existing file ("name (1).ext", "name (2).ext"… as a browser does).
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qel::shell {

// The last component of the suggested name; "telechargement" when there is none usable.
std::string download_file_name(std::string_view suggested);

// The first free path for `name` in `folder`, as told by `exists`.
std::string free_download_path(const std::string& folder, const std::string& name,
                               const std::function<bool(const std::string&)>& exists);

}  // namespace qel::shell
