// CWebSpiderLabelWord: a keyword mark of a field (class id 6008). InitProps computes the colour
// texts and rebuilds the keyword lists from Keywords, keeping the case; both stay as computed until
// the next InitProps. Thread safety as CComObjBag.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"

namespace SpiderObjects {

class CWebSpiderLabelWord : public CComObjBag<ISpiderLabelWord> {
    DECLARE_DYNCREATE(CWebSpiderLabelWord)

public:
    // Empties the bag, copies the row, computes the colour texts and the keyword lists; 1.
    int InitProps(COXObject* row) override;

    ORVO_SPIDER_LABEL_WORD_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CString GetTextColorHex() override { return m_textColorHex; }
    CString GetBackColorHex() override { return m_backColorHex; }
    CStringArray& GetKeywordList() override { return m_keywords; }
    CStringArrayArray& GetKeywordGroups() override { return m_keywordGroups; }

private:
    CString m_textColorHex;
    CString m_backColorHex;
    CStringArray m_keywords;
    CStringArrayArray m_keywordGroups;
};

}  // namespace SpiderObjects
