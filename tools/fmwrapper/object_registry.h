// Which host objects are alive, of what kind, and which of them the caller
// owns. Lookups of anything else fail instead of touching freed memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "host_failure.h"
#include "host_objects.h"

namespace fmwrapper::detail {

class ObjectRegistry {
 public:
  // Takes ownership; the object and its parts become known, and the object
  // takes part in the live-object count.
  template <typename T>
  T* Adopt(std::unique_ptr<T> object) {
    T* const address = object.get();
    AdoptObject(address, T::kKind, std::move(object));
    return address;
  }

  // Frees an owned object and forgets its parts.
  void Release(const void* address, Kind kind);

  template <typename T>
  T* Find(const void* address) const {
    return static_cast<T*>(FindObject(address, T::kKind));
  }

  int64_t LiveSinceReset() const { return liveSinceReset_; }
  // Objects alive now no longer take part in the count, also not when they die.
  void ResetCount();

 private:
  struct Slot {
    Kind kind;
    std::unique_ptr<HostObject> owned;  // empty for a part of another object
    uint64_t generation = 0;
  };

  void AdoptObject(const void* address, Kind kind, std::unique_ptr<HostObject> object);
  void* FindObject(const void* address, Kind kind) const;
  // Throws Misuse unless `address` is a live object of `kind`.
  void CheckLive(const void* address, Kind kind) const;

  std::unordered_map<const void*, Slot> slots_;
  uint64_t generation_ = 0;
  int64_t liveSinceReset_ = 0;
};

}  // namespace fmwrapper::detail
