/*
 * Decides from environment variables and DRM render nodes whether the windows draw in software,
 * and lists the variables to set for that. read_render_facts gathers the inputs, classify_gl
 * reduces them to hardware or software, and choose_render_policy applies the overrides and builds
 * the list. Nothing here changes the environment: the caller applies the list, and each entry
 * carries the earlier value so that it can be restored.
 */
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

// Unset, blank, "0", "false", "no" and "off" are false in either case; other text, such as " Yes
// ", is true.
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

bool set_nonempty(const std::optional<std::string>& v) { return v && !lower_trimmed(*v).empty(); }

// Whether GDK_DEBUG's flags already turn GL off (GLib's debug-string separators; "all" sets every flag).
bool disables_gl(std::string_view flags) {
  std::string word;
  auto is_word = [&] { return word == "gl-disable" || word == "all"; };
  for (char c : flags) {
    if (c == ':' || c == ';' || c == ',' || c == ' ' || c == '\t') {
      if (is_word()) return true;
      word.clear();
    } else {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  // The last word has no separator after it, so it is tested here: "opengl,gl-disable" matches
  // only at this point.
  return is_word();
}

std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

}  // namespace

// The environment hints come first, so a forced software driver wins even when a GPU is present. A
// node whose driver is an empty string is not in the software list and counts as a GPU; with no
// nodes, any_of is false and the result is software.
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
  // The override changes only this local flag; policy.gl keeps what was detected.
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
  // A renderer chosen by the user holds back both the GSK_RENDERER and GDK_DEBUG entries, but not
  // the WebKit ones further down.
  const bool user_chose_gtk = facts.gsk_renderer && !lower_trimmed(*facts.gsk_renderer).empty();
  if (user_chose_gtk) policy.reason += ", GSK_RENDERER=" + *facts.gsk_renderer;
  if (!software) return policy;

  // GTK draws with cairo and opens no GL display (unless the user chose GTK's renderer).
  if (!user_chose_gtk) {
    policy.gsk_renderer = "cairo";
    policy.environment.push_back({"GSK_RENDERER", "cairo", facts.gsk_renderer});
    const std::string flags = facts.gdk_debug.value_or("");
    // The user's flags are kept: "opengl" becomes "opengl,gl-disable", a blank value becomes
    // "gl-disable", and "all" gets no entry.
    if (!disables_gl(flags))
      policy.environment.push_back(
          {"GDK_DEBUG", lower_trimmed(flags).empty() ? "gl-disable" : flags + ",gl-disable", facts.gdk_debug});
  }
  // WebKit's UI side opens no EGL display either: no GPU renderer, no render device to look for.
  if (!set_nonempty(facts.webkit_disable_dmabuf))
    policy.environment.push_back({"WEBKIT_DISABLE_DMABUF_RENDERER", "1", facts.webkit_disable_dmabuf});
  if (!set_nonempty(facts.webkit_render_device))
    policy.environment.push_back({"WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderDevice, facts.webkit_render_device});
  return policy;
}

RenderFacts read_render_facts(const std::string& sys_root) {
  RenderFacts facts;
  facts.app_override = env("QEL_RENDERING");
  facts.gsk_renderer = env("GSK_RENDERER");
  facts.libgl_always_software = env("LIBGL_ALWAYS_SOFTWARE");
  facts.gallium_driver = env("GALLIUM_DRIVER");
  facts.gdk_debug = env("GDK_DEBUG");
  facts.webkit_disable_dmabuf = env("WEBKIT_DISABLE_DMABUF_RENDERER");
  facts.webkit_render_device = env("WEBKIT_WEB_RENDER_DEVICE_FILE");
  namespace fs = std::filesystem;
  // A missing directory sets ec instead of throwing; the list then stays empty, which classify_gl
  // reads as no GPU.
  std::error_code ec;
  for (fs::directory_iterator it(fs::path(sys_root) / "class" / "drm", ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("renderD", 0) != 0) continue;
    std::error_code link_ec;
    // The link's last component is the driver name: a target ending in drivers/i915 gives "i915".
    const fs::path driver = fs::read_symlink(it->path() / "device" / "driver", link_ec);
    facts.render_node_drivers.push_back(link_ec ? std::string() : driver.filename().string());
  }
  return facts;
}

}  // namespace qel::shell
