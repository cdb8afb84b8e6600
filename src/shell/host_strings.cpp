/*
 * Produces the texts the host asks for by GetString. The description comes from a string resource
 * whose units each carry one UTF-8 byte; it is decoded to UTF-16, its doubled markers are
 * collapsed, and every marker becomes a line break before it is copied into the host's buffer. No
 * step lengthens the text, so the host's buffer size bounds the whole chain.
 */
#include "shell/host_strings.h"

#include <algorithm>
#include <vector>

#include "shell/call_record.h"
#include "shell/string_resources.h"

namespace pinwright {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kMarker[] = u"\\n";
constexpr char16_t kDoubledMarker[] = u"\\n\\n";
constexpr size_t kMarkerLength = 2;
constexpr size_t kDoubledMarkerLength = 4;
constexpr int16_t kFirstVersionWithCrLf = 55;
// No string resource is longer than this, so a larger host buffer needs no
// larger work buffer.
constexpr uint32_t kLongestResource = 65536;

// Continuation bytes have the form 10xxxxxx, and their low six bits carry payload.
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// What a lead byte promises: the sequence's length (0 for a byte that starts
// none), its payload bits, and the smallest code that needs that length.
struct LeadByte {
  size_t length;
  char32_t bits;
  char32_t lowest;
};

// C0 and C1 are left out because they could only encode codes below 0x80; overlong E0 and F0 forms
// are caught later through `lowest`, and F4 codes past 0x10FFFF by the range check.
LeadByte ReadLead(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, char32_t{lead} & 0x1F, 0x80};
  if (lead >= 0xE0 && lead <= 0xEF) return {3, char32_t{lead} & 0x0F, 0x800};
  if (lead >= 0xF0 && lead <= 0xF4) return {4, char32_t{lead} & 0x07, 0x10000};
  return {0, 0, 0};
}

// Counts non-overlapping markers, so a doubled marker counts as two.
size_t CountMarkers(const std::u16string& text) {
  size_t count = 0;
  for (size_t at = text.find(kMarker); at != std::u16string::npos;
       at = text.find(kMarker, at + kMarkerLength)) {
    ++count;
  }
  return count;
}

}  // namespace

std::u16string DecodeUtf8(const std::string& bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (lead < 0x80) {
      text += static_cast<char16_t>(lead);
      ++i;
      continue;
    }
    const LeadByte form = ReadLead(lead);
    if (form.length == 0) {
      text += kReplacement;
      ++i;
      continue;
    }
    char32_t code = form.bits;
    size_t taken = 1;
    while (taken < form.length && i + taken < bytes.size() &&
           IsContinuation(static_cast<unsigned char>(bytes[i + taken]))) {
      code = (code << 6) | (static_cast<unsigned char>(bytes[i + taken]) & 0x3F);
      ++taken;
    }
    // Only a sequence that runs into the end is dropped; one interrupted by a non-continuation
    // byte is invalid, and decoding resumes at that byte.
    if (taken < form.length && i + taken == bytes.size()) break;  // cut off by the end
    const bool valid = taken == form.length && code >= form.lowest && code <= 0x10FFFF &&
                       !(code >= 0xD800 && code <= 0xDFFF);
    if (!valid) {
      text += kReplacement;
    } else if (code >= 0x10000) {
      text += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      text += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      text += static_cast<char16_t>(code);
    }
    i += taken;
  }
  return text;
}

// With the marker written as M, aMMbMMc holds four markers, so the last MM becomes M; that leaves
// aMMbMc with three markers, and the loop stops.
std::u16string CollapseDoubledMarkers(std::u16string text) {
  size_t markers = CountMarkers(text);
  size_t searchFrom = text.size();
  while (markers >= 4) {
    // Searching backwards from the last replacement's start moves the collapse toward the front.
    const size_t at = text.rfind(kDoubledMarker, searchFrom);
    if (at == std::u16string::npos) break;
    text.replace(at, kDoubledMarkerLength, kMarker);
    --markers;
    searchFrom = at;
  }
  return text;
}

std::u16string MarkersToLineBreaks(std::u16string text, bool crlf) {
  const std::u16string lineBreak = crlf ? u"\r\n" : u"\n";
  for (size_t at = text.find(kMarker); at != std::u16string::npos;
       at = text.find(kMarker, at + lineBreak.size())) {
    text.replace(at, kMarkerLength, lineBreak);
  }
  return text;
}

std::u16string DescriptionForHost(const std::u16string& resourceUnits, int16_t sdkVersion) {
  std::string bytes;
  bytes.reserve(resourceUnits.size());
  // Keeping only the low byte of each unit restores the UTF-8 bytes the resource stored.
  for (const char16_t unit : resourceUnits) bytes += static_cast<char>(unit & 0xFF);
  return MarkersToLineBreaks(CollapseDoubledMarkers(DecodeUtf8(bytes)),
                             sdkVersion >= kFirstVersionWithCrLf);
}

void GetAppConfigString(uint16_t* buffer, uint32_t size) {
  if (buffer == nullptr || size == 0) return;
  std::vector<uint16_t> work(std::min(size, kLongestResource), 0);
  const uint32_t loaded =
      LoadResourceString(work.data(), static_cast<uint32_t>(work.size()), kDescriptionResource);
  const std::u16string units(work.begin(), work.begin() + loaded);
  // The text is cut at the first NUL; without a NUL, find answers npos and substr keeps every
  // loaded unit.
  const std::u16string text =
      DescriptionForHost(units.substr(0, units.find(u'\0')), CurrentSdkVersion());
  // The text never grows on the way, so it fits what was loaded; the bound
  // is kept anyway, the host's buffer is not ours to overrun.
  const size_t count = std::min<size_t>(text.size(), size - 1);
  std::copy_n(text.begin(), count, buffer);
  // Because count is at most size - 1, the NUL always lands inside the host's buffer.
  buffer[count] = 0;
}

void GetOptionsString(uint16_t* buffer, uint32_t size) {
  constexpr uint32_t kUnits = sizeof(kOptionsString) / sizeof(kOptionsString[0]);
  // kUnits is 12, the eleven characters plus the NUL that copy_n also writes; a shorter buffer
  // gets nothing.
  if (buffer == nullptr || size < kUnits) return;
  std::copy_n(kOptionsString, kUnits, buffer);
}

}  // namespace pinwright
