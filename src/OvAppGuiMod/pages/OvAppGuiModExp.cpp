// COvAppGuiModExp: the actions of the GUI module, by name.
#include "OvAppGuiMod/pages/OvAppGuiModExp.h"

#include <wx/app.h>
#include <wx/window.h>

#include <cwchar>
#include <iterator>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/cards/OXBCGPPropList.h"
#include "OvAppGuiMod/cards/OXCardWindow.h"
#include "OvAppGuiMod/cards/OXDialogHandler.h"
#include "OvAppGuiMod/cards/OXTaskPanelContainer.h"
#include "OvAppGuiMod/cards/OXWndContainer.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCard.h"

namespace {

// The shown top-level window that holds the keyboard focus, or null.
wxWindow* FocusedTopWindow() {
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* top = focus ? wxGetTopLevelParent(focus) : nullptr;
    return top && top->IsShown() ? top : nullptr;
}

struct ActionEntry {
    const wchar_t* name;
    CString (COvAppGuiModExp::*action)(const wchar_t*);
};

const ActionEntry kActions[] = {
    {L"CallPropEditList", &COvAppGuiModExp::CallPropEditList},
    {L"CallCreateWndContainer", &COvAppGuiModExp::CallCreateWndContainer},
    {L"CallSheetFieldsChanged", &COvAppGuiModExp::CallSheetFieldsChanged},
    {L"CallAppDatabaseChanged", &COvAppGuiModExp::CallAppDatabaseChanged},
};

// The host window "PAM_INPLACEWND" names; null for an unknown or destroyed handle.
wxWindow* InPlaceHost(ISysActInstContext& context) {
    return GetHandleWindow(HandleFromText(context.GetParam(L"PAM_INPLACEWND", 1)));
}

CRect ClientRect(wxWindow* host) {
    wxSize size = host->GetClientSize();
    return CRect(0, 0, size.GetWidth(), size.GetHeight());
}

}  // namespace

COvAppGuiModExp::~COvAppGuiModExp() = default;

CString COvAppGuiModExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    if (!function)
        return CString();
    for (const ActionEntry& entry : kActions) {
        if (std::wcscmp(entry.name, function) != 0)
            continue;
        try {
            return (this->*entry.action)(paramsXml);
        } catch (...) {
            return CString();
        }
    }
    return InvokeSlot(function, paramsXml);
}

CString COvAppGuiModExp::CallSheetFieldsChanged(const wchar_t* paramsXml) {
    COXXMLParam params;
    params.InitFromXML(paramsXml ? paramsXml : L"");
    const int sheetId = params.GetIntParam(L"PAM_SPIDERSHEETID");
    if (sheetId <= 0)
        return CString();
    auto tell = [sheetId] {
        GridListCtrl::PublishRecordChange({GridListCtrl::RecordChange::Kind::Fields, sheetId, 1, {}},
                                          nullptr);
    };
    if (IsGuiThread())
        tell();
    else
        PostToGuiThread(tell);
    return CString();
}

CString COvAppGuiModExp::CallAppDatabaseChanged(const wchar_t*) {
    auto tell = [] {
        GridListCtrl::PublishRecordChange({GridListCtrl::RecordChange::Kind::Database, 0, 0, {}}, nullptr);
    };
    if (IsGuiThread())
        tell();
    else
        PostToGuiThread(tell);
    return CString();
}

CString COvAppGuiModExp::CallPropEditList(const wchar_t* paramsXml) {
    CString context = paramsXml ? paramsXml : L"";
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& parsed) {
        wxWindow* host = InPlaceHost(parsed);
        if (!host)
            return CString();
        auto* list = new AutoCardDialog::COXBCGPPropList;
        // A list that fails has deleted itself.
        if (!list->Create(0x50000000, ClientRect(host), host, static_cast<UINT>(GetGlobalResourceID()), 1,
                          context))
            return CString();
        return HandleToText(list->GetSafeHwnd());
    });
}

CString COvAppGuiModExp::CallCreateWndContainer(const wchar_t* paramsXml) {
    CString context = paramsXml ? paramsXml : L"";
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& parsed) {
        wxWindow* host = InPlaceHost(parsed);
        if (!host || !(parsed.GetIntParam(L"PAM_CREATEFLAG", 1) & 0x40))
            return CString();
        auto* container = new WndContainer::COXWndContainer;
        // A container that fails has deleted itself; "" answers for it.
        if (!container->Create(0x50000000, ClientRect(host), host, static_cast<UINT>(GetGlobalResourceID()),
                               1, context))
            return CString();
        return HandleToText(container->GetSafeHwnd());
    });
}

CString COvAppGuiModExp::CallAutoCard(const wchar_t* paramsXml) {
    CString context = paramsXml ? paramsXml : L"";
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& parsed) {
        IComClientObject* metadata = ::GetClientObject();
        int cardId = parsed.GetIntParam(L"PAM_SYSCARDID", 1);
        ISysCard* card = metadata && cardId > 0 ? metadata->GetSysCard(cardId) : nullptr;
        int flag = parsed.GetIntParam(L"PAM_CREATEFLAG", 1);
        // A card of the record chosen last, opened before any was chosen.
        if (cardId <= 0 && (parsed.GetIntParam(L"PAM_CARDCREATEFLAG", 1) & 4) &&
            parsed.GetIntParam(L"PAM_RESINSTID", 1) <= 0)
            return COXXMLReturnError(
                       0, GetAppGuiModuleText(L"ID_APPGUIMODULE_NORECORDCHOSEN", L"请先在记录列表中选中记录"))
                .GetDoc();
        // With "PAM_CARDRESATPOS" the card opens only as the card of the record's resource
        // ("PAM_RESID") at that position: a card id taken from a sheet's id may name another card.
        // A record whose resource has no card of its own is told where its fields are edited.
        CString position = parsed.GetParam(L"PAM_CARDRESATPOS", 1);
        if (!position.IsEmpty() && (!card || card->GetSysResID() != parsed.GetIntParam(L"PAM_RESID", 1) ||
                                    card->GetResAtPos() != COXStringHelper::ParseINT(position))) {
            if (!(parsed.GetIntParam(L"PAM_CARDCREATEFLAG", 1) & 4))
                return CString();
            return COXXMLReturnError(
                       0, GetAppGuiModuleText(L"ID_APPGUIMODULE_NORECORDCARD",
                                              L"该表单没有记录卡片，请在记录页的“记录字段”中查看和修改记录"))
                .GetDoc();
        }
        if (!card)
            return CString();
        if (flag & 0x40) {
            wxWindow* host = InPlaceHost(parsed);
            if (!host)
                return CString();
            auto* inPlace = new AutoCardDialog::COXInPlaceCard;
            if (!inPlace->CreateInPlace(host, context)) {
                delete inPlace;
                return CString();
            }
            return HandleToText(inPlace->GetSafeHwnd());
        }
        // The animation settings of a modal card have no wx counterpart. A modal card is owned by
        // the window it was opened from (a list window of its own, as the 系统参数 page): owned by the
        // main window it opened behind that window, out of reach of the mouse while it held the
        // program modal.
        wxWindow* owner = (flag & 0x10) ? FocusedTopWindow() : nullptr;
        if (!owner && wxTheApp)
            owner = wxTheApp->GetTopWindow();
        int border = COXStringHelper::ParseINT(card->GetProp(L"Border"));
        if (card->GetProp(L"Border").IsEmpty())
            border = 1;
        AutoCardDialog::COXDialogHandler* dialog = AutoCardDialog::MakeCardDialogForBorder(border);
        if (!dialog->CreateCardDialog(owner, context)) {
            delete dialog;
            return CString();
        }
        if (flag & 0x10) {
            int code = dialog->RunModal();
            CString result = dialog->Model().GetDialogResult();
            dialog->Destroy();
            return result.IsEmpty() ? COXStringHelper::toString(code) : result;
        }
        dialog->Show();
        return HandleToText(dialog->GetSafeHwnd());
    });
}

CString COvAppGuiModExp::CallTasksPanelContainer(const wchar_t* paramsXml) {
    CString context = paramsXml ? paramsXml : L"";
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& parsed) {
        wxWindow* host = InPlaceHost(parsed);
        if (!host)
            return CString();
        auto* container = new TaskBarPanel::COXTaskPanelContainer;
        if (!container->Create(host, context)) {
            delete container;
            return CString();
        }
        container->Show();
        container->SetSize(host->GetClientSize());
        return HandleToText(container->GetSafeHwnd());
    });
}
