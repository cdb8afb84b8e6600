// virtual-board: a stand-in for a Pinwright board, for tests and the demo.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <system_error>
#include <vector>

#include "options.h"
#include "virtual_board.h"

int main(int argc, char** argv) {
  using namespace pinwright::vboard;
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  // An unset variable becomes nullopt, and ParseOptions then falls back to the current directory.
  const char* portDir = std::getenv("PINWRIGHT_PORT_DIR");
  const auto parsed = ParseOptions(
      arguments, portDir != nullptr ? std::optional<std::string>(portDir) : std::nullopt);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    std::fprintf(stderr, "virtual-board: %s\n", error->c_str());
    // Status 2 means bad options, and it is returned before any port or listener is created.
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  try {
    VirtualBoard board(options);
    // The value Run returns is the process exit status.
    return board.Run();
  } catch (const std::system_error& error) {
    std::fprintf(stderr, "virtual-board: %s\n", error.what());
    // Only an address-in-use error gets its own status, so the tests can retry on another address.
    // Every other failure returns 1.
    return error.code() == std::errc::address_in_use ? kExitAddressTaken : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "virtual-board: %s\n", error.what());
    return 1;
  }
}
