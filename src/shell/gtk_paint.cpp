#include "shell/gtk_paint.h"

#include "shell/gtk_shell.h"
#include "shell/heap_release.h"

namespace qel::shell {
namespace {

// The free heap is checked once the windows have not painted for a while (a scroll's frames
// keep their buffers), or after at most a few seconds of painting without a pause (an animation).
constexpr guint kHeapCheckTickMs = 1000;
constexpr gint64 kHeapQuietUs = 500'000;
constexpr gint64 kHeapMaxWaitUs = 10'000'000;

void on_after_paint(GdkFrameClock*, gpointer data) {
  static_cast<WindowEntry*>(data)->shell->paint().release_heap_soon();
}

}  // namespace

PaintWatch::~PaintWatch() {
  if (heap_check_) g_source_remove(heap_check_);
}

void PaintWatch::watch(WindowEntry& entry) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(entry.window));
  if (!surface) return;
  // Frames reach the X server through one kept shared-memory pool (cairo renderer only).
  const char* renderer = g_getenv("GSK_RENDERER");
  if (renderer && g_ascii_strcasecmp(renderer, "cairo") == 0) upload_display_ = gdk_surface_get_display(surface);
  entry.frame_clock.reset(GDK_FRAME_CLOCK(g_object_ref(gdk_surface_get_frame_clock(surface))));
  g_signal_connect(entry.frame_clock.get(), "after-paint", G_CALLBACK(on_after_paint), &entry);
}

void PaintWatch::unwatch(WindowEntry& entry) {
  if (!entry.frame_clock) return;
  g_signal_handlers_disconnect_by_data(entry.frame_clock.get(), &entry);
  entry.frame_clock.reset();
}

void PaintWatch::release_heap_soon() {
  if (upload_display_) upload_pool_.hold(upload_display_);
  last_paint_us_ = g_get_monotonic_time();
  if (heap_check_) return;
  heap_wait_since_us_ = last_paint_us_;
  heap_check_ = g_timeout_add(kHeapCheckTickMs, [](gpointer data) -> gboolean {
    auto* self = static_cast<PaintWatch*>(data);
    const gint64 now = g_get_monotonic_time();
    if (now - self->last_paint_us_ < kHeapQuietUs && now - self->heap_wait_since_us_ < kHeapMaxWaitUs)
      return G_SOURCE_CONTINUE;
    self->heap_check_ = 0;
    self->upload_pool_.release();
    release_free_heap();
    return G_SOURCE_REMOVE;
  }, this);
}

}  // namespace qel::shell
