#include "board/board_lock.h"

namespace pinwright {

std::recursive_mutex& BoardWorkMutex() {
  // Built on first use, so a call during another module's static
  // initialisation still finds it.
  static std::recursive_mutex mutex;
  return mutex;
}

}  // namespace pinwright
