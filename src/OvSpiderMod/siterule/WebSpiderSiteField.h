// CWebSpiderSiteField: a field rule (class id 6002) with its find/replace steps and its label
// words, which it owns and releases with itself. Thread safety as CComObjBag; the lists are
// filled before the field is shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderObjects {

class CWebSpiderSiteField : public CComObjBag<ISpiderSiteField> {
    DECLARE_DYNCREATE(CWebSpiderSiteField)

public:
    CWebSpiderSiteField() = default;
    ~CWebSpiderSiteField() override;

    // Empties the bag and copies the row; the lists stay. 1.
    int InitProps(COXObject* row) override {
        LoadRow(row);
        return 1;
    }

    ORVO_SPIDER_SITE_FIELD_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CArray<_tagFindReplaceItem>& GetFindReplaceItems() override { return m_findReplaceItems; }
    CArray<ISpiderLabelWord*>& GetLabelWords() override { return m_labelWords; }
    int RemoveAllLabelWords() override;

private:
    CArray<_tagFindReplaceItem> m_findReplaceItems;
    CArray<ISpiderLabelWord*> m_labelWords;
};

}  // namespace SpiderObjects
