// CSysAppCell: an application cell (ISysAppCell, class id 1022). Loading copies every pair of the
// row over the bag (no property document). Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysAppCell.h"

class CSysAppCell : public CComObjBag<ISysAppCell> {
    DECLARE_DYNCREATE(CSysAppCell)

public:
    ORVO_SYSAPPCELL_PROPS(ORVO_DEFINE_GETTER)
};
