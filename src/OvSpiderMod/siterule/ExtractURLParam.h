// CExtractURLParam: a URL, post or log-on parameter taken from a page (class id 6005). Thread
// safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"

namespace SpiderObjects {

class CExtractURLParam : public CComObjBag<IExtractURLParam> {
    DECLARE_DYNCREATE(CExtractURLParam)

public:
    // Empties the bag and copies the row; 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_EXTRACT_URL_PARAM_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)
};

}  // namespace SpiderObjects
