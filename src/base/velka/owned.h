#pragma once

// Owning pointers for the handles of C libraries (GLib, curl, libpulse, Xlib,
// OpenSSL, TurboJPEG, ...). Every such handle held in src/ goes through
// Owned, never through a deleter struct of its own or a manual release.

#include <memory>

namespace velka {

// Releases a handle with the function given as the template argument; a
// library whose release is a macro or takes two steps gets a small function.
template <auto Release>
struct ReleaseWith {
  template <class T>
  void operator()(T* handle) const {
    Release(handle);
  }
};

// Owns one handle (a reference or an allocation); adopts what it is given.
template <class T, auto Release>
using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

}  // namespace velka
