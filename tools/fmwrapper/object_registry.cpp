/*
 * Keeps every address the host has handed out, together with its kind, its owning pointer and the
 * reset generation it was made in, so that lookups can refuse anything else. AdoptObject records
 * an object and each of its parts. CheckLive and FindObject check an address against these slots
 * before an operation touches it, and Release drops an object and its parts together. ResetCount
 * starts a new generation, which changes only the live count, not which objects stay usable.
 */
#include "object_registry.h"

#include <utility>

namespace fmwrapper::detail {

const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::kText:
      return "text";
    case Kind::kLocale:
      return "locale";
    case Kind::kData:
      return "data";
    case Kind::kDataVect:
      return "data vector";
    case Kind::kExprEnv:
      return "expression environment";
    case Kind::kQuadChar:
      return "four-character id";
  }
  // Reached only for a value outside the enumeration.
  return "object";
}

void ObjectRegistry::CheckLive(const void* address, Kind kind) const {
  const auto found = slots_.find(address);
  // A null address is reported the same way as one never handed out or already released.
  if (address == nullptr || found == slots_.end()) {
    throw Misuse(std::string("not a live ") + KindName(kind));
  }
  if (found->second.kind != kind) {
    throw Misuse(std::string("a ") + KindName(found->second.kind) + " where a " + KindName(kind) +
                 " was expected");
  }
}

void ObjectRegistry::AdoptObject(const void* address, Kind kind,
                                 std::unique_ptr<HostObject> object) {
  object->ForEachPart([this](const void* part, Kind partKind) {
    // Parts get no owner, so Release refuses to delete them on their own.
    slots_.insert_or_assign(part, Slot{partKind, nullptr, generation_});
  });
  slots_.insert_or_assign(address, Slot{kind, std::move(object), generation_});
  // Counted once per object, not once per part.
  ++liveSinceReset_;
}

void ObjectRegistry::Release(const void* address, Kind kind) {
  CheckLive(address, kind);
  const auto found = slots_.find(address);
  if (!found->second.owned) {
    throw Misuse(std::string("deleting a ") + KindName(kind) + " that belongs to another object");
  }
  // Keep the object until its parts are forgotten.
  const std::unique_ptr<HostObject> object = std::move(found->second.owned);
  // Objects made before the last reset were never counted. After adopting A, resetting and
  // adopting B, the count is 1; deleting A keeps it at 1, and deleting B brings it to 0.
  if (found->second.generation == generation_) --liveSinceReset_;
  slots_.erase(found);
  object->ForEachPart([this](const void* part, Kind) { slots_.erase(part); });
}

void* ObjectRegistry::FindObject(const void* address, Kind kind) const {
  CheckLive(address, kind);
  // Every handed-out pointer is the object's own address, so the checked address is returned as
  // is.
  return const_cast<void*>(address);
}

void ObjectRegistry::ResetCount() {
  ++generation_;
  liveSinceReset_ = 0;
}

}  // namespace fmwrapper::detail
