/*
 * Builds chooser filters by matching the accepted media types against a fixed table of file kinds.
 * Each kind collects the suffixes of its accepted types only, and a kind left without suffixes is
 * dropped.
 */
#include "shell/file_filters.h"

#include <algorithm>

namespace qel::shell {
namespace {

struct TypeSuffixes {
  const char* media_type;
  std::vector<std::string> suffixes;
};

struct Kind {
  const char* name;
  std::vector<TypeSuffixes> types;
};

// Built on the first call and then reused; the order of its rows is the order of the filters.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> table = {
      {"Rapports MetaTrader",
       {{"text/html", {"htm", "html"}},
        {"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", {"xlsx"}},
        {"text/csv", {"csv"}}}},
      {"Sauvegardes QEL Vaza", {{"application/zip", {"zip"}}, {"application/json", {"json"}}}},
      {"Images", {{"image/png", {"png"}}, {"image/jpeg", {"jpg", "jpeg"}}, {"image/webp", {"webp"}}}},
      // No registered type exists for MetaTrader's history files: the page names its own.
      {"Historiques MetaTrader", {{"application/x-metatrader-history", {"hst", "csv", "txt"}}}},
  };
  return table;
}

}  // namespace

std::vector<FileFilterSpec> chooser_filters(const std::vector<std::string>& media_types) {
  std::vector<FileFilterSpec> filters;
  for (const Kind& kind : kinds()) {
    FileFilterSpec filter{kind.name, {}};
    for (const TypeSuffixes& type : kind.types) {
      // The comparison is exact, so the case and form of a media type must match the table.
      if (std::find(media_types.begin(), media_types.end(), type.media_type) == media_types.end()) continue;
      filter.suffixes.insert(filter.suffixes.end(), type.suffixes.begin(), type.suffixes.end());
    }
    if (filter.suffixes.empty()) continue;
    std::string list;
    // Dots are added for the label only: image/png with image/jpeg gives "Images (.png, .jpg,
    // .jpeg)", while the suffixes stay bare.
    for (const auto& suffix : filter.suffixes) list += (list.empty() ? "." : ", .") + suffix;
    filter.name += " (" + list + ")";
    filters.push_back(std::move(filter));
  }
  if (!filters.empty()) filters.push_back({"Tous les fichiers", {}});
  return filters;
}

}  // namespace qel::shell
