// COXHtmlReadViewHandler: the HTML read view's handler, headless over IHtmlReadSurface. It loads a
// read model (an HTML template file) and a record, fills the template with the record as text
// (CHtmlReadTemplate) and hands the page to the surface; it answers the view's 11 actions, builds
// the "CTX_HTMLREADVIEW" contexts and runs act-instance lists. The browser may only load what the
// handler asked for: a navigation is allowed from a load request until that page has loaded, so
// links followed inside the page are refused. Act messages under "HTMLREADVIEW-%d".
//
// Thread safety: GUI thread only.
#pragma once

#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/pages/HtmlReadTemplate.h"
#include "OvAppGuiMod/pages/IHtmlReadSurface.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

class IResObject;

namespace HtmlReadView {

class COXHtmlReadViewHandler : public COXHandlerBase, public GridListCtrl::IRecordChangeListener {
public:
    COXHtmlReadViewHandler();
    ~COXHtmlReadViewHandler() override;

    // The record shown changed in another window: deleted, the view shows no record; saved, the
    // last load runs again. Its sheet's rows read again from the database: the record is read again
    // and shown again only when it changed (no longer there, the view shows no record; a failed
    // read keeps what is shown and says nothing). Another record of its sheet chosen and not read
    // (Unread): the view shows no record and says it cannot be read now.
    void OnRecordsChanged(const GridListCtrl::RecordChange& change) override;

    // Message 5131: FALSE without text or when the context does not load. Keeps the popup menu
    // ("PAM_POPUPMENUBARID") and loads "PAM_INITREADMODELURL" when it is set.
    BOOL CreateHtmlReadHandler(IHtmlReadSurface* surface, HWND view, const CString& paramsXml);

    CString CallRefreshHtmlReadRecord(const wchar_t* paramsXml);     // 0
    CString CallSelectAllHtmlReadText(const wchar_t* paramsXml);     // 1
    CString CallCopySelectedHtmlReadText(const wchar_t* paramsXml);  // 2
    CString CallFindHtmlReadContentText(const wchar_t* paramsXml);   // 3
    CString CallHandleMultiActInsIDs(const wchar_t* paramsXml);      // 4
    CString CallLoadModelAndDispRecord(const wchar_t* paramsXml);    // 5
    CString CallSetContextPresetValue(const wchar_t* paramsXml);     // 6
    CString CallInvokeMiniToolElementAct(const wchar_t* paramsXml);  // 7
    CString CallLoadHtmlImageURLMap(const wchar_t* paramsXml);       // 8
    CString CallReadViewNavigateToURL(const wchar_t* paramsXml);     // 9
    CString CallSetMiniToolCaption(const wchar_t* paramsXml);        // 10

    BOOL HandleHtmlReadActInsIDs(const CString& ids, COXObject* values);
    // Tool bar events run the control's list without the event's values.
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    // Loads the template of the address (made absolute unless it has a scheme) and shows the read
    // record in it; 1. The template file is read again even for the same address.
    int Navigate2ReadModel(const CString& url);
    // Shows the read record in the loaded template at once; FALSE without a template.
    BOOL DisplayReadRecord();
    // Navigation permission: a load request allows the browser's next navigation; once that
    // navigation has loaded, navigations are refused until the next request. A load the browser
    // finishes without having asked (its first blank page) changes nothing. True for the end of
    // a requested load.
    bool OnDocumentLoaded();
    // Whether the browser may go to the address now; a refused one is logged and counted.
    bool AllowNavigation(const CString& url);
    int GetRefusedNavigations() const { return m_refused; }

    COXObject& GetReadRecord() { return m_record; }
    COXObject& GetPresetValues() { return m_presets; }
    const CString& GetTemplateURL() const { return m_templateUrl; }
    const CString& GetPage() const { return m_page; }
    // Whether the page says the chosen record cannot be read now (no record shown).
    bool IsUnread() const { return m_unread; }
    int GetPopupMenuID() const { return m_popupMenuId; }
    int GetResID() const { return m_resId; }
    int GetRecordID() const { return m_recordId; }
    CHtmlReadTemplate& GetTemplate() { return m_template; }

protected:
    CString GetWindowNameFormat() const override { return L"HTMLREADVIEW-%d"; }
    CString GetContextName() const override { return L"CTX_HTMLREADVIEW"; }
    void GetStandardValues(COXObject& values) override;
    COXObject* GetPresetValueBag() override { return &m_presets; }

private:
    // The record's key value as an integer; 0 without a resource.
    int KeyOf(COXObject& record) const;
    // The answer of an act instance run with a context of the values parsed from valuesXml;
    // false (nothing shown) without that act instance.
    bool RunActInst(int actInstId, const CString& valuesXml, CString& answer);
    bool ReadTemplateFile(const CString& path, CString& text);
    // The last load run again without error boxes (see OnRecordsChanged).
    void ReadShownRecordAgain();
    // A load's failure: an error box, or a log line while the record is read again.
    void LoadFailed(const CString& text);
    // No record: the page says the chosen one cannot be read now.
    void ShowUnread();

    IHtmlReadSurface m_noSurface;
    IHtmlReadSurface* m_surface;
    int m_popupMenuId = 0;
    IResObject* m_res = nullptr;
    COXObject m_record;
    int m_resId = 0;
    int m_recordId = 0;
    int m_resPosition = 0;
    int m_recordSqlPosition = 0;
    COXObject m_presets;
    CString m_templateUrl;
    CString m_templateText;
    CString m_templatePath;
    bool m_templateLoaded = false;
    CString m_page;
    // The parameters of the last load that showed a record, run again when it changes elsewhere.
    CString m_lastLoad;
    bool m_quietRead = false;
    bool m_unread = false;
    CHtmlReadTemplate m_template;
    enum class Navigation { Refused, Requested, Loading };
    // Requested at first, so that the initial read model loads.
    Navigation m_navigation = Navigation::Requested;
    int m_refused = 0;
};

}  // namespace HtmlReadView
