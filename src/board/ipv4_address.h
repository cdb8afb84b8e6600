#pragma once

#include <string>

namespace pinwright {

// True for exactly the texts made of four groups of one to three ASCII digits
// separated by single dots (999.1.1.1 included): the ids that go to TCP.
bool IsDottedIpv4(const std::string& text);

// The name to look a board up by: a dotted id with each group's leading
// zeros taken off ("192.168.001.020" -> "192.168.1.20"), because the system's
// lookup reads a group with a leading zero as octal and would reach another
// board. Any other id as it stands.
std::string DecimalIpv4(const std::string& id);

}  // namespace pinwright
