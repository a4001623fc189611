// IMPageCellOwner: what the cells of a multi-page view are made with (the owner's context builder
// and creation context).
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

class ISysActInstContext;

namespace MultTabPage {

// What the cells of a view are made with.
class IMPageCellOwner {
public:
    virtual ~IMPageCellOwner() = default;
    // The act context document of an act instance run from a cell with the arguments.
    virtual CString BuildCellContext(int actInstId, COXObject* args) = 0;
    // The creation context whose arguments start every cell's parameters; may be null.
    virtual ISysActInstContext* GetOwnerContext() = 0;
};

}  // namespace MultTabPage
