// CWebSpiderSitePage: a page model of a site's list pages (class id 6004). Thread safety as
// CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"

namespace SpiderObjects {

class CWebSpiderSitePage : public CComObjBag<ISpiderSitePage> {
    DECLARE_DYNCREATE(CWebSpiderSitePage)

public:
    // Empties the bag and copies the row; 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_SPIDER_SITE_PAGE_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)
};

}  // namespace SpiderObjects
