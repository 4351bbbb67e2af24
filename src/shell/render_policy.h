// How the windows draw: GTK's renderer and WebKit's hardware acceleration, chosen at start from
// what the machine offers. Plain C++ (no GTK): the facts are gathered by the caller.
//
// A machine whose OpenGL is software (Mesa's llvmpipe or softpipe, no GPU render node, a
// virtual display) pays for GL rendering in memory and start-up time and gains nothing: there
// GTK draws with cairo and WebKit composites without GL. A real GPU keeps the platform defaults.
//
// Drawing without GL is not enough to keep the GL driver out of this process: GTK 4.8 opens an
// EGL display when it opens the X display, and WebKit's UI side opens one too, to find the DRM
// device and the buffer transport of its GPU renderer. Mesa's software driver then maps libLLVM
// with some 17 MiB of relocated pages. In software mode the application also sets, before GTK
// starts and unless the user set them: GDK_DEBUG=gl-disable when GTK's renderer is the
// application's choice (added to the user's GDK_DEBUG flags), WEBKIT_DISABLE_DMABUF_RENDERER=1 (that renderer serves accelerated compositing only,
// which is off) and WEBKIT_WEB_RENDER_DEVICE_FILE naming no device. The web processes still
// open their own EGL display; their drawing does not change. Programs the application launches
// (browser, file manager) get these variables as they were (EnvSetting::previous).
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
  std::optional<std::string> gdk_debug;              // GDK_DEBUG
  std::optional<std::string> webkit_disable_dmabuf;  // WEBKIT_DISABLE_DMABUF_RENDERER
  std::optional<std::string> webkit_render_device;   // WEBKIT_WEB_RENDER_DEVICE_FILE
  // Kernel driver of each /dev/dri/renderD* (empty when unreadable: counted as a GPU).
  std::vector<std::string> render_node_drivers;
};

// One environment variable the application sets for itself, with the value it had before.
struct EnvSetting {
  std::string name;
  std::string value;
  std::optional<std::string> previous;  // none: it was unset
  bool operator==(const EnvSetting&) const = default;
};

// What WEBKIT_WEB_RENDER_DEVICE_FILE names in software mode: a path that is no device.
inline constexpr const char* kNoRenderDevice = "/dev/dri/none";

struct RenderPolicy {
  // The value to give GSK_RENDERER before GTK starts, or none to leave GTK's choice.
  std::optional<std::string> gsk_renderer;
  // Every variable to set before GTK starts (GSK_RENDERER among them), in this order.
  std::vector<EnvSetting> environment;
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
