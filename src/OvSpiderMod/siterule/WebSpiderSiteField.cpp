/*
 * Manages the lifetime of a field rule's label words: the destructor goes through
 * RemoveAllLabelWords, which releases each non-null word and empties the list.
 */
#include "OvSpiderMod/siterule/WebSpiderSiteField.h"

#include "OvSpiderMod/siterule/ISpiderLabelWord.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CWebSpiderSiteField, CObject)

CWebSpiderSiteField::~CWebSpiderSiteField() {
    RemoveAllLabelWords();
}

int CWebSpiderSiteField::RemoveAllLabelWords() {
    for (ISpiderLabelWord* word : m_labelWords)
        if (word)
            word->Release();
    m_labelWords.RemoveAll();
    return 1;
}

}  // namespace SpiderObjects
