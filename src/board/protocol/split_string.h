// Splitting the list values of the set and write commands ("a;b", "rs=12").
#pragma once

#include <string>
#include <vector>

namespace pinwright {

// The pieces between the occurrences of `delimiter` (never empty). Empty
// pieces stay ("a;;b" is a, "", b), a trailing delimiter gives a trailing
// empty piece, and an empty text gives no piece at all.
std::vector<std::string> SplitString(std::string text, std::string delimiter);

}  // namespace pinwright
