// The process-wide table of context builders. A window that builds the invocation documents of
// the act instances it takes enters its (builder, cookie) pair here and gets a small id; documents
// carry that id, never an address, and a reader turns an id back into a pair only when the table
// holds it. The owner removes its entry when it goes away (a window when it is destroyed).
// Thread safety: guarded by one mutex; a builder is never called under it.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/String.h"

class COXObject;

// Builds the invocation document of the target act instance from a message's values.
typedef CString (*ACTCTXBUILDER)(COXObject* values, int actInstId, uintptr_t cookie);

// The id of the pair, entering it when it is new; 0 for a null builder. Ids start at 1.
int RegisterActCtxBuilder(ACTCTXBUILDER builder, uintptr_t cookie);
// The pair of an id the table holds; false (and nothing set) for any other id.
bool LookupActCtxBuilder(int id, ACTCTXBUILDER& builder, uintptr_t& cookie);
// Removes the entry of the id; unknown ids change nothing.
void RemoveActCtxBuilder(int id);
