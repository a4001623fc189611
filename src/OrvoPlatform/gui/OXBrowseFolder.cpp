/*
 * Shows a modal wxDirDialog over the owner window and converts its texts between CString and wx
 * strings.
 */
#include "OrvoPlatform/gui/OXBrowseFolder.h"

#include <wx/dirdlg.h>

#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"

COXBrowseFolder::~COXBrowseFolder() = default;

bool COXBrowseFolder::GetFolder(CString& folder) {
    folder.Empty();
    long style = wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST;
    wxDirDialog dialog(GetHandleWindow(m_owner), ToWx(m_title), ToWx(m_startFolder), style);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    folder = FromWx(dialog.GetPath());
    // An accepted dialog with an empty path counts as no choice.
    return !folder.IsEmpty();
}
