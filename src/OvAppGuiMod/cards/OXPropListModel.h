// COXPropListModel: the logic of the property list without a window: the item tree made from a card
// (one item per visible field, groups by "GroupFlag" and "ParentID"), the values by field name, the
// enable expressions, the change act, the act messages that reload the list ("ListEditWhatProp",
// "CallSetupPropListFromActInst"), acted on once per message, and the list's act contexts. The
// panel (COXBCGPPropList) turns the items into wxPropertyGrid items through IPropListView.
//
// Cards belong to the metadata object, except the card the list makes from an act's answer, which
// it owns. Queries fill their macros as bound values.
//
// Thread safety: GUI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class ISysActInst;
class ISysActInstContext;
class ISysCard;
class ISysCardField;
struct ACTMSGCONTEXT;

// The receiver flags of act messages are the handler conventions' (pages/OXHandlerBase.h).
BOOL IsContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName);
void SetContextMsgReceiverFlag(ACTMSGCONTEXT* message, HWND window, const wchar_t* windowName, BOOL flag);

namespace AutoCardDialog {

// One item of the list: a field, the index of its group item (-1 at the top) and whether it is a
// group.
struct COXPropNode {
    ISysCardField* field = nullptr;
    int parent = -1;
    bool group = false;
    bool collapsed = false;
};

// What the model asks of the property grid; every call may be skipped headless.
class IPropListView {
public:
    virtual ~IPropListView() = default;
    virtual void ClearItems() = 0;
    // Adds the node's item; its index in GetNodes() is index.
    virtual void AddItem(const COXPropNode& node, int index) = 0;
    virtual void SetItemValue(ISysCardField* field, const CString& text) = 0;
    virtual CString GetItemValue(ISysCardField* field) = 0;
    virtual void EnableItem(ISysCardField* field, bool enable) = 0;
    virtual void Relayout() = 0;
};

class COXPropListModel {
public:
    explicit COXPropListModel(IPropListView* view = nullptr);
    ~COXPropListModel();
    COXPropListModel(const COXPropListModel&) = delete;
    COXPropListModel& operator=(const COXPropListModel&) = delete;

    // The list's window handle: the owner its contexts name and the key of its receiver flags.
    void SetOwnerHandle(HWND handle);
    HWND GetOwnerHandle() const { return m_owner; }

    // Makes the list's context from the text, reads "PROPCHANGEDACTINSID" and loads
    // "INITPROPLISTID"; FALSE when the text cannot be read.
    BOOL InitFromContext(const wchar_t* contextText);
    // The context's integer parameter (input parameters first); 0 without a context.
    int GetContextInt(const wchar_t* name);

    // Loads the card with the values document; an id of 0 or less empties the list, an unknown id
    // changes nothing.
    void LoadPropList(int cardId, const wchar_t* valuesText);
    // The card's items (rebuilt only for another card), then the values.
    void SetupPropList(ISysCard* card, COXObject* values);
    void SetPropValues(COXObject* values);
    // The values of the items as a property document (5145).
    CString GetPropValues();
    // Sets the values of a property document (5146).
    void SetPropValuesText(const wchar_t* valuesText);
    void UpdatePropEnableStates();
    // A changed item: its value into the values, the enable states, then the change act.
    void OnPropertyChanged(ISysCardField* field);
    // 5132: acts once per message; answers 0.
    int OnActContextMessage(ACTMSGCONTEXT* message);
    // Fills the list with the card fields an act instance answers; always empty text.
    CString CallSetupPropListFromActInst(const wchar_t* contextText);

    CString BuildCurrentContext(ISysActInst* actInst, COXObject* args);
    void ExpandParamMacros(CString& text, COXObject* vars);
    // The builder handed to items and dealers; the cookie is the list's window handle.
    static CString BuildCurrentContextCallBack(COXObject* args, int actInsId, uintptr_t owner);

    ISysCard* GetCard() const { return m_card; }
    const std::vector<COXPropNode>& GetNodes() const { return m_nodes; }
    COXObject& GetValues() { return m_values; }
    int GetResID() const { return m_resId; }
    int GetResInstID() const { return m_resInstId; }
    ISysActInst* GetActInst() const { return m_actInst; }

private:
    void ClearItems();
    void CreatePropItems(int parentIndex, int parentId);
    int FindNode(ISysCardField* field) const;
    CString ItemValue(ISysCardField* field);

    IPropListView* m_view;
    ISysCard* m_ownedCard = nullptr;
    ISysCard* m_card = nullptr;
    COXObject m_values;
    std::vector<COXPropNode> m_nodes;
    ISysActInst* m_actInst = nullptr;
    ISysActInstContext* m_context = nullptr;
    int m_resInstId = 0;
    int m_resId = 0;
    int m_propChangedActInst = 0;
    HWND m_owner = nullptr;
};

}  // namespace AutoCardDialog
