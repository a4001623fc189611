// COXGridListDialog: a resizable dialog around a grid container (the modal and modeless modes of
// "CallCreateGridList"); COXGridCellTextDlg: the text of the focused cell in a multi-line box.
#pragma once

#include <wx/dialog.h>

#include "OrvoPlatform/core/String.h"

namespace GridListCtrl {

class COXGridContainer;

class COXGridListDialog : public wxDialog {
public:
    // A dialog without a parent when parent is null; false when the container cannot be made.
    bool Create(wxWindow* parent, const CString& contextXml);
    COXGridContainer* GetContainer() { return m_container; }
    const CString& GetContextXml() const { return m_contextXml; }

private:
    COXGridContainer* m_container = nullptr;
    CString m_contextXml;
};

class COXGridCellTextDlg : public wxDialog {
public:
    COXGridCellTextDlg(wxWindow* parent, const CString& text);
};

}  // namespace GridListCtrl
