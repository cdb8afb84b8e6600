#include "shell/string_resources.h"

#include <array>

#include "platform/string_resources.h"
#include "shell/call_record.h"

namespace pinwright {

uint32_t LoadResourceString(uint16_t* buffer, uint32_t size, uint32_t id) {
  return platform::LoadStringResource(GetModuleInstance(), id, buffer, size);
}

void LoadResourceText(uint32_t id, HostText& text, bool cutAtParenthesis) {
  std::array<uint16_t, 1024> buffer{};
  LoadResourceString(buffer.data(), static_cast<uint32_t>(buffer.size()), id);
  text.AssignUnicode(buffer.data());
  if (!cutAtParenthesis) return;

  HostText parenthesis;
  parenthesis.Assign("(");
  const uint32_t size = TextSize(text.get());
  const uint32_t position = TextFind(text.get(), parenthesis.get(), 0);
  // A text without "(" is left whole rather than trusting what the host
  // answers for "not found".
  if (position < size) text.DeleteText(position, size - position);
}

}  // namespace pinwright
