// COXRecordEditHandler: the handler behind a record edit list (name/value rows of a card's fields):
// the card, the record bag being edited, its load (template, act, SQL) and save (template or acts),
// the eight actions, the act messages under "RECORDEDITLIST-%d" and the "CTX_EDITLISTCTRL"
// contexts. It drives its list through IRecordEditView and has no window of its own.
// The record bag is registered in COXObjectRegistry for the handler's life ("PAM_CARDRUNTIMEPROP").
// GUI thread only.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/lists/RecordEditRows.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

class ISysCard;

namespace RecordEditList {

// The list as its handler drives it; the defaults do nothing.
class IRecordEditView {
public:
    virtual ~IRecordEditView() = default;
    virtual HWND GetListWnd() { return nullptr; }
    virtual void SetupEditColumns(const CString& nameTitle, const CString& valueTitle, int nameWidth,
                                  int valueWidth, int headerBold, int gridLines) {
        (void)nameTitle, (void)valueTitle, (void)nameWidth, (void)valueWidth, (void)headerBold,
            (void)gridLines;
    }
    virtual void LoadCardFieldRows(ISysCard* card) { (void)card; }
    virtual void ShowRecordValues(COXObject& record) { (void)record; }
    virtual void RefreshFieldValues() {}
    virtual void SetFieldEditClosed(const CString& name, bool closed) { (void)name, (void)closed; }
    // Ends an open value editor, committing its text.
    virtual void CommitEditor() {}
    // True while the user types into a value cell.
    virtual bool IsEditingValue() const { return false; }
    // Writes the column widths into the handler's user settings.
    virtual void SaveEditColumnWidths() {}
};

class COXRecordEditHandler : public COXHandlerBase, public GridListCtrl::IRecordChangeListener {
public:
    COXRecordEditHandler();
    ~COXRecordEditHandler() override;

    // The record shown changed in another window: deleted, the fields are emptied; saved, the
    // last load runs again. The sheet's fields changed: the fields are loaded again, the values
    // kept. Another record of the sheet chosen and not read (Unread): the fields are emptied,
    // unless values typed into them wait for their save.
    void OnRecordsChanged(const GridListCtrl::RecordChange& change) override;

    int CreateRecordEditHandler(IRecordEditView* list, const CString& contextXml);
    int LoadEditListFields();
    ISysCard* GetCard() const { return m_card; }
    COXObject& GetRecord() { return m_record; }
    COXObject& GetPresets() { return m_presets; }
    int GetResID() const { return m_resId; }
    int GetInstID() const { return m_instId; }
    int GetRecordRegistryId() const { return m_registryId; }

    // Messages 5145/5146: the record bag out and in.
    int GetEditListValue(COXObject* values);
    int SetEditListValue(COXObject* values);
    int SetRecordFieldValue(const CString& name, const CString& value);
    int HandleEditListActInsIDs(const CString& ids, COXObject* values) {
        return HandleActInstIDs(ids, values);
    }
    LRESULT HandleActContextMessage(ACTMSGCONTEXT* message, HWND window) override;
    // Message 5142.
    int FillExecuteContext(DEALERMSGCONTEXT* request);

    CString BuildCurrentContext(COXObject* values, ISysActInst* actInst) override;
    CString BuildCurrentContext(COXObject* values, ISysActInst* actInst, ISysActInstContext* caller);
    int CalculateParamValue(CString& text) override;
    ISysCard* LoadCardByAct(int actInsId, COXObject* params);
    int LoadRecordByAct(int actInsId, COXObject* params, COXObject& record, CString& error);

    // User settings of the card ("RES_SYSCARD", SysCardID); only with a card.
    int LoadUserSettings();
    int SaveUserSettings();
    int GetUserSetting(const CString& name, CString& value);
    int SetUserSetting(const CString& name, const CString& value);

    CString CallLoadEditListFields(const wchar_t* xml);
    CString CallLoadEditListRecord(const wchar_t* xml);
    CString CallSaveEditListRecord(const wchar_t* xml);
    CString CallHandleMultiActInsIDs(const wchar_t* xml);
    CString CallSetContextPresetValue(const wchar_t* xml);
    CString CallClearEditListFields(const wchar_t* xml);
    CString CallSetEditRecordFieldValue(const wchar_t* xml);
    CString CallEnableListFieldEdit(const wchar_t* xml);

protected:
    CString GetWindowNameFormat() const override { return L"RECORDEDITLIST-%d"; }
    CString GetContextName() const override;

private:
    void LoadCard(int method, ISysActInstContext& context);
    // The values of markers in act parameters (context) or in macros.
    CString MarkerValue(const CString& name, COXObject* values, bool& found);
    void ShowValues();
    // The card's fields and the key of record m_instId as stored; false when it cannot be read.
    bool ReadStoredRecord(COXObject& values, CString& error);
    // Keeps the values read as the ones the next save is compared with.
    void KeepReadRecord(const COXObject& values);
    // A save refused for another user's change since the read: says so and, on yes, shows the
    // stored record; no keeps what was typed. A record deleted since is said alone.
    void OfferStoredRecord(const CString& error);
    // Saves the record into its template; empty when saved, else the answer of the save.
    CString SaveRecord();
    // Values typed and not saved before another record is shown: the user is asked to save them
    // (yes) or drop them (no); false keeps the record shown (a save refused).
    bool SaveOrDropTyped();

    IRecordEditView* m_list = nullptr;
    ISysCard* m_card = nullptr;
    ISysCard* m_ownedCard = nullptr;
    ISysActInst* m_actInst = nullptr;
    int m_actInsId = 0;
    COXObject m_settings;
    int m_resId = 0;
    int m_instId = 0;
    int m_resPos = 0;
    // The parameters of the last load of a record by its id, run again when it changes elsewhere.
    CString m_lastLoad;
    // The parameters of the last load of the fields, run again when the sheet's fields change
    // (empty: the card of the making context is made again).
    CString m_lastFieldsLoad;
    int m_exePos = 0;
    COXObject m_record;
    // The record as last read or saved from its template, sent with its save; empty for none.
    COXObject m_readRecord;
    COXObject m_presets;
    int m_registryId = 0;
    // Values were typed since the record was read or saved.
    bool m_typed = false;
};

}  // namespace RecordEditList
