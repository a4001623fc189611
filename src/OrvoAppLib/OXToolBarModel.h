// COXToolBarModel: the logic of a tool bar built from metadata (ISysToolBar with its buttons):
// the bar's name, language section and title, the elements in order with their command ids,
// texts, images, combo items and selections, the combo notifications as act-instance runs and
// the values of the input elements. The window layer draws a model and reports the user's
// changes back (SetSelection, SetText); the model touches no window.
//
// Command ids come from the process-wide counter (GetGlobalResourceID). Metadata objects belong
// to the metadata object.
// Thread safety: none; a model belongs to its frame's thread.
#pragma once

#include <cstdint>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class ISysToolBar;
class ISysToolBarBtn;

// One item of a combo box: its text and its integer value (0 without one).
struct COXToolBarComboItem {
    CString strText;
    int nData = 0;
};

// One element of the bar, in display order.
struct COXToolBarElement {
    enum Kind { kSeparator = 0, kButton = 110, kEdit = 112, kCombo = 113, kLabel = 117, kCustomize = 0x900 };

    int nKind = kSeparator;
    // 0 for separators and labels.
    UINT nCmdID = 0;
    // The button's metadata; null for the customise button.
    ISysToolBarBtn* pButton = nullptr;
    CString strText;
    // "ButtonName": the key under which an input element reports its value.
    CString strName;
    CString strToolTip;
    // The legend of a button's image; 0 for none (no image is shown).
    int nLegendID = 0;
    // A button's text is shown beside its image.
    int bShowText = 0;
    // Edit and combo boxes: width in pixels.
    int nWidth = 0;
    // Combo boxes: "Type" 2, an editable drop-down.
    int bEditable = 0;
    CArray<COXToolBarComboItem> items;
    // The selected item; -1 for none.
    int nSelected = -1;
    // An edit box's text (an editable combo box's typed text).
    CString strValue;
    int bUseTextColor = 0;
    COLORREF clrText = 0;
    int bUseBkgndColor = 0;
    COLORREF clrBkgnd = 0;
};

// What a notification of an element asks for: the act instances to run with the values, or a
// WM_COMMAND to post to the owner.
struct COXToolBarNotice {
    CArray<int> actInstIds;
    COXObject values;
    int bPostCommand = 0;
    WPARAM wParam = 0;
};

// The owner's context builder: the context document for an act instance with the values.
using ToolBarContextBuilder = CString (*)(COXObject* values, int actInstId, uintptr_t cookie);

class COXToolBarModel {
public:
    // Combo notification codes.
    enum ComboCode {
        kSelChange = 1,
        kDoubleClick = 2,
        kSetFocus = 3,
        kKillFocus = 4,
        kEditChange = 5,
        kEditUpdate = 6
    };

    COXToolBarModel() = default;
    COXToolBarModel(const COXToolBarModel&) = delete;
    COXToolBarModel& operator=(const COXToolBarModel&) = delete;

    // "APPTOOLBAR0%d" below 100, else "APPTOOLBAR%d".
    static CString BarName(int toolBarId);

    // Fills the model from the tool bar: 1; 0 for a null bar or one without buttons (the model is
    // left unchanged). Each command id is recorded in ownerMap (may be null). The builder and its
    // cookie make the contexts of combo notifications (null: nothing runs).
    int LoadToolBarButtons(ISysToolBar* toolBar, CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*>* ownerMap,
                           ToolBarContextBuilder builder, uintptr_t cookie);

    ISysToolBar* GetToolBar() const { return m_pToolBar; }
    int GetToolBarID() const { return m_nToolBarID; }
    // The language section: upper case of "<application name>_<bar name>".
    CString GetSection() const { return m_strSection; }
    CString GetTitle() const { return m_strTitle; }
    // 16 with "SmallIcon", else 32.
    int GetImageSize() const { return m_nImageSize; }
    int GetEnableToolTips() const { return m_bToolTips; }
    // Text labels under every button ("TextAlign" 1 with "ShowTextLabel").
    int GetShowTextLabels() const { return m_bTextLabels; }
    // ToolBarID + 0x900 with "EnableCustomize", else 0; and its text.
    UINT GetCustomizeCmdID() const { return m_nCustomizeCmd; }
    CString GetCustomizeText() const { return m_strCustomizeText; }

    CArray<COXToolBarElement>& GetElements() { return m_elements; }
    // The element of the command id; null when none.
    COXToolBarElement* FindElement(UINT cmdId);
    // The button of the command id (buttons of type 111 included); null when none.
    ISysToolBarBtn* GetButton(UINT cmdId);

    // The user's changes, reported by the window.
    void SetSelection(UINT cmdId, int index);
    void SetText(UINT cmdId, const CString& text);

    // The decision for a notification of the element: 0 when it asks for nothing (a combo box
    // without a selection), else 1 with notice filled (acts to run, or a command to post; a code
    // without a property runs nothing).
    int NotifyControlCommand(UINT cmdId, int code, COXToolBarNotice& notice);
    // Runs the notice's act instances through the builder and the application; how many ran.
    int RunNotice(COXToolBarNotice& notice);
    // Adds the value of every named input element to bag; 1.
    int GetElementsValue(COXObject* bag);

private:
    struct ButtonEntry {
        UINT cmdId;
        ISysToolBarBtn* button;
    };

    void AddCombo(ISysToolBarBtn* button, COXToolBarElement& element);
    void AddEdit(ISysToolBarBtn* button, COXToolBarElement& element);
    // The value an input element reports; empty for none.
    static int ElementValue(const COXToolBarElement& element, CString& value);

    ISysToolBar* m_pToolBar = nullptr;
    int m_nToolBarID = 0;
    CString m_strSection;
    CString m_strTitle;
    int m_nImageSize = 32;
    int m_bToolTips = 0;
    int m_bTextLabels = 0;
    UINT m_nCustomizeCmd = 0;
    CString m_strCustomizeText;
    CArray<COXToolBarElement> m_elements;
    CArray<ButtonEntry> m_buttons;
    ToolBarContextBuilder m_builder = nullptr;
    uintptr_t m_cookie = 0;
};
