// Texts as fmhost prints them: one line each, whatever they hold, so that
// transcripts compare line by line on every platform.
#pragma once

#include <string>
#include <string_view>

namespace fmhost {

// UTF-8 with CR, LF, tab and backslash written \r, \n, \t and \\, and other
// control units and lone surrogates as \uXXXX: the escapes of string literals.
std::string Visible(std::u16string_view text);
std::string Visible(std::string_view utf8);

}  // namespace fmhost
