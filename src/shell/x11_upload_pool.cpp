#include "shell/x11_upload_pool.h"

#include <algorithm>

#include <cairo-xlib.h>
#include <cairo.h>
#include <gdk/x11/gdkx.h>

namespace qel::shell {
namespace {

// The largest frame a window can need: the largest monitor in device pixels, at least 1920 × 1080.
void largest_monitor(GdkDisplay* display, int& width, int& height) {
  width = 1920;
  height = 1080;
  GListModel* monitors = gdk_display_get_monitors(display);
  const guint n = g_list_model_get_n_items(monitors);
  for (guint i = 0; i < n; ++i) {
    auto* monitor = GDK_MONITOR(g_list_model_get_item(monitors, i));
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
    width = std::max(width, area.width * scale);
    height = std::max(height, area.height * scale);
    g_object_unref(monitor);
  }
}

}  // namespace

bool X11UploadPool::hold(GdkDisplay* display) {
  if (keeper_) return true;
  if (!root_) {
    if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
    Display* xdisplay = gdk_x11_display_get_xdisplay(display);
    const int screen = DefaultScreen(xdisplay);
    root_ = cairo_xlib_surface_create(xdisplay, RootWindow(xdisplay, screen), DefaultVisual(xdisplay, screen), 1, 1);
    largest_monitor(display, width_, height_);
    display_ = display;
  }
  // cairo sizes a pool from the request that creates it, and takes memory from the newest pool
  // with room: after a round trip (cairo then frees the blocks of frames the X server has read,
  // and drops the pools left empty) a screen-sized image makes a new pool, and the small keeper
  // comes from it; the large one goes at once (its pages untouched).
  gdk_display_sync(display_);
  cairo_surface_t* frame = cairo_surface_create_similar_image(root_, CAIRO_FORMAT_ARGB32, width_, height_);
  keeper_ = cairo_surface_create_similar_image(root_, CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_surface_destroy(frame);
  return true;
}

void X11UploadPool::release() {
  if (!keeper_) return;
  // cairo frees a frame's block once it knows the X server has processed the requests that read
  // it, and destroys a pool nothing uses when it next takes or frees shared memory: a round trip,
  // then a small image taken and dropped (its own small pool goes the same way later).
  gdk_display_sync(display_);
  cairo_surface_destroy(keeper_);
  keeper_ = nullptr;
  cairo_surface_destroy(cairo_surface_create_similar_image(root_, CAIRO_FORMAT_ARGB32, 64, 64));
}

X11UploadPool::~X11UploadPool() {
  if (keeper_) cairo_surface_destroy(keeper_);
  if (root_) cairo_surface_destroy(root_);
}

}  // namespace qel::shell
