// CStaticRefModel: the reference value edit without a window: the chosen record ids of the
// referenced resource with their names, the values its browse act gets and how the act's answer
// changes the choice.
#pragma once

#include <functional>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

namespace SearchRecord {

class CStaticRefModel {
public:
    // A record's name: (referenced resource id, record id, execute position).
    using NameLookup = std::function<CString(int resId, int instId, int position)>;

    void SetNameLookup(const NameLookup& lookup) { m_lookup = lookup; }
    void SetReference(int refResId, int namePosition, bool multiple);
    // The reference a search field's RefType sets up: 2 one record, 4 several, 3 one record of
    // the field's own reference; the choice is emptied. Other types change nothing (0).
    bool SetupForRefType(int refType, int refId, int refSqlExePos);
    int RefResId() const { return m_refResId; }
    int NamePosition() const { return m_namePosition; }
    bool IsMultiple() const { return m_multiple; }

    // Replaces the choice by the "," list of ids and looks their names up.
    void SetRefInstIDs(const CString& ids);
    CString GetRefInstIDs() const;
    // The names joined with "," (empty without ids or a reference).
    const CString& Text() const { return m_text; }
    const CStringArray& Names() const { return m_names; }

    // The values the referenced resource's select act gets.
    void BrowseValues(COXObject& values) const;
    // Takes the select act's answer (a parameter document); 1 when the choice changed. With
    // clearOnMiss an answer that names no record of the reference empties the choice (the cell
    // editor); without it such an answer changes nothing (the search dialog).
    bool MergeAnswer(const CString& answer, bool clearOnMiss);

private:
    NameLookup m_lookup;
    int m_refResId = 0;
    int m_namePosition = 0;
    bool m_multiple = false;
    CUIntArray m_ids;
    CStringArray m_names;
    CString m_text;
};

}  // namespace SearchRecord
