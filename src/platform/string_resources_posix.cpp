/*
 * Serves the plug-in's string table from a compiled-in list on builds other than Windows, widening
 * each byte to one UTF-16 unit. The module argument is ignored.
 */
#include <algorithm>
#include <iterator>

#include "platform/string_resources.h"
#include "resource_strings.h"

namespace pinwright::platform {
namespace {

struct StringResource {
  uint32_t id;
  const char* text;
};

// The same texts the Windows build compiles into its string table. They are
// ASCII, so each byte is one UTF-16 unit, as the resource compiler stores them.
constexpr StringResource kStringTable[] = {
    {PINWRIGHT_STR_NAME, PINWRIGHT_TEXT_NAME},
    {PINWRIGHT_STR_DESCRIPTION, PINWRIGHT_TEXT_DESCRIPTION},
    {101, PINWRIGHT_TEXT_PROTOTYPE_1},
    {103, PINWRIGHT_TEXT_PROTOTYPE_3},
    {104, PINWRIGHT_TEXT_PROTOTYPE_4},
    {105, PINWRIGHT_TEXT_PROTOTYPE_5},
    {106, PINWRIGHT_TEXT_PROTOTYPE_6},
    {107, PINWRIGHT_TEXT_PROTOTYPE_7},
    {108, PINWRIGHT_TEXT_PROTOTYPE_8},
    {109, PINWRIGHT_TEXT_PROTOTYPE_9},
    {110, PINWRIGHT_TEXT_PROTOTYPE_10},
};

constexpr bool IsAscii(const char* text) {
  for (; *text != '\0'; ++text) {
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  }
  return true;
}

constexpr bool AllAscii() {
  for (const StringResource& row : kStringTable) {
    if (!IsAscii(row.text)) return false;
  }
  return true;
}

// Fails the build when any text holds a byte of 0x80 or more, which would not widen to the same
// unit.
static_assert(AllAscii(), "the resource compiler would not store these bytes the same way");

}  // namespace

uint32_t LoadStringResource(void*, uint32_t id, uint16_t* buffer, uint32_t size) {
  if (size == 0 || buffer == nullptr) return 0;
  const auto* entry = std::find_if(std::begin(kStringTable), std::end(kStringTable),
                                   [id](const StringResource& row) { return row.id == id; });
  uint32_t copied = 0;
  if (entry != std::end(kStringTable)) {
    // At most size - 1 units are copied so the NUL always fits; a nine-letter text with a size of
    // 4 copies three units and answers 3.
    for (const char* c = entry->text; *c != '\0' && copied + 1 < size; ++c) {
      buffer[copied++] = static_cast<unsigned char>(*c);
    }
  }
  // An id not in the list reaches this with copied at 0, so it writes an empty text and answers 0.
  buffer[copied] = 0;
  return copied;
}

}  // namespace pinwright::platform
