#include "OrvoAppLib/wx/OXWxGuiHost.h"

#include <wx/filedlg.h>
#include <wx/generic/dragimgg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "OrvoAppLib/wx/ModalCancel.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxImageList.h"
#include "OrvoPlatform/gui/WxText.h"

namespace {

long BoxStyle(unsigned int style) {
    long wxStyle = 0;
    switch (style & MB_TYPEMASK) {
        case 1:  // OK and Cancel
            wxStyle = wxOK | wxCANCEL;
            break;
        case MB_YESNOCANCEL:
            wxStyle = wxYES_NO | wxCANCEL;
            break;
        case MB_YESNO:
            wxStyle = wxYES_NO;
            break;
        default:
            wxStyle = wxOK;
            break;
    }
    switch (style & 0xF0) {
        case MB_ICONERROR:
            wxStyle |= wxICON_ERROR;
            break;
        case MB_ICONQUESTION:
            wxStyle |= wxICON_QUESTION;
            break;
        case MB_ICONWARNING:
            wxStyle |= wxICON_WARNING;
            break;
        case MB_ICONINFORMATION:
            wxStyle |= wxICON_INFORMATION;
            break;
        default:
            break;
    }
    return wxStyle;
}

int BoxAnswer(int wxAnswer, unsigned int style) {
    switch (wxAnswer) {
        case wxID_OK:
            return IDOK;
        case wxID_YES:
            return IDYES;
        case wxID_NO:
            return IDNO;
        default:
            return COXWxGuiHost::CancelledAnswer(style);
    }
}

}  // namespace

COXWxGuiHost::COXWxGuiHost() = default;

COXWxGuiHost::~COXWxGuiHost() {
    delete m_drag;
}

HWND COXWxGuiHost::GetMainWindow() {
    return m_mainWindow.load(std::memory_order_acquire);
}

void COXWxGuiHost::SetMainWindow(HWND window) {
    m_mainWindow.store(window, std::memory_order_release);
}

int COXWxGuiHost::IsWindow(HWND window) {
    return GetHandleWindow(window) ? 1 : 0;
}

int COXWxGuiHost::CancelledAnswer(unsigned int style) {
    switch (style & MB_TYPEMASK) {
        case 1:
        case MB_YESNOCANCEL:
            return IDCANCEL;
        case MB_YESNO:
            return IDNO;
        default:
            return IDOK;
    }
}

int COXWxGuiHost::MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) {
    int answer = CancelledAnswer(style);
    CString shownText(text ? text : L"");
    CString shownCaption(caption ? caption : L"");
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        // The generic box is a real wx dialog, so it can be closed as cancelled and driven by tests.
        wxGenericMessageDialog box(GetHandleWindow(owner), ToWx(shownText), ToWx(shownCaption),
                                   BoxStyle(style));
        answer = BoxAnswer(ShowModalCancellable(box, nullptr), style);
    });
    return answer;
}

void COXWxGuiHost::BeginObjectDrag(CImageList* images, int x, int y) {
    RunOnGuiThreadAndWait([&] {
        auto* list = dynamic_cast<CWxImageList*>(images);
        if (!list || list->GetImageCount() < 1)
            return;
        delete m_drag;
        m_drag = new wxGenericDragImage(list->GetWxList().GetBitmap(0));
        wxWindow* window = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
        if (!window || !m_drag->BeginDrag(wxPoint(x, y), window, true)) {
            delete m_drag;
            m_drag = nullptr;
            return;
        }
        m_drag->Show();
    });
}

void COXWxGuiHost::EndObjectDrag(CImageList* images) {
    RunOnGuiThreadAndWait([&] {
        if (m_drag) {
            m_drag->Hide();
            m_drag->EndDrag();
            delete m_drag;
            m_drag = nullptr;
        }
    });
    delete images;
}

CString COXWxGuiHost::ToWxFilter(const wchar_t* filter) {
    CString text(filter ? filter : L"");
    while (text.GetLength() > 0 && text[text.GetLength() - 1] == L'|')
        text = text.Left(text.GetLength() - 1);
    if (text.IsEmpty())
        return CString(L"*");
    return text;
}

CString COXWxGuiHost::ChooseFileToOpen(HWND owner, const wchar_t* caption, const wchar_t* filter) {
    CString chosen;
    CString shownCaption(caption ? caption : L"");
    CString wildcard = ToWxFilter(filter);
    RunOnGuiThreadAndWait([&] {
        if (GuiWaitCancelled(nullptr))
            return;
        wxFileDialog dialog(GetHandleWindow(owner), ToWx(shownCaption), wxEmptyString, wxEmptyString,
                            ToWx(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (ShowModalCancellable(dialog, nullptr) == wxID_OK)
            chosen = FromWx(dialog.GetPath());
    });
    return chosen;
}
