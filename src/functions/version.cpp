/*
 * Answers Arduino Version with the plug-in's version in one of four forms, picked by a keyword in
 * the optional first parameter: the bare version text, the string table's name followed by that
 * text, the platform name fixed at compile time, or eight digits for update checks. The work runs
 * inside RunHandler, so a host failure while the parameter is read or the answer is built is
 * reported by the handler frame.
 */
#include <array>
#include <cstdio>
#include <string_view>

#include "functions/handler_frame.h"
#include "functions/handlers.h"
#include "resource_strings.h"
#include "shell/host_objects.h"
#include "shell/host_values.h"
#include "shell/string_resources.h"

namespace pinwright {
namespace {

// Stops the build when the version text and the resource's version text differ.
static_assert(std::string_view(PINWRIGHT_VERSION_TEXT) == PINWRIGHT_RC_VERSION_TEXT,
              "the version block of the plug-in file shows another version");

constexpr const char* kVersionFormats[] = {"short", "long", "platform", "autoupdate"};
constexpr uint32_t kVersionFormatCount = sizeof(kVersionFormats) / sizeof(kVersionFormats[0]);
enum VersionFormat : int32_t { kShort = 0, kLong = 1, kPlatform = 2, kAutoUpdate = 3 };

#if defined(_WIN32)
constexpr char kPlatformName[] = "Windows";
#else
constexpr char kPlatformName[] = "Linux";
#endif

// "Pinwright 1.0": the name as the string table holds it, so it matches what
// the host shows.
void AssignLongVersion(HostText& answer) {
  std::array<uint16_t, 256> name{};
  LoadResourceString(name.data(), static_cast<uint32_t>(name.size()), kNameResource);
  answer.AssignUnicode(name.data());
  HostText part;
  part.Assign(" ");
  answer.Append(part.get());
  part.Assign(PINWRIGHT_VERSION_TEXT);
  answer.Append(part.get());
}

// Eight digits, two per version number, for update checks that compare texts.
void AssignAutoUpdateVersion(HostText& answer) {
  char digits[32];
  std::snprintf(digits, sizeof(digits), "%02d%02d%02d%02d", PINWRIGHT_VERSION_MAJOR,
                PINWRIGHT_VERSION_MINOR, PINWRIGHT_VERSION_PATCH, PINWRIGHT_VERSION_BUILD);
  answer.Assign(digits);
}

}  // namespace

int16_t Arduino_Version(int16_t, const void* env, const void* parameters, void* result) {
  return RunHandler(env, result, [&] {
    HostText answer;
    // With no parameter the short form is used; any answer other than kLong, kPlatform or
    // kAutoUpdate reaches the default branch and also gives the short form.
    const int32_t format =
        ParameterCount(parameters) > 0
            ? FindKeyword(ParameterText(parameters, 0), kVersionFormats, kVersionFormatCount)
            : kShort;
    switch (format) {
      case kLong:
        AssignLongVersion(answer);
        break;
      case kPlatform:
        answer.Assign(kPlatformName);
        break;
      case kAutoUpdate:
        AssignAutoUpdateVersion(answer);
        break;
      default:
        answer.Assign(PINWRIGHT_VERSION_TEXT);
        break;
    }
    DataSetText(result, answer.get());
  });
}

}  // namespace pinwright
