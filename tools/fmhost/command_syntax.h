// The written forms fmhost reads: calculation-style function calls, parameter
// lists and string literals.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fmhost {

// A line fmhost cannot read. The message says what was expected.
class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FunctionCall {
  std::string name;
  std::vector<std::u16string> parameters;
};

// `Name`, `Name()` or `Name( "text" ; 12 ; -1.5 )`.
FunctionCall ParseFunctionCall(std::string_view text);

// `"text" ; 12`: values separated by ";". An empty text gives no value.
std::vector<std::u16string> ParseValueList(std::string_view text);

// Whitespace at both ends removed (blanks and tabs).
std::string_view Trim(std::string_view text);

}  // namespace fmhost
