#pragma once

// Owning pointers for GLib and GObject values. Every GLib value held in src/
// goes through these, never through a hand-written deleter or a manual unref.

#include <glib-object.h>

#include <memory>

namespace velka {

// Releases a value with the GLib function given as the template argument.
template <auto Release>
struct GRelease {
  template <class T>
  void operator()(T* value) const {
    Release(value);
  }
};

// Owns one reference (or the allocation) of a GLib value; adopts what it is given.
template <class T, auto Release>
using GPtr = std::unique_ptr<T, GRelease<Release>>;

template <class T>
using GObjectPtr = GPtr<T, g_object_unref>;
using GCharPtr = GPtr<gchar, g_free>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GUriPtr = GPtr<GUri, g_uri_unref>;

// A shared owner of one more reference of a GObject, for callbacks that copy it.
template <class T>
std::shared_ptr<T> share_gobject(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), GRelease<g_object_unref>{});
}

}  // namespace velka
