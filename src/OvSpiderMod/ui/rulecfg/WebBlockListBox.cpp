/*
 * Fills a single-selection list whose context menu offers one command, which puts the selected
 * line on the clipboard as text.
 */
#include "OvSpiderMod/ui/rulecfg/WebBlockListBox.h"

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteExtrUrlPageModel.h"

namespace SpiderRuleCfg {

CWebBlockListBox::CWebBlockListBox(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxListBox(parent, id, wxDefaultPosition, size, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL) {
    // The menu lives on the stack, which is enough because PopupMenu returns only after it is
    // closed. The chosen command is sent to this list, where the binding below catches it.
    Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent&) {
        wxMenu menu;
        menu.Append(kCopyBlock, ToWx(SiteCustomUrlText(L"COPYURLBOLCK", L"拷贝该链接块")));
        PopupMenu(&menu);
    });
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { CopySelectedBlock(); }, kCopyBlock);
}

bool CWebBlockListBox::CopySelectedBlock() {
    const int selected = GetSelection();
    if (selected == wxNOT_FOUND)
        return false;
    // Opens the clipboard and closes it again on every return path; it tests false when the
    // clipboard could not be opened.
    wxClipboardLocker locker;
    if (!locker)
        return false;
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    return wxTheClipboard->SetData(new wxTextDataObject(GetString(selected)));
}

}  // namespace SpiderRuleCfg
