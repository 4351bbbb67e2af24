// File chooser filters named after what the input accepts.
#include "shell/file_filters.h"

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

const FileFilterSpec kAll{"Tous les fichiers", {}};

TEST(ChooserFilters, ReportsAndBackups) {
  struct Case {
    std::vector<std::string> accepted;
    std::vector<FileFilterSpec> expected;
  };
  const std::vector<Case> cases = {
      {{"text/html", "text/csv"}, {{"Rapports MetaTrader (.htm, .html, .csv)", {"htm", "html", "csv"}}, kAll}},
      // The order of the attribute does not change the name.
      {{"text/csv", "text/html"}, {{"Rapports MetaTrader (.htm, .html, .csv)", {"htm", "html", "csv"}}, kAll}},
      {{"text/csv"}, {{"Rapports MetaTrader (.csv)", {"csv"}}, kAll}},
      // The journal's import: the Excel workbook between the HTML and the CSV forms.
      {{"text/html", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet", "text/csv"},
       {{"Rapports MetaTrader (.htm, .html, .xlsx, .csv)", {"htm", "html", "xlsx", "csv"}}, kAll}},
      {{"application/json"}, {{"Sauvegardes QEL Vaza (.json)", {"json"}}, kAll}},
      // The backup: the zip first, then the JSON of older backups.
      {{"application/json", "application/zip"}, {{"Sauvegardes QEL Vaza (.zip, .json)", {"zip", "json"}}, kAll}},
      {{"image/png", "application/json"},
       {{"Sauvegardes QEL Vaza (.json)", {"json"}}, {"Images (.png)", {"png"}}, kAll}},
      // Screenshots.
      {{"image/png", "image/jpeg", "image/webp"}, {{"Images (.png, .jpg, .jpeg, .webp)", {"png", "jpg", "jpeg", "webp"}}, kAll}},
      {{"application/x-metatrader-history"}, {{"Historiques MetaTrader (.hst, .csv, .txt)", {"hst", "csv", "txt"}}, kAll}},
      // Nothing known (or no accept attribute): the chooser shows every file, without a list.
      {{"image/gif"}, {}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(chooser_filters(c.accepted), c.expected) << ::testing::PrintToString(c.accepted);
}

}  // namespace
}  // namespace qel::shell
