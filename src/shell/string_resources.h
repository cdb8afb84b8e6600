// The module's string resources: 1 the name, 2 the description, 100 + id the
// prototype of function id.
#pragma once

#include <cstdint>

#include "shell/host_objects.h"

namespace pinwright {

inline constexpr uint32_t kNameResource = 1;
inline constexpr uint32_t kDescriptionResource = 2;
inline constexpr uint32_t kPrototypeResourceBase = 100;

// At most size - 1 units and a NUL into the buffer, from the module the host
// loaded; answers the units copied. A size of 0 writes nothing.
uint32_t LoadResourceString(uint16_t* buffer, uint32_t size, uint32_t id);

// Sets the text to the string resource; with `cutAtParenthesis`, to what
// stands before its first "(" (a prototype's function name).
void LoadResourceText(uint32_t id, HostText& text, bool cutAtParenthesis);

}  // namespace pinwright
