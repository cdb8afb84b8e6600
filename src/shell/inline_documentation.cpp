/*
 * A process-wide atomic flag, on from start, that registration reads and the two setters switch.
 */
#include "shell/inline_documentation.h"

#include <atomic>

namespace pinwright {
namespace {

std::atomic<bool> inlineDocumentation{true};

}  // namespace

bool IsInlineDocumentationOn() { return inlineDocumentation.load(); }

void SetInlineDocumentation() { inlineDocumentation.store(true); }

void ClearInlineDocumentation() { inlineDocumentation.store(false); }

}  // namespace pinwright
