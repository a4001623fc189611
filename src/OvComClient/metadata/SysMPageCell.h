// CSysMPageCell: a cell of a tab page (ISysMPageCell). Loading copies every pair of the row over
// the bag (no property document). Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysMPageCell.h"

class CSysMPageCell : public CComObjBag<ISysMPageCell> {
    DECLARE_DYNCREATE(CSysMPageCell)

public:
    ORVO_SYSMPAGECELL_PROPS(ORVO_DEFINE_GETTER)
};
