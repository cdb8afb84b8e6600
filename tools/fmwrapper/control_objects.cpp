// Env, Params and Result: host objects a test or fmhost owns and hands to a
// plug-in's handlers. They are made without an FM_ call, so they neither count
// as calls nor take injected failures.
#include <memory>
#include <mutex>

#include "fmwrapper_control.h"
#include "host_state.h"
#include "unicode.h"

namespace fmwrapper {
namespace {

using detail::Data;
using detail::DataVect;
using detail::ExprEnv;
using detail::HostState;
using detail::State;

template <typename T>
void Free(void* address) noexcept {
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  try {
    state.objects.Release(address, T::kKind);
  } catch (...) {
    // Only a caller that freed our object behind our back gets here; the
    // object is gone either way.
  }
}

const Data& ResultData(const void* address) { return *State().objects.Find<Data>(address); }

}  // namespace

Env::Env(uint64_t sessionId) {
  auto env = std::make_unique<ExprEnv>();
  env->sessionId = sessionId;
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  env_ = state.objects.Adopt(std::move(env));
}

Env::~Env() { Free<ExprEnv>(env_); }

const void* Env::get() const { return env_; }

Params::Params(const std::vector<std::string>& utf8Values) {
  auto vect = std::make_unique<DataVect>();
  vect->items.resize(utf8Values.size());
  for (size_t i = 0; i < utf8Values.size(); ++i) {
    vect->items[i].units = unicode::Utf8ToUtf16(utf8Values[i]);
  }
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  vect_ = state.objects.Adopt(std::move(vect));
}

Params::Params(const std::vector<std::u16string>& utf16Values) {
  auto vect = std::make_unique<DataVect>();
  vect->items.resize(utf16Values.size());
  for (size_t i = 0; i < utf16Values.size(); ++i) vect->items[i].units = utf16Values[i];
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  vect_ = state.objects.Adopt(std::move(vect));
}

Params::~Params() { Free<DataVect>(vect_); }

const void* Params::get() const { return vect_; }

Result::Result() {
  HostState& state = State();
  const std::lock_guard<std::mutex> lock(state.mutex);
  data_ = state.objects.Adopt(std::make_unique<Data>());
}

Result::~Result() { Free<Data>(data_); }

void* Result::get() { return data_; }

std::string Result::Text() const {
  const std::lock_guard<std::mutex> lock(State().mutex);
  return unicode::Utf16ToUtf8(ResultData(data_).text.units);
}

std::u16string Result::Unicode() const {
  const std::lock_guard<std::mutex> lock(State().mutex);
  return ResultData(data_).text.units;
}

bool Result::IsSet() const {
  const std::lock_guard<std::mutex> lock(State().mutex);
  return ResultData(data_).isSet;
}

int32_t Result::DataType() const {
  const std::lock_guard<std::mutex> lock(State().mutex);
  return ResultData(data_).dataType;
}

}  // namespace fmwrapper
