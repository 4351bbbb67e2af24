// How the windows draw: GTK's renderer and WebKit's hardware acceleration, chosen at start from
// what the machine offers. Plain C++ (no GTK): the facts are gathered by the caller.
//
// A machine whose OpenGL is software (Mesa's llvmpipe or softpipe, no GPU render node, a
// virtual display) pays for GL rendering in memory and start-up time and gains nothing: there
// GTK draws with cairo and WebKit composites without GL. A real GPU keeps the platform defaults.
//
// Overrides, strongest first:
// - QEL_RENDERING=software|gpu|auto: "software" forces cairo and no acceleration, "gpu" keeps
//   the platform defaults, "auto" (or unset, or anything else) decides from the machine.
// - GSK_RENDERER set by the user is always respected: the application then leaves GTK's
//   renderer alone and only decides WebKit's acceleration.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qel::shell {

// What the machine offers for OpenGL.
enum class GlKind {
  hardware,  // a GPU render node with a hardware driver
  software,  // no GPU, or a GL forced to software rendering
};

struct RenderFacts {
  std::optional<std::string> app_override;   // QEL_RENDERING
  std::optional<std::string> gsk_renderer;   // GSK_RENDERER
  std::optional<std::string> libgl_always_software;  // LIBGL_ALWAYS_SOFTWARE
  std::optional<std::string> gallium_driver;         // GALLIUM_DRIVER
  // Kernel driver of each /dev/dri/renderD* (empty when unreadable: counted as a GPU).
  std::vector<std::string> render_node_drivers;
};

struct RenderPolicy {
  // The value to give GSK_RENDERER before GTK starts, or none to leave GTK's choice.
  std::optional<std::string> gsk_renderer;
  // False: WebKit draws pages without hardware acceleration (no GL compositing).
  bool webkit_acceleration = true;
  GlKind gl = GlKind::hardware;
  std::string reason;  // why, for the debug log
};

// Software or hardware, from the environment hints and the render nodes' drivers.
GlKind classify_gl(const RenderFacts& facts);

RenderPolicy choose_render_policy(const RenderFacts& facts);

// Reads the facts from the environment and /sys/class/drm (root: the sysfs root, for tests).
RenderFacts read_render_facts(const std::string& sys_root = "/sys");

}  // namespace qel::shell
