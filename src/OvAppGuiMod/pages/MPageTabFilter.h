// Which tab pages of a multi-page are shown: a PowerID above 0 the user must hold, and a
// LoadExpress (its "@name@" macros from the values) true for the run-time parameters.
//
// Thread safety: GUI thread.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"

class ISysTabPage;

namespace MultTabPage {

bool IsTabPageShown(ISysTabPage* page, COXObject* macroValues);

}  // namespace MultTabPage
