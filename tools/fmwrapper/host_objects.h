// The objects behind the opaque pointers the plug-in holds. Every pointer the
// host hands out is the address of one of these, so the registry can tell a
// live object of the right kind from anything else.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace fmwrapper::detail {

enum class Kind { kText, kLocale, kData, kDataVect, kExprEnv, kQuadChar };

const char* KindName(Kind kind);

class HostObject {
 public:
  using PartVisitor = std::function<void(const void* address, Kind kind)>;

  HostObject() = default;
  HostObject(const HostObject&) = default;
  HostObject& operator=(const HostObject&) = default;
  virtual ~HostObject() = default;

  // Objects inside this one that the plug-in can get pointers to; they live
  // and die with it.
  virtual void ForEachPart(const PartVisitor& /*visit*/) const {}
};

struct Text : HostObject {
  static constexpr Kind kKind = Kind::kText;
  std::u16string units;
};

// Every locale behaves the same here; it exists so that pointers to it can be
// handed out and checked.
struct Locale : HostObject {
  static constexpr Kind kKind = Kind::kLocale;
};

struct Data : HostObject {
  static constexpr Kind kKind = Kind::kData;
  Text text;
  Locale locale;
  int32_t dataType = 0;
  bool isSet = false;

  void ForEachPart(const PartVisitor& visit) const override {
    visit(&text, Kind::kText);
    visit(&locale, Kind::kLocale);
  }
};

struct DataVect : HostObject {
  static constexpr Kind kKind = Kind::kDataVect;
  // Filled once before the vector is handed out; never resized afterwards, so
  // the addresses of its texts stay valid.
  std::vector<Text> items;

  void ForEachPart(const PartVisitor& visit) const override {
    for (const Text& item : items) visit(&item, Kind::kText);
  }
};

struct ExprEnv : HostObject {
  static constexpr Kind kKind = Kind::kExprEnv;
  uint64_t sessionId = 0;
};

struct QuadChar : HostObject {
  static constexpr Kind kKind = Kind::kQuadChar;
  std::string chars;  // always four
};

}  // namespace fmwrapper::detail
