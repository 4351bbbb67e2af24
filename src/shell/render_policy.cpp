#include "shell/render_policy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qel::shell {
namespace {

std::string lower_trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool truthy(const std::optional<std::string>& v) {
  if (!v) return false;
  const std::string s = lower_trimmed(*v);
  return !s.empty() && s != "0" && s != "false" && s != "no" && s != "off";
}

// Kernel drivers that expose a render node but draw nothing in hardware.
bool software_driver(const std::string& driver) {
  static constexpr std::string_view kSoftware[] = {"vgem", "vkms"};
  return std::find(std::begin(kSoftware), std::end(kSoftware), driver) != std::end(kSoftware);
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

GlKind classify_gl(const RenderFacts& facts) {
  if (truthy(facts.libgl_always_software)) return GlKind::software;
  if (facts.gallium_driver) {
    const std::string d = lower_trimmed(*facts.gallium_driver);
    if (d == "llvmpipe" || d == "softpipe" || d == "swrast" || d == "lavapipe") return GlKind::software;
  }
  const bool gpu = std::any_of(facts.render_node_drivers.begin(), facts.render_node_drivers.end(),
                               [](const std::string& d) { return !software_driver(d); });
  return gpu ? GlKind::hardware : GlKind::software;
}

RenderPolicy choose_render_policy(const RenderFacts& facts) {
  RenderPolicy policy;
  policy.gl = classify_gl(facts);
  const std::string choice = facts.app_override ? lower_trimmed(*facts.app_override) : "";
  bool software = policy.gl == GlKind::software;
  if (choice == "software") {
    software = true;
    policy.reason = "QEL_RENDERING=software";
  } else if (choice == "gpu") {
    software = false;
    policy.reason = "QEL_RENDERING=gpu";
  } else {
    policy.reason = software ? "software OpenGL or no GPU" : "GPU render node";
  }
  policy.webkit_acceleration = !software;
  const bool user_chose_gtk = facts.gsk_renderer && !lower_trimmed(*facts.gsk_renderer).empty();
  if (software && !user_chose_gtk) policy.gsk_renderer = "cairo";
  if (user_chose_gtk) policy.reason += ", GSK_RENDERER=" + *facts.gsk_renderer;
  return policy;
}

RenderFacts read_render_facts(const std::string& sys_root) {
  RenderFacts facts;
  facts.app_override = env("QEL_RENDERING");
  facts.gsk_renderer = env("GSK_RENDERER");
  facts.libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = env("GALLIUM_DRIVER");
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(sys_root) / "class" / "drm", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) != 0) continue;
    std::error_code link_ec;
    const fs::path driver = fs::read_symlink(it->path() / "device" / "driver", link_ec);
    facts.render_node_drivers.push_back(link_ec ? std::string() : driver.filename().string());
  }
  return facts;
}

}  // namespace qel::shell
