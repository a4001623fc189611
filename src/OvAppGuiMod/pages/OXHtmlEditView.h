// The HTML content editor's windows. COXHtmlEditView is a wxWebView (WebKitGTK) whose document
// body is editable; it is the handler's IHtmlEditSurface (editing commands through
// document.execCommand, queryCommandState and queryCommandValue run by RunScript) and maps the
// editor's command ids (57634 ... 4114) onto them; images and links are inserted through small
// dialogs, since the browser has none. COXHtmlEditViewContainer is a panel with the formatting
// tool bar (font 4118, size 4119, buttons and colour pickers) above the view; it relays 5120-9215
// and commands to the view. The view makes its handler once on 5131; 5145 answers the content,
// 5146 loads a text, 5147 runs a named action, 1283 clears.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/panel.h>

#include <functional>
#include <memory>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/pages/OXHtmlEditViewHandler.h"

class wxWebView;
class wxWebViewEvent;
class wxComboBox;

namespace HtmlEditView {

class COXHtmlEditView : public wxPanel, public CWnd, public IHtmlEditSurface {
public:
    explicit COXHtmlEditView(wxWindow* parent, int id);
    ~COXHtmlEditView() override;
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    COXHtmlEditViewHandler* GetHandler() const { return m_handler.get(); }
    wxWebView* GetWebView() const { return m_web; }
    // Runs an editor command id; false for an unknown id.
    bool RunCommand(int commandId);
    // Whether the command's check mark is on (bold, lists, alignment).
    bool IsCommandChecked(int commandId);
    // Where the insert-image command asks for a file; the default is a file dialog.
    void SetImageChooser(std::function<bool(CString& path)> chooser) { m_chooseImage = std::move(chooser); }

    void LoadDocument(const CString& html) override;
    CString GetBodyHtml() override;
    CString GetBodyText() override;
    bool Exec(const CString& command, const CString& value) override;
    bool QueryState(const CString& command) override;
    CString QueryValue(const CString& command) override;
    bool IsEnabled(const CString& command) override;

private:
    void OnNavigating(wxWebViewEvent& event);
    void OnLoaded(wxWebViewEvent& event);
    void InsertImage();
    void InsertLink();
    void FindText();
    CString Script(const CString& javascript);

    wxWebView* m_web = nullptr;
    std::unique_ptr<COXHtmlEditViewHandler> m_handler;
    std::function<bool(CString& path)> m_chooseImage;
    // A requested document: asked for, then navigating, then loaded.
    enum class Load { Idle, Requested, Loading };
    Load m_load = Load::Idle;
};

class COXHtmlEditViewContainer : public wxPanel, public CWnd {
public:
    // Null when the context text does not load.
    static COXHtmlEditViewContainer* Create(wxWindow* parent, int id, const CString& contextXml);
    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    COXHtmlEditView* GetView() const { return m_view; }
    // The tool bar's check marks from the editor's state (the idle-update message 874).
    void UpdateToolStates();

private:
    COXHtmlEditViewContainer(wxWindow* parent, int id);
    void MakeToolBar();
    COXHtmlEditView* m_view = nullptr;
    wxPanel* m_bar = nullptr;
    wxComboBox* m_font = nullptr;
    wxComboBox* m_size = nullptr;
};

}  // namespace HtmlEditView
