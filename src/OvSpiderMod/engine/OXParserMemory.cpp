/*
 * Keeps one site's field labels in two structures over the same items: the vector owns them and
 * holds their order of arrival, while the map finds them by upper-cased text. The constructor
 * enters the defaults first, so a later list cannot change the kind of a default label. Readers
 * get copies made under the lock, so no pointer to an item leaves the class.
 */
#include "OvSpiderMod/engine/OXParserMemory.h"

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"

namespace SpiderKParser {

COXParserMemory::COXParserMemory() {
    AddFieldTags(2, L"作者;记者;编辑;录入;通讯员;");
    AddFieldTags(4, L"来源;摘自;源于;出处;稿源;");
    AddFieldTags(8, L"发布日期;发布时间;发表时间;发表日期;日期;");
}

COXParserMemory::~COXParserMemory() {
    ClearFieldTags();
}

void COXParserMemory::AddFieldTags(int kind, CString labels) {
    if (labels.IsEmpty())
        return;
    CStringArray pieces;
    COXStringHelper::Split(labels, L";", pieces);
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    // The date text is replaced by the whole new list, even when its labels are already present,
    // whereas the label list only grows.
    if (kind == 8)
        m_strDateTags = labels;
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString label = pieces[i];
        label.MakeUpper();
        _tagFieldTagItem* existing = nullptr;
        if (m_FieldTagMap.Lookup(label, existing))
            continue;
        auto item = std::make_unique<_tagFieldTagItem>();
        item->strPattern = COvSpiderHelper::FormatFieldTag(pieces[i]);
        item->nWordsLength = GetWordsLength(label);
        // Bit 1 is added to the kind, so kind 2 is stored as 3 and kind 8 as 9; test single bits,
        // not equality.
        item->nKinds = kind | 1;
        item->strLabel = label;
        // The map takes the plain pointer before the move below empties item. The pointer stays
        // valid when the vector grows, because only the owning pointers are relocated.
        m_FieldTagMap.SetAt(label, item.get());
        m_FieldTags.push_back(std::move(item));
    }
}

void COXParserMemory::ClearFieldTags() {
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    // The map goes first, as its pointers would dangle once the vector frees the items.
    m_FieldTagMap.RemoveAll();
    m_FieldTags.clear();
}

CString COXParserMemory::GetDateTags() {
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    return m_strDateTags;
}

void COXParserMemory::GetFieldTagItems(CArray<_tagFieldTagItem>& out) {
    out.RemoveAll();
    ScopedLock<CCriticalSection> guard(m_csFieldTags);
    for (const auto& item : m_FieldTags)
        out.Add(*item);
}

int COXParserMemory::GetWordsLength(CString text) {
    if (text.IsEmpty())
        return 0;
    COXStringSegment words;
    words.SegmentIntoWords(text);
    int length = 0;
    for (INT_PTR i = 0; i < words.GetSize(); ++i)
        length += words[i].GetLength();
    return length;
}

}  // namespace SpiderKParser
