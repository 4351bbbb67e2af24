// The running instance's handling of a later launch's command line: any words, NUL-separated.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "host/relaunch.h"
#include "host/windows.h"

namespace {

// Windows that exist or not, as the first byte says; records what the host asks.
class RecordingShell : public qel::shell::Shell {
 public:
  std::set<std::string, std::less<>> windows;
  std::vector<std::string> focused, created;

  bool has_window(std::string_view label) const override { return windows.count(label) > 0; }
  std::optional<std::string> create_window(const qel::shell::WindowSpec& spec) override {
    if (windows.count(spec.label)) __builtin_trap();  // a second window of one label
    windows.insert(spec.label);
    created.push_back(spec.label);
    return std::nullopt;
  }
  std::optional<std::string> focus_window(std::string_view label) override {
    if (!windows.count(label)) __builtin_trap();  // only windows that exist are focused
    focused.emplace_back(label);
    return std::nullopt;
  }
  void open_url(const std::string&, std::function<void(std::optional<std::string>)>) override {
    __builtin_trap();  // a command line never opens a link
  }
  void spawn(std::function<qel::shell::InvokeResult()>, qel::shell::Reply,
             std::chrono::steady_clock::time_point) override {
    __builtin_trap();  // nor starts any work
  }
  std::string app_url(std::string_view path) const override { return "qel://app/" + std::string(path); }
  std::string app_origin() const override { return "qel://app"; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  RecordingShell shell;
  if (data[0] & 1) shell.windows.insert(qel::host::kMainLabel);
  if (data[0] & 2) shell.windows.insert(qel::host::kJournalLabel);
  const std::set<std::string, std::less<>> before = shell.windows;
  std::vector<std::string> args;
  std::string word;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(std::move(word));
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size > 1) args.push_back(std::move(word));
  qel::host::on_relaunch(shell, args);

  const bool journal = std::find(args.begin(), args.end(), "--journal") != args.end();
  // Every window there was comes forward; only --journal opens one, the journal window.
  for (const std::string& label : before)
    if (std::find(shell.focused.begin(), shell.focused.end(), label) == shell.focused.end()) __builtin_trap();
  if (shell.created != (journal && !before.count(qel::host::kJournalLabel)
                            ? std::vector<std::string>{qel::host::kJournalLabel}
                            : std::vector<std::string>{}))
    __builtin_trap();
  // An open journal window comes forward last, so that it is on top.
  if (journal && shell.created.empty() &&
      (shell.focused.empty() || shell.focused.back() != qel::host::kJournalLabel))
    __builtin_trap();
  return 0;
}
