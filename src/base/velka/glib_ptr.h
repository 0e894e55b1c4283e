#pragma once

// Owning pointers for GLib and GObject values: the one place that names
// their release functions.

#include <glib-object.h>

#include <memory>

#include "velka/owned.h"

namespace velka {

template <class T, auto Release>
using GPtr = Owned<T, Release>;

template <class T>
using GObjectPtr = GPtr<T, g_object_unref>;
using GCharPtr = GPtr<gchar, g_free>;
using GStrvPtr = GPtr<gchar*, g_strfreev>;
using GErrorPtr = GPtr<GError, g_error_free>;
using GBytesPtr = GPtr<GBytes, g_bytes_unref>;
using GUriPtr = GPtr<GUri, g_uri_unref>;
using GVariantPtr = GPtr<GVariant, g_variant_unref>;
using GHashTablePtr = GPtr<GHashTable, g_hash_table_unref>;

// A shared owner of one more reference of a GObject, for callbacks that copy it.
template <class T>
std::shared_ptr<T> share_gobject(T* object) {
  return std::shared_ptr<T>(static_cast<T*>(g_object_ref(object)), ReleaseWith<g_object_unref>{});
}

}  // namespace velka
