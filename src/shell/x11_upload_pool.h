// The X server's shared memory for frames drawn with GTK's cairo renderer on X11.
//
// With the cairo renderer each frame of a window is drawn into a server-side pixmap, and an
// image painted into it (a web view's frame without WebKit's acceleration: the whole view) goes
// to the X server through a MIT-SHM segment taken from cairo's pool. cairo destroys a pool as
// soon as nothing in it is in use, which between two frames is always: every frame then made a
// new segment (shmget, attached by this process and by the X server, detached after), and both
// processes paid a page fault for each 4 KiB of the image, about a thousand per frame each.
//
// One small image kept in a pool sized for a screen-sized frame keeps that pool alive: frames
// reuse its segment and its pages. Only the pages frames touch are resident (three frames' worth
// after a scroll, about 12 MiB for a 1200 × 820 window, shared with the X server); the shell lets
// the pool go once its windows stop painting and takes a new one when they paint again.
#pragma once

#include <gdk/gdk.h>

namespace qel::shell {

class X11UploadPool {
 public:
  X11UploadPool() = default;
  X11UploadPool(const X11UploadPool&) = delete;
  X11UploadPool& operator=(const X11UploadPool&) = delete;
  ~X11UploadPool();

  // Creates and keeps the pool for `display`; nothing on a display other than X11. (Without
  // MIT-SHM cairo answers with a plain image: 16 KiB kept for nothing.)
  bool hold(GdkDisplay* display);
  bool held() const { return keeper_ != nullptr; }
  // Lets the pool go: cairo destroys it at once (segment and pages) as nothing in it is in use.
  void release();

 private:
  cairo_surface_t* keeper_ = nullptr;
  cairo_surface_t* root_ = nullptr;  // a surface of the display, for cairo's shared-memory images
  GdkDisplay* display_ = nullptr;
  int width_ = 0, height_ = 0;       // the largest monitor's, in device pixels
};

}  // namespace qel::shell
