// The rendering policy chosen at start: software GL → cairo and no WebKit acceleration, a GPU →
// the platform's defaults, with the user's overrides.
#include "shell/render_policy.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <fstream>

#include <gtest/gtest.h>

namespace qel::shell {
namespace {

// The facts of one case: render node drivers, then environment variables by name.
RenderFacts facts(std::vector<std::string> drivers,
                  std::initializer_list<std::pair<const char*, const char*>> env = {}) {
  RenderFacts f;
  f.render_node_drivers = std::move(drivers);
  // Variables absent from the list keep their default in RenderFacts, while one listed with "" is
  // stored as an empty string. The tests rely on this difference between unset and empty.
  for (const auto& [name, value] : env) {
    const std::string n = name;
    // A name outside this chain fails the test instead of being dropped, so a misspelt variable
    // cannot leave a case passing for the wrong reason.
    if (n == "QEL_RENDERING") f.app_override = value;
    else if (n == "GSK_RENDERER") f.gsk_renderer = value;
    else if (n == "LIBGL_ALWAYS_SOFTWARE") f.libgl_always_software = value;
    else if (n == "GALLIUM_DRIVER") f.gallium_driver = value;
    else if (n == "GDK_DEBUG") f.gdk_debug = value;
    else if (n == "WEBKIT_DISABLE_DMABUF_RENDERER") f.webkit_disable_dmabuf = value;
    else if (n == "WEBKIT_WEB_RENDER_DEVICE_FILE") f.webkit_render_device = value;
    else ADD_FAILURE() << "unknown variable " << n;
  }
  return f;
}

// Expected outcome for one set of facts. An empty gsk_renderer means the policy sets no renderer,
// either because the defaults suit a GPU or because the user already chose one.
struct Case {
  const char* name;
  RenderFacts facts;
  std::optional<std::string> gsk_renderer;
  bool webkit_acceleration;
};

TEST(RenderPolicy, DecidesFromTheMachineAndTheOverrides) {
  const std::vector<std::string> gpu{"i915"};
  // One driver other than vgem is enough for a GPU: {"vgem", "amdgpu"} keeps acceleration,
  // {"vgem"} alone does not. QEL_RENDERING outranks the detected drivers in both directions, and "
  // Software " shows that its case and surrounding spaces are ignored. The two results are
  // independent: with GSK_RENDERER=ngl and no GPU, the renderer is left alone but WebKit
  // acceleration is still off.
  const Case cases[] = {
      {"no render node: software", facts({}), "cairo", false},
      {"hardware driver", facts(gpu), std::nullopt, true},
      {"unknown driver counts as a GPU", facts({""}), std::nullopt, true},
      {"virtual gem only", facts({"vgem"}), "cairo", false},
      {"virtual gem beside a GPU", facts({"vgem", "amdgpu"}), std::nullopt, true},
      {"LIBGL_ALWAYS_SOFTWARE on a GPU", facts(gpu, {{"LIBGL_ALWAYS_SOFTWARE", "1"}}), "cairo", false},
      {"LIBGL_ALWAYS_SOFTWARE=0", facts(gpu, {{"LIBGL_ALWAYS_SOFTWARE", "0"}}), std::nullopt, true},
      {"GALLIUM_DRIVER=llvmpipe", facts(gpu, {{"GALLIUM_DRIVER", "llvmpipe"}}), "cairo", false},
      {"GALLIUM_DRIVER=radeonsi", facts(gpu, {{"GALLIUM_DRIVER", "radeonsi"}}), std::nullopt, true},
      {"QEL_RENDERING=gpu without GPU", facts({}, {{"QEL_RENDERING", "gpu"}}), std::nullopt, true},
      {"QEL_RENDERING=software on a GPU", facts(gpu, {{"QEL_RENDERING", " Software "}}), "cairo", false},
      {"QEL_RENDERING=auto", facts({}, {{"QEL_RENDERING", "auto"}}), "cairo", false},
      {"QEL_RENDERING unknown word: auto", facts(gpu, {{"QEL_RENDERING", "fast"}}), std::nullopt, true},
      // The user's GSK_RENDERER is never replaced; WebKit's side is still decided.
      {"GSK_RENDERER=ngl without GPU", facts({}, {{"GSK_RENDERER", "ngl"}}), std::nullopt, false},
      {"GSK_RENDERER=cairo on a GPU", facts(gpu, {{"GSK_RENDERER", "cairo"}}), std::nullopt, true},
      {"empty GSK_RENDERER is unset", facts({}, {{"GSK_RENDERER", ""}}), "cairo", false},
  };
  for (const auto& c : cases) {
    // Names the row in any failure below, since all rows share the same two expectations.
    SCOPED_TRACE(c.name);
    const RenderPolicy p = choose_render_policy(c.facts);
    EXPECT_EQ(p.gsk_renderer, c.gsk_renderer);
    EXPECT_EQ(p.webkit_acceleration, c.webkit_acceleration);
  }
}

// Builds a small imitation of the sysfs tree in the temporary directory, so the result does not
// depend on the graphics hardware of the machine running the test.
TEST(RenderPolicy, ReadsRenderNodeDriversFromSysfs) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / ("qel-sysfs-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  // Clears what an interrupted run may have left under the same name; creating the driver link
  // would throw if it already existed.
  fs::remove_all(root);
  fs::create_directories(root / "bus" / "pci" / "drivers" / "amdgpu");
  fs::create_directories(root / "class" / "drm" / "renderD128" / "device");
  // As in the real sysfs, "driver" is a link, and the driver's name is the last part of its
  // target, here "amdgpu".
  fs::create_directory_symlink(root / "bus" / "pci" / "drivers" / "amdgpu",
                               root / "class" / "drm" / "renderD128" / "device" / "driver");
  fs::create_directories(root / "class" / "drm" / "card0" / "device");  // not a render node
  // This node must still be reported, with an empty name, which the policy counts as a GPU.
  fs::create_directories(root / "class" / "drm" / "renderD129" / "device");  // no driver link

  const RenderFacts facts = read_render_facts(root.string());
  auto drivers = facts.render_node_drivers;
  // Directory iteration has no defined order, so the names are sorted before the comparison; ""
  // comes before "amdgpu".
  std::sort(drivers.begin(), drivers.end());
  // Exactly two entries: one for each render node and none for card0.
  EXPECT_EQ(drivers, (std::vector<std::string>{"", "amdgpu"}));

  // A missing tree gives an empty list and no exception, and the policy treats an empty list as
  // software rendering.
  EXPECT_TRUE(read_render_facts((root / "missing").string()).render_node_drivers.empty());
  fs::remove_all(root);
}

// Software mode keeps GL out of this process: GTK and WebKit's UI side are told to open no GL
// display, without replacing what the user set; each setting remembers the value it replaced,
// which launched programs get back. A GPU machine gets no variable at all.
TEST(RenderPolicy, SetsTheEnvironmentThatKeepsGlOutOfTheProcess) {
  using Env = std::vector<EnvSetting>;
  // The third field is the value being replaced: nullopt when the variable was unset, "" when it
  // was set but empty. Launched programs need that difference to get their original environment
  // back.
  const EnvSetting dmabuf{"WEBKIT_DISABLE_DMABUF_RENDERER", "1", std::nullopt};
  const EnvSetting device{"WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderDevice, std::nullopt};
  const EnvSetting cairo{"GSK_RENDERER", "cairo", std::nullopt};
  const EnvSetting no_gl{"GDK_DEBUG", "gl-disable", std::nullopt};
  struct EnvCase {
    const char* name;
    RenderFacts facts;
    Env environment;
  };
  // Expected settings are listed in the order the policy emits them, because vectors compare
  // element by element. GDK_DEBUG=events becomes "events,gl-disable" and remembers "events";
  // "events:GL-Disable" already holds the flag, despite its case and the colon, so no setting is
  // emitted. A user's GSK_RENDERER=ngl removes both GTK settings, GSK_RENDERER and GDK_DEBUG,
  // while the two WebKit ones remain.
  const EnvCase cases[] = {
      {"software: all four", facts({}), Env{cairo, no_gl, dmabuf, device}},
      {"GPU: none", facts({"i915"}), Env{}},
      {"QEL_RENDERING=gpu on software GL: none", facts({}, {{"QEL_RENDERING", "gpu"}}), Env{}},
      {"user's GDK_DEBUG flags kept",
       facts({}, {{"GDK_DEBUG", "events"}}),
       Env{cairo, {"GDK_DEBUG", "events,gl-disable", "events"}, dmabuf, device}},
      {"user's GDK_DEBUG already without GL", facts({}, {{"GDK_DEBUG", "events:GL-Disable"}}),
       Env{cairo, dmabuf, device}},
      {"user's GSK_RENDERER: GTK left alone", facts({}, {{"GSK_RENDERER", "ngl"}}), Env{dmabuf, device}},
      {"empty GSK_RENDERER restored empty", facts({}, {{"GSK_RENDERER", ""}}),
       Env{{"GSK_RENDERER", "cairo", ""}, no_gl, dmabuf, device}},
      {"user's WebKit choices kept",
       facts({}, {{"WEBKIT_DISABLE_DMABUF_RENDERER", "0"}, {"WEBKIT_WEB_RENDER_DEVICE_FILE", "/dev/dri/renderD128"}}),
       Env{cairo, no_gl}},
      {"empty render device file counts as unset", facts({}, {{"WEBKIT_WEB_RENDER_DEVICE_FILE", ""}}),
       Env{cairo, no_gl, dmabuf, {"WEBKIT_WEB_RENDER_DEVICE_FILE", kNoRenderDevice, ""}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Comparing the whole list also catches a variable that should not have been set, which
    // matters most for the GPU rows, where the list must be empty.
    EXPECT_EQ(choose_render_policy(c.facts).environment, c.environment);
  }
}

}  // namespace
}  // namespace qel::shell
