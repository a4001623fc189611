// COXObject: the property bag passed between every component of the system. A map from
// text keys to text values; every key is upper-cased (ASCII rules) before it touches the
// map, so "FieldName", "fieldname" and "FIELDNAME" name one entry. Numbers, flags and
// date-times are stored as text; the typed getters store their default when a key is absent.
// Not thread-safe: a bag shared between threads is guarded by its owner.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/String.h"

class COXObject : public CMapStringToString {
public:
    COXObject();
    COXObject(const COXObject& other);
    // A bag holding the pairs of other whose key is not empty (as Append(COXObject *)).
    explicit COXObject(const COXObject* other);
    ~COXObject() override;

    // Removes every own pair, then copies every pair of other; self-assignment keeps the pairs.
    COXObject& operator=(const COXObject& other);
    // Removes every pair; returns 1.
    int ClearAll();

    // A key as MakeKey makes it, with its hash in the bag: made once by a caller that writes or
    // reads the same key in record after record.
    struct MadeKey {
        MadeKey() = default;
        explicit MadeKey(const wchar_t* name) : key(MakeKey(name)), hash(orvo_detail::MapHash(key)) {}
        CString key;
        size_t hash = orvo_detail::MapHash(std::wstring_view());
    };

    // The stored text of key; an absent key is first inserted with empty text. The reference
    // stays valid until that entry is removed or the bag is emptied.
    CString& operator[](const wchar_t* key);
    CString& operator[](const MadeKey& key) { return AtHashed(key.key, key.hash); }
    const CString* Find(const MadeKey& key) const { return PLookupHashed(key.key, key.hash); }
    // Nonzero and value set when key is present; 0 and value untouched otherwise. Never inserts.
    int Lookup(const wchar_t* key, CString& value) const;
    // The stored text, or empty text when absent. Never inserts.
    CString GetValue(const wchar_t* key) const;
    // The stored text, or null when absent. Never inserts; valid until that entry changes.
    const CString* Find(const wchar_t* key) const;
    // Inserts or overwrites.
    void SetAt(const wchar_t* key, const wchar_t* value);
    void SetValue(const wchar_t* key, const wchar_t* value);
    // Removes the pair; nonzero when it was present.
    int RemoveKey(const wchar_t* key);

    // Sets every pair of other on this bag (same keys overwritten, others kept).
    void Append(const COXObject& other);
    // The same, skipping pairs whose key is empty; a null bag adds nothing.
    void Append(const COXObject* other);
    // Takes other's value for every own key that other also holds; adds no key.
    void Replace(const COXObject& other);

    // Typed setters; each stores text with SetAt and returns 1.
    int SetParamValue(const wchar_t* key, int value);                  // "%d"
    int SetParamValue(const wchar_t* key, float value);                // "%f"
    int SetParamValue(const wchar_t* key, double value);               // "%f"
    int SetParamValue(const wchar_t* key, const CString& value);       // unchanged
    int SetParamValue(const wchar_t* key, const COleDateTime& value);  // "%Y-%m-%d %H:%M:%S"

    // Typed getters. A present value is converted and left as it is (unconvertible text gives
    // 0 or an invalid date-time); an absent key is stored with the default, which is returned.
    int GetIntValue(const wchar_t* key, int defaultValue);
    float GetFloatValue(const wchar_t* key, float defaultValue);
    double GetDoubleValue(const wchar_t* key, double defaultValue);
    // Points into the bag's own storage; valid until that entry is changed or removed.
    const wchar_t* GetStringValue(const wchar_t* key, const CString& defaultValue);
    COleDateTime GetOleDateTimeValue(const wchar_t* key, const COleDateTime& defaultValue);
    // value = GetIntValue(key, 0) / GetStringValue(key, ""); return 1.
    int GetParamValue(const wchar_t* key, int& value);
    int GetParamValue(const wchar_t* key, CString& value);

    // The key as the bag stores it: upper-cased by ASCII rules; null is the empty key.
    static CString MakeKey(const wchar_t* key);

    // The XML form (OXObjectXml.cpp): root "ROOT" with one child per non-empty key, named as
    // KeyToTagName writes the key, the value as its text; empty text for a bag without pairs.
    // Raises CException "COXRecord toXML unknown error" when writing fails; never a partial text.
    CString ToXML() const;
    // Merges the pairs of such a text (COXStringHelper::ParseProperty, parse errors logged):
    // 1, or 0 for empty or unreadable text, which leaves the bag unchanged.
    int FromXML(const wchar_t* xml);
};
