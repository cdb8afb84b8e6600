#include "board/transport/os_transport.h"

namespace pinwright {

OsTransport::OsTransport(OsTransportLimits limits) : limits_(limits) {}

Transport& PlatformTransport() {
  static OsTransport transport;
  return transport;
}

}  // namespace pinwright
