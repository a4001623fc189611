// CSiteSearchParam: a placeholder of a search-engine rule (class id 6013). Thread safety as
// CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"

namespace SpiderObjects {

class CSiteSearchParam : public CComObjBag<ISiteSearchParam> {
    DECLARE_DYNCREATE(CSiteSearchParam)

public:
    // Empties the bag and copies the row; 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_SITE_SEARCH_PARAM_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)
};

}  // namespace SpiderObjects
