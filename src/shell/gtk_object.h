// GObject references held by RAII inside the GTK shell.
#pragma once

#include <memory>

#include <glib-object.h>

namespace qel::shell {

// Holds a GObject reference: unref'd when the holder goes.
struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object) g_object_unref(object);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

}  // namespace qel::shell
