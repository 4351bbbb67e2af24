#include "shell/x11_upload_pool.h"

#include <algorithm>

#include <cairo-xlib.h>
#include <cairo.h>
#include <gdk/x11/gdkx.h>

namespace qel::shell {
namespace {

// The largest frame a window can need: the largest monitor, in device pixels.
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
  if (keeper_ || !display || !GDK_IS_X11_DISPLAY(display)) return held();
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  const int screen = DefaultScreen(xdisplay);
  cairo_surface_t* root = cairo_xlib_surface_create(xdisplay, RootWindow(xdisplay, screen),
                                                    DefaultVisual(xdisplay, screen), 1, 1);
  int width = 0, height = 0;
  largest_monitor(display, width, height);
  // cairo sizes a pool from the request that creates it: a screen-sized image first, then the
  // small keeper taken from the same pool; the large one goes at once (its pages untouched).
  cairo_surface_t* frame = cairo_surface_create_similar_image(root, CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_t* keeper = cairo_surface_create_similar_image(root, CAIRO_FORMAT_ARGB32, 64, 64);
  cairo_surface_destroy(frame);
  cairo_surface_destroy(root);
  if (cairo_surface_status(keeper) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(keeper);
    return false;
  }
  keeper_ = keeper;
  return true;
}

X11UploadPool::~X11UploadPool() {
  if (keeper_) cairo_surface_destroy(keeper_);
}

}  // namespace qel::shell
