// Rows given up by record sets, kept for the next read on the same thread: a set read page after
// page refills the bags of the page before (their nodes, keys and the room of their values)
// instead of making and freeing every pair of every row.
#pragma once

#include <memory>

#include "OrvoCmnDll/foundation/OXObject.h"

namespace OXRowSpares {

// A row given up on this thread, still holding the pairs it held then; null when none is kept.
std::unique_ptr<COXObject> Take();
// Takes the row over: kept when it is a plain bag of modest size and the thread keeps fewer
// than a few pages of rows, else deleted.
void Give(COXObject* row);

}  // namespace OXRowSpares
