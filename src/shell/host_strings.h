// The texts the host asks for by GetString: the plug-in's name, its
// description and its options.
#pragma once

#include <cstdint>
#include <string>

namespace pinwright {

// The plug-in id and its option characters.
inline constexpr char16_t kOptionsString[] = u"KTLV1nnYYnn";

// UTF-8 to UTF-16. A sequence cut off by the end of the bytes is dropped (the
// description may be loaded into a buffer too small for its last sign); any
// other invalid byte becomes U+FFFD. The text never gets longer in units than
// the bytes it came from.
std::u16string DecodeUtf8(const std::string& bytes);

// The description marks line breaks with backslash-n. A doubled marker stands
// for one break while there are four or more markers in all; collapsing
// starts with the last doubled marker.
std::u16string CollapseDoubledMarkers(std::u16string text);
// Every marker becomes CR LF, or LF alone for hosts before version 55.
std::u16string MarkersToLineBreaks(std::u16string text, bool crlf);

// The description as the host shows it, from the string resource's units
// (each holding one byte of UTF-8).
std::u16string DescriptionForHost(const std::u16string& resourceUnits, int16_t sdkVersion);

// Writes the processed description and a NUL into the host's buffer of
// `size` UTF-16 units; a size of 0 writes nothing.
void GetAppConfigString(uint16_t* buffer, uint32_t size);
// The options string and its NUL, only when the buffer holds all 12 units.
void GetOptionsString(uint16_t* buffer, uint32_t size);

}  // namespace pinwright
