// COXExpExcelCfgModel: the export field choice behind the export dialog. It lists template
// fields (not owned; they outlive the model), one tick per field, all ticked by Load, and after a
// passing Check a field map with one key per ticked field ("FieldName" -> "1").
// Not thread-safe; used by the thread that shows the dialog.
#pragma once

#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

class ISysTableField;

namespace DATAEXCHANGE {

class COXExpExcelCfgModel {
public:
    // Appends a field; null is skipped.
    void AddField(ISysTableField* field);
    // Ticks every field; 1.
    int Load();
    int GetFieldCount() const { return static_cast<int>(m_fields.size()); }
    ISysTableField* GetField(int index) const;
    CString GetCaption(int index) const;
    int IsTicked(int index) const;
    void SetTicked(int index, int ticked);
    void TickAll();
    // Clears every tick (not an inversion).
    void ClearAll();
    // Fills the field map from the ticks; 1 when at least one field is ticked, else 0 with the
    // text "ID_EXPORTCONFIG_NEEDFIELD" of the language package in message.
    int Check(CString& message);
    COXObject& GetFieldMap() { return m_fieldMap; }

    // The rows to export: the user's chosen rows, or every record of the list when the caller can
    // read them (allOffered; allSearched: the list shows a search, and every record is every one
    // it found). With no more than one chosen row (a plain click chooses the current row only)
    // every record is proposed; with more, the chosen ones.
    void SetRowChoice(int chosenRows, bool allOffered, bool allSearched = false);
    int GetChosenRows() const { return m_chosenRows; }
    bool IsAllOffered() const { return m_allOffered; }
    bool IsAllSearched() const { return m_allSearched; }
    bool GetExportAll() const { return m_exportAll; }
    // Ignored unless every record is offered.
    void SetExportAll(bool all) { m_exportAll = all && m_allOffered; }

private:
    std::vector<ISysTableField*> m_fields;
    std::vector<int> m_ticks;
    COXObject m_fieldMap;
    int m_chosenRows = 0;
    bool m_allOffered = false;
    bool m_allSearched = false;
    bool m_exportAll = false;
};

}  // namespace DATAEXCHANGE
