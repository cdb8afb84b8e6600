// Placeholder until the board link lands.
#include "board/device_manager.h"

namespace pinwright {

DeviceManager& DeviceManager::Instance() {
  static DeviceManager manager(PlatformTransport(), SystemClock());
  return manager;
}

DeviceManager::DeviceManager(Transport& transport, Clock& clock)
    : transport_(&transport), clock_(&clock) {}

int32_t DeviceManager::PollScriptEvents() { return 1; }

}  // namespace pinwright
