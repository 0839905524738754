// Owner types for GLib handles: GObject references, GError, g_free'd memory and main-loop sources.
#pragma once

#include <glib-object.h>

#include <memory>
#include <utility>

namespace pexo::fw::gtk {

// One strong reference to a GObject (or a GObject-derived instance).
template <typename T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  GObjectPtr(const GObjectPtr& other) : object_(other.object_) {
    if (object_ != nullptr) g_object_ref(object_);
  }
  GObjectPtr(GObjectPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~GObjectPtr() {
    if (object_ != nullptr) g_object_unref(object_);
  }

  // Takes over a reference the caller already owns (a "transfer full" result).
  [[nodiscard]] static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  // Takes a reference of its own (a "transfer none" result); a floating
  // reference, as a new widget has, becomes this owner's.
  [[nodiscard]] static GObjectPtr share(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectPtr(object);
  }

  [[nodiscard]] T* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  explicit GObjectPtr(T* object) : object_(object) {}
  T* object_ = nullptr;
};

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
// A GError filled in by a GLib call: `GErrorPtr error; f(..., out(error));`.
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Hands a GErrorPtr to a GLib call as its GError** argument.
class ErrorOut {
 public:
  explicit ErrorOut(GErrorPtr& owner) : owner_(owner) {}
  ErrorOut(const ErrorOut&) = delete;
  ErrorOut& operator=(const ErrorOut&) = delete;
  ~ErrorOut() { owner_.reset(raw_); }
  operator GError**() { return &raw_; }  // NOLINT: the point of the type

 private:
  GErrorPtr& owner_;
  GError* raw_ = nullptr;
};
[[nodiscard]] inline ErrorOut out(GErrorPtr& owner) {
  return ErrorOut(owner);
}

struct GBytesUnref {
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesUnref>;

struct GMainLoopUnref {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopUnref>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
// A string or buffer that GLib allocated and the caller must g_free.
using GCharPtr = std::unique_ptr<char, GFree>;

// A main-loop source attached to a context: destroyed (never to dispatch
// again) and released with its owner.
class SourcePtr {
 public:
  SourcePtr() = default;
  explicit SourcePtr(GSource* source) : source_(source) {}
  SourcePtr(const SourcePtr&) = delete;
  SourcePtr& operator=(const SourcePtr&) = delete;
  SourcePtr(SourcePtr&& other) noexcept : source_(std::exchange(other.source_, nullptr)) {}
  SourcePtr& operator=(SourcePtr&& other) noexcept {
    if (this != &other) {
      reset();
      source_ = std::exchange(other.source_, nullptr);
    }
    return *this;
  }
  ~SourcePtr() { reset(); }

  void reset() {
    if (source_ != nullptr) {
      g_source_destroy(source_);
      g_source_unref(source_);
      source_ = nullptr;
    }
  }
  [[nodiscard]] GSource* get() const { return source_; }
  explicit operator bool() const { return source_ != nullptr; }

 private:
  GSource* source_ = nullptr;
};

// A signal handler connected to an instance that outlives this owner (the
// owner holds a reference to it elsewhere); disconnected with the owner.
class SignalConnection {
 public:
  SignalConnection() = default;
  SignalConnection(gpointer instance, gulong handler) : instance_(instance), handler_(handler) {}
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;
  SignalConnection(SignalConnection&& other) noexcept
      : instance_(std::exchange(other.instance_, nullptr)),
        handler_(std::exchange(other.handler_, 0)) {}
  SignalConnection& operator=(SignalConnection&& other) noexcept {
    if (this != &other) {
      disconnect();
      instance_ = std::exchange(other.instance_, nullptr);
      handler_ = std::exchange(other.handler_, 0);
    }
    return *this;
  }
  ~SignalConnection() { disconnect(); }

  void disconnect() {
    if (instance_ != nullptr && handler_ != 0 &&
        g_signal_handler_is_connected(instance_, handler_)) {
      g_signal_handler_disconnect(instance_, handler_);
    }
    instance_ = nullptr;
    handler_ = 0;
  }

 private:
  gpointer instance_ = nullptr;
  gulong handler_ = 0;
};

[[nodiscard]] inline SignalConnection connect_signal(gpointer instance, const char* signal,
                                                     GCallback handler, gpointer data) {
  return SignalConnection(instance, g_signal_connect(instance, signal, handler, data));
}

}  // namespace pexo::fw::gtk
