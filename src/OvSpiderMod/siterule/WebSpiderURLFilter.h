// CWebSpiderURLFilter: a link filter (class id 6006). Its keyword lists are rebuilt by InitProps
// from FilterKeywords lower-cased by ASCII (the rule the link test reads them with); changing
// FilterKeywords later leaves them as they are. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace SpiderObjects {

class CWebSpiderURLFilter : public CComObjBag<ISpiderURLFilter> {
    DECLARE_DYNCREATE(CWebSpiderURLFilter)

public:
    // Empties the bag, copies the row and rebuilds the keyword lists; 1.
    int InitProps(COXObject* row) override;

    ORVO_SPIDER_URL_FILTER_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CStringArray& GetKeywordList() override { return m_keywords; }
    CStringArrayArray& GetKeywordGroups() override { return m_keywordGroups; }

private:
    CStringArray m_keywords;
    CStringArrayArray m_keywordGroups;
};

}  // namespace SpiderObjects
