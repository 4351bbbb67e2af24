// A shell that records what the host asks of it, for host logic tests without WebKit.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace qel::test {

class FakeShell : public shell::Shell {
 public:
  std::map<std::string, shell::WindowSpec, std::less<>> windows;
  std::vector<std::string> created;    // labels, in creation order
  std::vector<std::string> focused;    // labels, in focus order
  std::vector<std::string> opened;     // URLs handed to the opener
  std::optional<std::string> create_error;
  std::optional<std::string> focus_error;
  std::optional<std::string> opener_error;
  int spawned = 0;

  bool has_window(std::string_view label) const override { return windows.find(label) != windows.end(); }
  std::optional<std::string> create_window(const shell::WindowSpec& spec) override {
    if (create_error) return create_error;
    windows[spec.label] = spec;
    created.push_back(spec.label);
    return std::nullopt;
  }
  std::optional<std::string> focus_window(std::string_view label) override {
    if (focus_error) return focus_error;
    focused.emplace_back(label);
    return std::nullopt;
  }
  void open_url(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
    opened.push_back(url);
    done(opener_error);
  }
  // Async work is kept, not run: host tests must not reach the real hub.
  struct Spawned {
    std::function<shell::InvokeResult()> work;
    shell::Reply reply;
    std::chrono::steady_clock::time_point expires;
  };
  std::vector<Spawned> pending;
  void spawn(std::function<shell::InvokeResult()> work, shell::Reply reply,
             std::chrono::steady_clock::time_point expires) override {
    ++spawned;
    pending.push_back({std::move(work), std::move(reply), expires});
  }
  std::string app_url(std::string_view path) const override { return "qel://app/" + std::string(path); }
  std::string app_origin() const override { return "qel://app"; }

  // The user closes a window.
  void close(std::string_view label) { windows.erase(windows.find(label)); }
};

// Collects the settlement of one reply.
struct Settled {
  int calls = 0;
  shell::InvokeResult result;
  shell::Reply reply() {
    return [this](shell::InvokeResult r) {
      ++calls;
      result = std::move(r);
    };
  }
};

}  // namespace qel::test
