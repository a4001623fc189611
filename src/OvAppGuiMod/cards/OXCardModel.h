// COXCardModel: everything a record card dialog does that needs no window. It reads the caller
// context, builds the card's elements from the card fields, keeps the three value maps (values,
// presets, deferred presets), runs the card's act lists, answers the seventeen card actions,
// loads and saves the record through the SQL client, and counts the card timer's ticks.
//
// The window side (COXDialogHandler) overrides the window hooks below; the defaults keep the
// element states in the model, so the model runs with controls that have no window.
//
// The values bag is published in the object registry while the model lives: act contexts carry
// its id as "PAM_CARDRUNTIMEPROP", never its address.
//
// Thread safety: GUI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"

class ISysCard;
class ISysCardField;
class IOXWndControl;
class IResObject;

namespace AutoCardDialog {

// The card action names in action-table order (index = position).
extern const wchar_t* const kCardActionNames[17];

class COXCardModel : public COXHandlerBase {
public:
    COXCardModel();
    ~COXCardModel() override;

    // Reads the context text: card id, test flag, canvas, card create flag and create flag, then
    // the card from the metadata object. 0 without context text or when it does not load.
    int InitCardDialog();
    // What opening the dialog does besides the window: presets, elements, the "WM_SHOWWINDOW"
    // list, the record or the presets into the elements, "WM_INITDIALOG", the timer, the states.
    // FALSE without a card.
    BOOL OpenCard();

    // Elements of the fields under one parent (group boxes after their children).
    void CreateCardElements(int parentId, int* running);
    // One element from its properties; null when the type makes no control.
    IOXWndControl* CreateCardElement(COXObject* properties);
    void ReleaseCardElements();
    int GetNextResourceID() { return m_nextId++; }

    // Language texts of the caption and the static and button elements.
    void TranslateDialogTexts();
    // The field's text in the user's language (id MakeFieldTextId in the card's section); text
    // itself when the language package is off or has none.
    CString FieldLanguageText(ISysCardField* field, const CString& text);
    // "DIALOG%03d"-like code of a card without "CardCode".
    static CString MakeDialogCode(const CString& cardCode, int cardId);
    // The text id of a field ("ID_%s_00%d" keeps six digits for 1000-9999).
    static CString MakeFieldTextId(const CString& dialogCode, int fieldId);

    int UpdateElementStates();

    // Test mode without a card: the canvas ("DialogCanvas"), a document whose root holds a
    // "Dialog" element (its attributes the dialog's properties) with "ELEMENT" children (their
    // attributes element properties; a group box's children follow it). ReadCanvasDialog: 1 with
    // the dialog's properties, 0 with the error text when there is no "Dialog", -1 when the canvas
    // is empty or does not parse. CreateCanvasElements makes the elements (in the name map only).
    int ReadCanvasDialog(COXObject& dialogProps, CString* error) const;
    BOOL CreateCanvasElements();

    // Values (presets, filling, collecting, loading, the required-field check).
    BOOL ApplyPresetValues();
    int FillCardFieldValues(COXObject* source);
    int CollectCardFieldValues(COXObject* target);
    // Reads a record of template resId into the card; CallSaveResRecord refuses to save a record
    // read through another template than the card's own.
    BOOL LoadCardRecord(int resId, int recordId, int position, int resPosition, const CString& properties);
    int ResetCardFieldValues();
    BOOL CheckCardFieldValueValid(CString* error);
    CString GetFieldDisplayName(ISysCardField* field) const;
    CString GetRecordGoneText() const;
    // Reads the saved record again as the one the next save compares with; empty when it fails.
    void RereadSavedRecord(int resId, int recordId, int resPosition);
    // A save refused for a change since the read: says so, offers the stored record and reads it
    // into the card on yes.
    void OfferReload(const CString& error, int resId, int recordId, int resPosition);

    // Message 5145: the values of all elements as a property document. 5146: the elements filled
    // from one; text that does not parse changes nothing (0).
    CString GetCardValuesXml();
    int SetCardValuesXml(const wchar_t* xml);

    // The card timer: StartCardTimers answers the period in ms (0: no timer); OnCardTimer is one
    // tick and answers whether the timer still runs.
    int StartCardTimers();
    bool OnCardTimer();
    bool IsTimerRunning() const { return m_timerId != 0; }

    // Act lists of window events ("WM_LBUTTONDOWN", "WM_ENTERKEYDOWN").
    void RunCardEventList(const wchar_t* key);

    // The card's act runner (dialog-result rules, deferred presets).
    BOOL HandleActInstIDs(const CString& ids, COXObject* extra) override;
    CString BuildCurrentContext(COXObject* extra, ISysActInst* actInst) override;
    int CalculateParamValue(CString& text) override;
    void ExpandCardMacros(CString& text);
    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    // The field-change action ("CallChangeCardFieldValue").
    CString CallChangeCardFieldValue(const wchar_t* paramsXml);

    // Access for the window and tests.
    ISysCard* GetCard() const { return m_card; }
    COXObject& GetValues() { return m_values; }
    COXObject& GetPresets() { return m_presets; }
    COXObject& GetDeferredPresets() { return m_deferred; }
    const CString& GetDialogResult() const { return m_dialogResult; }
    const std::vector<IOXWndControl*>& GetControls() const { return m_controls; }
    // Controls of the upper-cased name; null when none.
    const std::vector<IOXWndControl*>* FindControls(const CString& name) const;
    IOXWndControl* GetFieldControl(ISysCardField* field) const;
    int GetValuesRegistryId() const { return m_registryId; }
    int GetCardID() const { return m_cardId; }
    int GetCreateFlag() const { return m_createFlag; }
    int GetCardCreateFlag() const { return m_cardCreateFlag; }
    int IsTestMode() const { return m_testFlag; }
    const CString& GetCanvasText() const { return m_canvas; }
    bool IsEmbedded() const { return (m_createFlag & 0x40) || (m_createFlag & 0x80); }
    int GetBorderKind() const { return m_borderKind; }
    void SetBorderKind(int kind) { m_borderKind = kind; }
    // The end code of the dialog (IDOK 1, IDCANCEL 2); 0 while it runs.
    int GetEndCode() const { return m_endCode; }
    bool IsElementShown(IOXWndControl* control) const;
    bool IsElementEnabled(IOXWndControl* control) const;

protected:
    CString GetWindowNameFormat() const override { return L"CardDialog-%d"; }
    CString GetContextName() const override;

    // Window hooks; the defaults keep the states in the model.
    virtual BOOL CreateElementWindow(IOXWndControl* control, COXObject* properties);
    virtual void ShowElement(IOXWndControl* control, bool show);
    virtual void EnableElement(IOXWndControl* control, bool enable);
    virtual void EndDialog(int code) { m_endCode = code; }
    virtual void SetCaptionText(const CString& text) { m_caption = text; }
    virtual CString GetCaptionText() { return m_caption; }
    virtual void SetElementText(IOXWndControl* control, const CString& text);
    virtual CString GetElementText(IOXWndControl* control);
    virtual CString GetElementClass(IOXWndControl* control);
    virtual void SetElementCaption(ISysCardField* field, const CString& caption);
    virtual void SetDialogIcon(int legendId) { (void)legendId; }
    virtual void StartTimer(int milliseconds) { (void)milliseconds; }
    virtual void KillTimer() {}
    // A message box over the dialog (the language package's error box).
    virtual void ShowMessage(const CString& text) { ShowErrorText(text); }

    // The card's resource template; null without one.
    IResObject* GetResObject() const;
    CString GetKeyFieldName() const;
    // A context made from the action's document; null when it does not load.
    ISysActInstContext* LoadActionContext(const wchar_t* paramsXml) const;
    // A query parameter as the act instance holds it, its "@NAME@" macros not yet pasted in
    // (the context's input copy has them replaced by raw values); else the context's value.
    static CString QueryParam(ISysActInstContext* context, const wchar_t* name);
    void ReevaluateDeferred();
    // Reads the context text and the card named by cardIdParam only, for a container that builds
    // the card its own way; 0 without context text or when it does not load.
    int InitCardOf(const wchar_t* cardIdParam);
    // Enters a field shown by a control into the field and control maps and the control list.
    void AddFieldElement(ISysCardField* field, IOXWndControl* control);

private:
    // A value the record leaves empty (a SHEETID stored as NULL) takes the one the card was opened
    // with under that name, so the acts the card runs name what its page names.
    void FillEmptyFromOpener(COXObject& live);
    void RegisterActions();
    void AddToNameMap(IOXWndControl* control);
    CString ControlValueOfField(const CString& name);

    // The card actions of the dialog.
    CString CallDialogOnOK(const wchar_t* paramsXml);
    CString CallDialogOnCancel(const wchar_t* paramsXml);
    CString CallSaveResRecord(const wchar_t* paramsXml);
    CString CallSaveAppProperty(const wchar_t* paramsXml);
    CString CallCheckCardFieldsValid(const wchar_t* paramsXml);
    CString CallResetCardFieldsValue(const wchar_t* paramsXml);
    CString CallReturnCardFieldValue(const wchar_t* paramsXml);
    CString CallCollectCardFieldsValue(const wchar_t* paramsXml);
    CString CallInvokeCardElementAct(const wchar_t* paramsXml);
    CString CallHandleMultiActInsIDs(const wchar_t* paramsXml);
    CString CallSetContextPresetValue(const wchar_t* paramsXml);
    CString CallLoadDialogEditRecord(const wchar_t* paramsXml);
    CString CallSetDialogIconLegend(const wchar_t* paramsXml);
    CString CallSetDialogCaptionText(const wchar_t* paramsXml);
    CString CallLoadCardElementValues(const wchar_t* paramsXml);
    CString CallSetCardElementCaption(const wchar_t* paramsXml);

    int m_nextId = 4096;
    int m_borderKind = 3;
    std::map<ISysCardField*, IOXWndControl*> m_fieldToControl;
    std::map<IOXWndControl*, ISysCardField*> m_controlToField;
    std::vector<IOXWndControl*> m_controls;
    // Every control made (card and canvas elements), released with the model.
    std::vector<IOXWndControl*> m_owned;
    std::map<std::wstring, std::vector<IOXWndControl*>> m_nameMap;
    std::map<IOXWndControl*, std::pair<bool, bool>> m_states;  // shown, enabled
    std::map<IOXWndControl*, CString> m_texts;
    COXObject m_values;
    COXObject m_presets;
    COXObject m_deferred;
    ISysCard* m_card = nullptr;
    int m_cardId = 0;
    int m_testFlag = 0;
    CString m_canvas;
    CString m_dialogResult;
    CString m_caption;
    int m_createFlag = 0;
    int m_cardCreateFlag = 0;
    int m_recordResId = 0;      // the template of the record last read from a table, 0 for none
    CString m_recordReadError;  // why the card's record could not be read; a save refuses with it
    // The record as last read or saved, sent with its save so that a change made since by
    // another user is refused; empty for none.
    COXObject m_readRecord;
    int m_readPosition = 1;
    int m_timerId = 0;
    int m_timerDealCount = 0;
    int m_timerTickCount = 0;
    int m_endCode = 0;
    int m_registryId = 0;
};

}  // namespace AutoCardDialog
