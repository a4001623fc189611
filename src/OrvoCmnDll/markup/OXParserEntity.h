// COXParserEntity: the character entities the markup parsers replace in text, keyed by the
// lower-cased name without "&" and ";". The one instance glbParserEntity is filled when the
// library loads and only read afterwards, so any number of threads may read it at once.
#pragma once

#include <string_view>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXParserEntity : public CMapStringToString {
public:
    // Filled with the entity table.
    COXParserEntity();
    ~COXParserEntity() override;

    // Stores the table's entries.
    void LoadParserEntity();
    // Stores value under the lower-cased name when both are non-empty.
    void SetEntity(const CString& name, const CString& value);
    // For a non-empty name: value emptied, then 1 and value filled when the name (any case) is
    // in the table, else 0. An empty name gives 0 and leaves value alone.
    int GetEntity(const CString& name, CString& value) const;

    // The replacement of a name (any case) without copying; null when absent. The pointer
    // stays valid while the table lives.
    const CString* FindEntity(std::wstring_view name) const;
    // The first entry (in table order) whose replacement is the one character c; null when none.
    static const wchar_t* NameOfChar(wchar_t c);
};

extern COXParserEntity glbParserEntity;
