// Whether each function's description is appended to its prototype when the
// functions are registered. On whenever the plug-in is loaded; never stored.
#pragma once

namespace pinwright {

bool IsInlineDocumentationOn();
void SetInlineDocumentation();
void ClearInlineDocumentation();

}  // namespace pinwright
