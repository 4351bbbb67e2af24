// The filters that file choosers offer, from the media types of the input's accept attribute
// (WebKit hands the shell the media types, not the extensions). Plain C++.
#pragma once

#include <string>
#include <vector>

namespace qel::shell {

struct FileFilterSpec {
  std::string name;                   // shown in the chooser's filter list
  std::vector<std::string> suffixes;  // file name suffixes, without the dot; empty: every file

  bool operator==(const FileFilterSpec&) const = default;
};

// One filter per kind of file the accepted types belong to (MetaTrader reports, backups), in a
// fixed order, then "Tous les fichiers". No filter at all when no accepted type is known.
std::vector<FileFilterSpec> chooser_filters(const std::vector<std::string>& media_types);

}  // namespace qel::shell
