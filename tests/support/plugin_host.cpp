/*
 * Stands in for the host in end-to-end tests by calling the plug-in's FMExternCallProc directly.
 * The constructor calls fmwrapper::Reset and sends Init, keeping the plug-in's answer from the
 * record's result slot, and the destructor sends Shutdown. Call runs a registered function's
 * handler in this host's session, and the error getters read that session's last error through
 * GetLastErrorCode and GetLastErrorMessage. Every message sent and every function call runs under
 * a BoundedCall, so a hang ends the run with a message that names it.
 */
#include "plugin_host.h"

#include <stdexcept>
#include <string>

#include "bounded_call.h"
#include "fmwrapper_control.h"
#include "shell/results.h"

// Defined by the plug-in linked into the test.
extern "C" void FMExternCallProc(HostCallRecord* record);

namespace pinwright::testing {
namespace {

std::string MessageName(uint8_t message) {
  switch (message) {
    case kHostMessageInit:
      return "the Init message";
    case kHostMessageIdle:
      return "an Idle message";
    case kHostMessageShutdown:
      return "the Shutdown message";
    default:
      return "host message " + std::to_string(message);
  }
}

}  // namespace

std::unique_ptr<HostCallRecord> PluginHost::record_;

PluginHost::PluginHost(int16_t sdkVersion, uint64_t sessionId)
    : sessionId_(sessionId), sdkVersion_(sdkVersion) {
  fmwrapper::Reset();
  Send(kHostMessageInit);
  initAnswer_ = static_cast<int64_t>(record_->resultSlot);
}

PluginHost::~PluginHost() { Send(kHostMessageShutdown); }

void PluginHost::Send(uint8_t message, uint8_t parameter) {
  const BoundedCall bounded(MessageName(message));
  auto record = std::make_unique<HostCallRecord>();
  record->sdkVersion = sdkVersion_;
  record->startScript = fmwrapper::StartScriptCallback();
  record->messageNumber = message;
  record->messageParameter = parameter;
  FMExternCallProc(record.get());
  // The record is stored only after the call returns, so the previous one stays alive during the
  // call and is freed then.
  record_ = std::move(record);
}

void PluginHost::Idle(uint8_t idleType) { Send(kHostMessageIdle, idleType); }

std::string PluginHost::Call(const std::string& function,
                             const std::vector<std::string>& parameters) {
  for (const auto& entry : fmwrapper::Registered()) {
    // Names are compared exactly, and the first matching function wins; the handler's own return
    // value is not read.
    if (!entry.isStep && entry.name == function) {
      const fmwrapper::Env env(sessionId_);
      const fmwrapper::Params params(parameters);
      fmwrapper::Result result;
      const BoundedCall bounded(Written(function, parameters));
      entry.handler(entry.id, env.get(), params.get(), result.get());
      return result.Text();
    }
  }
  throw std::runtime_error("no registered function " + function);
}

std::string PluginHost::LastError() {
  const fmwrapper::Env env(sessionId_);
  fmwrapper::Result result;
  GetLastErrorCode(env.get(), result.get());
  return result.Text();
}

std::string PluginHost::LastErrorMessage() {
  const fmwrapper::Env env(sessionId_);
  fmwrapper::Result result;
  GetLastErrorMessage(env.get(), result.get());
  return result.Text();
}

}  // namespace pinwright::testing
