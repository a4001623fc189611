// COXHtmlEditViewHandler: the HTML content editor's handler, headless over IHtmlEditSurface. It
// wraps the edited fragment into the editor's fixed document when loading (one load at a time: a
// text set while a load is under way waits, and only the last one waits), hands back the body's
// HTML when asked, and converts image and link addresses both ways: stored URLs are shown from
// their local copies (the image map), and on saving local files go back to their stored URLs. A
// local file becomes a new attachment ("apptmp\name") only when the user chose it in this
// editor's insert-image dialog; any other local reference stays as it is, with one WARN line.
// Actions: "CallLoadHtmlImageURLMap", "CallSaveHtmlEditNewImage", "CallHandleMultiActInsIDs",
// "CallSetHtmlEditContent". Act messages under "HTMLEDITVIEW-%d", contexts "CTX_HtmlEditView".
//
// Thread safety: GUI thread only.
#pragma once

#include <set>

#include "OvAppGuiMod/pages/IHtmlEditSurface.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

namespace HtmlEditView {

class COXHtmlEditViewHandler : public COXHandlerBase {
public:
    COXHtmlEditViewHandler();

    // Message 5131: the surface, the window and the context text.
    void CreateHtmlEditHandler(IHtmlEditSurface* surface, HWND view, const CString& paramsXml);

    // The editor's fixed document around the body text.
    static CString BuildDocument(const CString& body);

    // Loads a text: "&nbsp;" for an empty one, stored addresses shown from their local files.
    void SetContent(const CString& text);
    // The surface finished a load: a waiting document loads now.
    void OnDocumentLoaded();
    bool IsReady() const { return m_ready; }
    // The body's HTML with local files turned back into stored addresses; fills the new files.
    CString GetContent();
    CString GetContentText();
    // A file the user chose in this editor's insert-image dialog (may become an attachment).
    void AddInsertedFile(const CString& path);
    // The new files of the last GetContent.
    const CStringArray& GetNewFiles() const { return m_newFiles; }

    // The load conversion of one address, and the save conversion (may add a new file).
    CString RestoreObjectURL(const CString& value);
    CString ConvertObjectURL(const CString& value);

    CString CallLoadHtmlImageURLMap(const wchar_t* paramsXml);
    CString CallSaveHtmlEditNewImage(const wchar_t* paramsXml);
    CString CallHandleMultiActInsIDs(const wchar_t* paramsXml);
    CString CallSetHtmlEditContent(const wchar_t* paramsXml);
    BOOL HandleHtmlEditActInsIDs(const CString& ids, COXObject* values);

    int CalculateParamValue(CString& text) override;

protected:
    CString GetWindowNameFormat() const override { return L"HTMLEDITVIEW-%d"; }
    CString GetContextName() const override { return L"CTX_HtmlEditView"; }
    COXObject* GetPresetValueBag() override;

private:
    static CString PathKey(const CString& path);

    IHtmlEditSurface* m_surface = nullptr;
    IHtmlEditSurface m_noSurface;
    bool m_ready = true;
    bool m_pendingFlag = false;
    CString m_pending;
    // Local path (as shown) to the stored value it was restored from.
    COXObject m_restored;
    CStringArray m_newFiles;
    std::set<CString> m_inserted;
    COXObject m_urlToFile;
    COXObject m_fileToUrl;
    bool m_mapLoaded = false;
    COXObject m_presets;
};

}  // namespace HtmlEditView
