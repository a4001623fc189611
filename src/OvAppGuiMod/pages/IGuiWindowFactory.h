// IGuiWindowFactory: how the service object makes its windows, one operation per window kind. A
// request carries the parsed create mode, the parent window of an in-place window, its rectangle
// and the act context document; the answer is the new window's handle, or 0 when nothing was made
// (an MDI frame, a modal dialog that ended and a modeless window answer 0 as well).
// CHeadlessWindowFactory makes nothing; the module uses it until a wx application runs.
#pragma once

#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/lists/BoundSql.h"

// The bits of "PAM_CREATEFLAG", tested in this order.
enum class GuiCreateMode { MdiChild, InPlace, Modal, Modeless };

struct CGuiCreateRequest {
    GuiCreateMode mode = GuiCreateMode::Modeless;
    HWND parent = nullptr;
    CRect rect;
    CString contextXml;
};

class IGuiWindowFactory {
public:
    virtual ~IGuiWindowFactory() = default;
    virtual HWND CreateGridList(const CGuiCreateRequest& request) = 0;
    virtual HWND CreateMacroEdit(const CGuiCreateRequest& request) = 0;
    // In-place windows of the read view, the HTML editor and the log list; none by default.
    virtual HWND CreateHtmlReadView(const CGuiCreateRequest& request) { return (void)request, nullptr; }
    virtual HWND CreateHtmlEditView(const CGuiCreateRequest& request) { return (void)request, nullptr; }
    virtual HWND CreateLogList(const CGuiCreateRequest& request) { return (void)request, nullptr; }
    // The multi-page of "MPAGEID": the frame in place or as an MDI page, the wizard otherwise.
    virtual HWND CreateMPage(const CGuiCreateRequest&) { return nullptr; }
    // The navigation tree's container in place, or its dialog.
    virtual HWND CreateNaveTree(const CGuiCreateRequest&) { return nullptr; }
    // The list page options panel in place.
    virtual HWND CreateListPageOptions(const CGuiCreateRequest&) { return nullptr; }
    // The advanced search dialog, modal: 1 with the filter set when Find closed it, 0 for any
    // other end (headless: 0).
    virtual int RunSearchRecordDialog(const CString& contextXml, GridListCtrl::CBoundSql& filter) {
        (void)contextXml, (void)filter;
        return 0;
    }
    // The record edit list in place; nothing for other modes.
    virtual HWND CreateRecordEditList(const CGuiCreateRequest& request) {
        (void)request;
        return nullptr;
    }
};

class CHeadlessWindowFactory : public IGuiWindowFactory {
public:
    HWND CreateGridList(const CGuiCreateRequest&) override { return nullptr; }
    HWND CreateMacroEdit(const CGuiCreateRequest&) override { return nullptr; }
};
