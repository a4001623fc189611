// CWebSpiderFieldFilter: a record filter (class id 6007). Its keyword lists are rebuilt by
// InitProps from FilterKeywords, keeping the case. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"

namespace SpiderObjects {

class CWebSpiderFieldFilter : public CComObjBag<ISpiderFieldFilter> {
    DECLARE_DYNCREATE(CWebSpiderFieldFilter)

public:
    // Empties the bag, copies the row and rebuilds the keyword lists; 1.
    int InitProps(COXObject* row) override;

    ORVO_SPIDER_FIELD_FILTER_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CStringArray& GetKeywordList() override { return m_keywords; }
    CStringArrayArray& GetKeywordGroups() override { return m_keywordGroups; }

private:
    CStringArray m_keywords;
    CStringArrayArray m_keywordGroups;
};

}  // namespace SpiderObjects
