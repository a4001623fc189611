// The action names of the module's window kinds.
#include "OvAppGuiMod/pages/WindowActNames.h"

#include <utility>

#include "OrvoAppLib/IActNameList.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/lists/OXLogListHandler.h"
#include "OvAppGuiMod/lists/OXRecordEditHandler.h"
#include "OvAppGuiMod/pages/OXHtmlEditViewHandler.h"
#include "OvAppGuiMod/pages/OXHtmlReadViewHandler.h"
#include "OvAppGuiMod/pages/OXMacrosEditHandler.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"

namespace WindowActNames {

namespace {

// The names of one handler class, asked of a handler made for the question (no window, no
// context).
template <class Handler>
class CHandlerActNames : public CObject, public IActNameList {
public:
    // The handler is a temporary that lives only for this call, so every class used with this
    // template needs a default constructor.
    void GetActionNames(CStringArray& names) override { Handler().GetActionNames(names); }
};

// A card element's names, a list of its class (the element needs no object).
class CComboBoxActNames : public CObject, public IActNameList {
public:
    void GetActionNames(CStringArray& names) override {
        CommonControl::COXWndComboBox::GetActionNames(names);
    }
};

// These objects need static storage because RegisterWindowActNames hands out their plain
// addresses, which must stay valid after it returns.
CHandlerActNames<AutoCardDialog::COXCardModel> g_card;
CComboBoxActNames g_comboBox;
CHandlerActNames<GridListCtrl::COXListHandler> g_grid;
CHandlerActNames<HtmlReadView::COXHtmlReadViewHandler> g_readView;
CHandlerActNames<HtmlEditView::COXHtmlEditViewHandler> g_editView;
CHandlerActNames<RecordEditList::COXRecordEditHandler> g_recordEdit;
CHandlerActNames<NaveTreeCtrl::COXNaveTreeHandler> g_tree;
CHandlerActNames<MacroEditCtrl::COXMacrosEditHandler> g_macroEdit;
CHandlerActNames<XLogListCtrl::COXLogListHandler> g_logList;

}  // namespace

// A null application gives 0 with nothing registered. When a registration throws, the ones made
// before it are not taken back here, so a result of 0 can still leave some names registered.
int RegisterWindowActNames(IOXWinApp* app) {
    if (!app)
        return 0;
    // A new window kind needs both an object above and a row here. The second member is a CObject
    // pointer, so a name class has to derive from CObject to fit in the table.
    const std::pair<const wchar_t*, CObject*> kinds[] = {
        {L"GUID_CARDDIALOGWND", &g_card},           {L"GUID_DBGRIDLISTWND", &g_grid},
        {L"GUID_HTMLREADVIEWWND", &g_readView},     {L"GUID_HTMLEDITVIEWWND", &g_editView},
        {L"GUID_RECORDEDITLISTWND", &g_recordEdit}, {L"GUID_NAVETREEWND", &g_tree},
        {L"GUID_MACROEDITVIEWWND", &g_macroEdit},   {L"GUID_LOGLISTWND", &g_logList},
        {L"GUID_CARDCOMBOBOXWND", &g_comboBox},
    };
    // Any exception ends the loop and is turned into the result 0, so the caller sees a return
    // value and the remaining rows are skipped.
    try {
        for (const auto& [name, object] : kinds)
            app->RegisterInterface(name, object);
    } catch (...) {
        return 0;
    }
    return 1;
}

}  // namespace WindowActNames
