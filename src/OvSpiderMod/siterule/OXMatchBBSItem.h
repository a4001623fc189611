// COXMatchBBSItem: one item rule of a forum template: how a forum's index page is cut into
// blocks, and how each block gives a board title and link. The properties live in one bag (keys
// upper-cased); an int getter reads the leading integer of its text, 0 when missing.
// Not thread-safe; owned by its template.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

namespace SpiderObjects {

#define ORVO_BBSITEM_TEXT(Key)                    \
    virtual void Set##Key(const wchar_t* value) { \
        SetText(L## #Key, value);                 \
    }                                             \
    virtual CString Get##Key() {                  \
        return m_props.GetValue(L## #Key);        \
    }
#define ORVO_BBSITEM_INT(Key)          \
    virtual void Set##Key(int value) { \
        SetInt(L## #Key, value);       \
    }                                  \
    virtual int Get##Key() {           \
        return GetInt(L## #Key);       \
    }

class COXMatchBBSItem {
public:
    COXMatchBBSItem() = default;
    virtual ~COXMatchBBSItem() = default;

    ORVO_BBSITEM_TEXT(MatchPreFix)
    ORVO_BBSITEM_TEXT(MatchSubFix)
    ORVO_BBSITEM_TEXT(MatchValue)
    ORVO_BBSITEM_TEXT(TitlePreFix)
    ORVO_BBSITEM_TEXT(TitleSubFix)
    ORVO_BBSITEM_TEXT(URLPreFix)
    ORVO_BBSITEM_TEXT(URLSubFix)
    ORVO_BBSITEM_INT(IncTitlePreFix)
    ORVO_BBSITEM_INT(IncTitleSubFix)
    ORVO_BBSITEM_INT(IncURLPreFix)
    ORVO_BBSITEM_INT(IncURLSubFix)
    ORVO_BBSITEM_INT(AbsoluteMethod)
    ORVO_BBSITEM_TEXT(URLAbsoluteModel)
    ORVO_BBSITEM_TEXT(URLPostDataModel)
    ORVO_BBSITEM_TEXT(URLRequestModel)

    // Empties the bag and appends every property of props (null: an empty bag).
    void Init(COXObject* props);
    COXObject* GetProperties() { return &m_props; }

private:
    void SetText(const wchar_t* key, const wchar_t* value) { m_props.SetAt(key, value ? value : L""); }
    void SetInt(const wchar_t* key, int value) { m_props.SetParamValue(key, value); }
    int GetInt(const wchar_t* key) const;

    COXObject m_props;
};

#undef ORVO_BBSITEM_TEXT
#undef ORVO_BBSITEM_INT

}  // namespace SpiderObjects
