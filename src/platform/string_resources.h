// The plug-in module's string table (name, description, prototypes).
#pragma once

#include <cstdint>

namespace pinwright::platform {

// Copies string `id` of `module` into `buffer`: at most size - 1 UTF-16 units
// and a NUL. Answers the units copied; a size of 0 writes nothing, an unknown
// id writes an empty text. A null module means this plug-in's own.
uint32_t LoadStringResource(void* module, uint32_t id, uint16_t* buffer, uint32_t size);

}  // namespace pinwright::platform
