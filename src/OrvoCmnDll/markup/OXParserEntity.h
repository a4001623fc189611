// COXParserEntity: the character entities the markup parsers replace in text: every name of the
// HTML list (COXHtmlEntity) and numeric names ("#183"), plus names set by SetEntity, which are
// keyed by the lower-cased name without "&" and ";". The one instance glbParserEntity is made
// when the library loads and only read afterwards, so any number of threads may read it at once.
#pragma once

#include <string_view>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXParserEntity : public CMapStringToString {
public:
    // Filled with the entity table.
    COXParserEntity();
    ~COXParserEntity() override;

    // Nothing to store: the HTML list is compiled in.
    void LoadParserEntity();
    // Stores value under the lower-cased name when both are non-empty.
    void SetEntity(const CString& name, const CString& value);
    // For a non-empty name: value emptied, then 1 and value filled when the name is set, or
    // read as a reference "&name;" reads (COXHtmlEntity::ReadReference), else 0. An empty name
    // gives 0 and leaves value alone.
    int GetEntity(const CString& name, CString& value) const;

    // GetEntity without emptying: true and *value (when value is not null) filled, or false.
    bool FindEntity(std::wstring_view name, CString* value = nullptr) const;
    // The name GetCharEntity writes for the character c (quot, amp, lt, gt, nbsp for the blank,
    // and the common Latin-1 and punctuation names); null when none.
    static const wchar_t* NameOfChar(wchar_t c);
};

extern COXParserEntity glbParserEntity;
