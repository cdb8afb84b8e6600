#pragma once

#include <string>

namespace pinwright {

// True for exactly the texts made of four groups of one to three ASCII digits
// separated by single dots (999.1.1.1 included): the ids that go to TCP.
bool IsDottedIpv4(const std::string& text);

}  // namespace pinwright
