// COvAppGuiModExp: the GUI module's service object, registered under "GUID_OVAPPGUIMODULE". Its
// actions make card windows in place ("PAM_INPLACEWND" names the host window by its handle) and
// answer the made window's handle as decimal text; names it does not serve answer empty text.
//
// Thread safety: GUI thread only.
#pragma once

#include "OrvoAppLib/IActNameList.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"

class IDocumentLauncher;
class IGuiWindowFactory;
struct CGuiCreateRequest;

class COvAppGuiModExp : public CObject, public IGuiClientObject, public IActNameList {
public:
    COvAppGuiModExp() = default;
    ~COvAppGuiModExp() override;
    COvAppGuiModExp(const COvAppGuiModExp&) = delete;
    COvAppGuiModExp& operator=(const COvAppGuiModExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names of the action table, as spelt there.
    void GetActionNames(CStringArray& names) override;

    // The fields of the sheet "PAM_SPIDERSHEETID" (plain parameters) changed: its record lists and
    // record fields take their columns again, on the GUI thread (posted from another). "".
    virtual CString CallSheetFieldsChanged(const wchar_t* paramsXml);
    // The application database was connected anew (maybe another one): every open record list
    // reads its rows again, every navigation tree its items, and a record shown in a read view or
    // record fields is dropped; on the GUI thread (posted from another). "".
    virtual CString CallAppDatabaseChanged(const wchar_t* paramsXml);

    // A property list in place: its window handle as decimal text, "" when the context does not
    // parse or names no host window.
    virtual CString CallPropEditList(const wchar_t* paramsXml);
    // A window container in place (bit 0x40 of "PAM_CREATEFLAG"): its window handle as decimal
    // text, "" otherwise and when the container could not be made.
    virtual CString CallCreateWndContainer(const wchar_t* paramsXml);

    // A card dialog of "PAM_SYSCARDID": bit 0x10 of "PAM_CREATEFLAG" runs it modally over the main
    // window (the frame by the card's "Border") and answers the dialog result; otherwise a
    // modeless dialog that deletes itself, answered by its handle as decimal text; bit 0x40 makes
    // the card in place inside "PAM_INPLACEWND" and answers its handle. "" without a card of that
    // id, or for bit 0x40 without a host window.
    virtual CString CallAutoCard(const wchar_t* paramsXml);

    // The database connection dialog, modal over the main window on a copy of settings; on OK the
    // settings take the edited record and the answer is 1, otherwise 0 and settings unchanged.
    // 0 without a wx application or without settings.
    int EditDBConnectInfo(DBCONNINFO* settings, int showInitButton, const wchar_t* caption) override;
    // Slot 19: the tasks-pane container in place ("PAM_INPLACEWND" names the host), filling the
    // host's client area; its window handle as decimal text, "" without a host.
    virtual CString CallTasksPanelContainer(const wchar_t* paramsXml);
    // Slot 5: the connection dialog on a new record; nothing is read back; always "".
    virtual CString CallOpenDBConnectDlg(const wchar_t* paramsXml);

    // ---- The table of the 30 slots (22 names; any letter case) and the list and utility actions.
    static constexpr int kActionSlots = 30;
    // The slot of an action name, any letter case; -1 for names the table lacks.
    static int FindActionSlot(const wchar_t* function);
    // The window maker (null: the default, headless until a wx application runs) and the desktop
    // launcher of "CallShellExecute" (null: the default); neither is owned.
    void SetWindowFactory(IGuiWindowFactory* factory) { m_factory = factory; }
    IGuiWindowFactory* GetWindowFactory();
    void SetDocumentLauncher(IDocumentLauncher* launcher) { m_launcher = launcher; }
    virtual CString CallCreateGridList(const wchar_t* paramsXml);       // 3
    virtual CString CallCreateMacroEdit(const wchar_t* paramsXml);      // 4
    virtual CString SendContextMessage(const wchar_t* paramsXml);       // 6
    virtual CString CallShellExecute(const wchar_t* paramsXml);         // 10
    virtual CString CallCheckPasswordIsSame(const wchar_t* paramsXml);  // 13
    virtual CString CallEncryptString(const wchar_t* paramsXml);        // 14
    virtual CString CallDecryptString(const wchar_t* paramsXml);        // 15
    virtual CString CallHandleActInstIDs(const wchar_t* paramsXml);     // 18
    // Slot 21: opens the file of the attachment record "PAM_ATTID" of the template "PAM_RESID"
    // (read at "PAM_SQLEXEPOS", template from "PAM_RESPOSITION") by its "SAVEMODE": 0 the file at
    // "SAVEPATH"; 1 the file kept in the database, fetched into apptmp by the act instance
    // "PAM_LOADATTACTINSTID" (given the value "ATTID"); any other mode keeps only "FILEURL".
    // A record not downloaded ("DOWNLOADFLAG" 0), a missing file or a link-only record answers
    // an error document saying so, and nothing is opened.
    virtual CString CallOpenAttachment(const wchar_t* paramsXml);
    // In place only (bit 0x40 of "PAM_CREATEFLAG"): the window's handle as decimal text.
    virtual CString CallCreateHtmlEditView(const wchar_t* paramsXml);   // 8
    virtual CString CallCreateHtmlReadView(const wchar_t* paramsXml);   // 9
    virtual CString CallCreateOXLogListCtrl(const wchar_t* paramsXml);  // 12

    // The multi-page frame or wizard, the navigation tree, the list page options.
    virtual CString CallCreateMDITabPage(const wchar_t* paramsXml);       // 1
    virtual CString CallCreateNaveTree(const wchar_t* paramsXml);         // 2
    virtual CString CallCreateListPageOptions(const wchar_t* paramsXml);  // 17

    // Slot 11: the record edit list in place.
    virtual CString CallCreateRecordEditList(const wchar_t* paramsXml);
    // Slot 16: the advanced search dialog, modal; "PAM_RESULT" "0" unless Find closed it.
    virtual CString CallAdvanceSearchRecordDlg(const wchar_t* paramsXml);

private:
    // Hands the path or address to the launcher when the shell-open policy lets it; empty text,
    // or the refusal as an error document.
    CString ShellOpen(const CString& path);
    // The action of a slot (any letter case); empty text for empty slots and unknown names.
    CString InvokeSlot(const wchar_t* function, const wchar_t* paramsXml);
    CString CreateInPlace(const wchar_t* paramsXml,
                          HWND (IGuiWindowFactory::*make)(const CGuiCreateRequest&));
    IGuiWindowFactory* m_factory = nullptr;
    IDocumentLauncher* m_launcher = nullptr;
};
