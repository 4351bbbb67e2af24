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
// reuse its segment and its pages. Only the pages frames touch are ever resident.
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

 private:
  cairo_surface_t* keeper_ = nullptr;
};

}  // namespace qel::shell
