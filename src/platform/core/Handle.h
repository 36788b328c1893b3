#pragma once

#include <cstdint>
#include <type_traits>

namespace miro {

class Object;
class Component;

namespace detail {
Object* ResolveObject(uint32_t index, uint64_t serial);
Component* ResolveComponent(uint32_t index, uint64_t serial);
}  // namespace detail

/// A non-owning reference to an object or a component. It reads as empty once its target has
/// been removed (at the end of the frame in which it was destroyed), and when the runtime that
/// made the target is gone. Resolve it at each use; never keep the raw pointer past the call.
template <class T>
class Handle {
 public:
  Handle() = default;
  Handle(std::nullptr_t) {}  // NOLINT: reads like a null reference
  explicit Handle(T* target) {
    if (target) {
      index = target->SlotIndex();
      serial = target->SlotSerial();
    }
  }
  /// A handle to a derived component converts to a handle to its base.
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Handle(const Handle<U>& other) : index(other.index), serial(other.serial) {}  // NOLINT

  /// The target, or nullptr when it is gone.
  T* Get() const {
    if (serial == 0) return nullptr;
    if constexpr (std::is_same_v<T, Object>) {
      return detail::ResolveObject(index, serial);
    } else {
      // The slot holds exactly the component this handle was made from; its serial proves it.
      return static_cast<T*>(detail::ResolveComponent(index, serial));
    }
  }
  explicit operator bool() const { return Get() != nullptr; }
  T* operator->() const { return Get(); }
  /// Whether this handle was ever set (it may still read as empty).
  bool WasSet() const { return serial != 0; }
  void Reset() { *this = Handle(); }

  friend bool operator==(const Handle& a, const Handle& b) {
    return a.index == b.index && a.serial == b.serial;
  }

 private:
  template <class U>
  friend class Handle;
  uint32_t index = 0;
  uint64_t serial = 0;
};

}  // namespace miro
