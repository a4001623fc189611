// The element and attribute names that pages use most, each one string made when it is first
// asked for and never freed, so that a tree's nodes share them instead of each keeping a copy
// (OXParserObject::SetSharedText). Safe on any thread: the set is read only.
#pragma once

#include <string_view>

#include "OrvoPlatform/core/String.h"

namespace OXKnownNames {

// The set's string equal to name (with case: "DIV" is not "div"), or null.
const CString* Find(std::wstring_view name);

}  // namespace OXKnownNames
