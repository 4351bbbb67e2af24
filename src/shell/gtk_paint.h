// Heap and paint: what software rendering keeps while the windows paint, handed back once they
// stop (x11_upload_pool.h, heap_release.h).
#pragma once

#include <gtk/gtk.h>

#include "shell/x11_upload_pool.h"

namespace qel::shell {

struct WindowEntry;

class PaintWatch {
 public:
  PaintWatch() = default;
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;
  ~PaintWatch();

  // Follows the window's paints (software rendering only: WebKit's acceleration keeps no frame
  // buffers in this process).
  void watch(WindowEntry& entry);
  // Stops following the window's paints.
  static void unwatch(WindowEntry& entry);

  // Asked after each paint: keeps the X server's shared memory for frames, and lets it go and
  // checks the free heap once the windows stop painting, within two seconds, or after ten
  // seconds of painting without a pause.
  void release_heap_soon();

 private:
  guint heap_check_ = 0;  // the pending free-heap check, if any
  gint64 last_paint_us_ = 0;
  gint64 heap_wait_since_us_ = 0;
  // With GTK's cairo renderer on X11: kept while the windows paint.
  GdkDisplay* upload_display_ = nullptr;
  X11UploadPool upload_pool_;
};

}  // namespace qel::shell
