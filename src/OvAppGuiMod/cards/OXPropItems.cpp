// The property items by input type and their own classes.
#include "OvAppGuiMod/cards/OXPropItems.h"

#include <wx/dc.h>
#include <wx/filedlg.h>
#include <wx/propgrid/advprops.h>
#include <wx/propgrid/propgrid.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXPropItemValues.h"
#include "OvAppGuiMod/cards/OXPropListModel.h"
#include "OvAppGuiMod/cards/OvMultiLineEditDlg.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/services/ISQLClient.h"

namespace AutoCardDialog {

namespace {

// The options of an option item.
class OptionData : public wxClientData {
public:
    // The item itself holds only the option's text. These parallel arrays let SetPropItemValue and
    // GetPropItemValue convert between that text and the stored number.
    CStringArray texts;
    CArray<int> data;
};

// A null field or a field without a bag reads as empty text, so callers need not check either.
CString Prop(ISysCardField* field, const wchar_t* key) {
    COXObject* props = field ? field->GetProps() : nullptr;
    return props ? props->GetValue(key) : CString();
}

int IntProp(ISysCardField* field, const wchar_t* key) {
    return COXStringHelper::ParseINT(Prop(field, key));
}

PropContextBuilder ListBuilder(COXPropListModel* list) {
    // The null result makes an empty function, which LoadPropOptionList tests before it calls. The
    // function holds the bare list pointer, so it must not be kept longer than the list.
    if (!list)
        return nullptr;
    return [list](ISysActInst* actInst, COXObject* args) { return list->BuildCurrentContext(actInst, args); };
}

// Runs the act instance for the list with the parameters; its answer.
CString RunForList(COXPropListModel* list, int actInstId, COXObject& params) {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* actInst = metadata && actInstId > 0 ? metadata->GetSysActInst(actInstId) : nullptr;
    IOXWinApp* app = GetAppInterface();
    // Empty text stands for an act that could not be run; callers cannot tell it from an act that
    // answered nothing.
    if (!actInst || !app || !list)
        return CString();
    return app->ActInvoke(actInstId, list->BuildCurrentContext(actInst, &params));
}

}  // namespace

// ---- Items by input type

wxPGProperty* CreatePropItem(ISysCardField* field, COXPropListModel* list) {
    // The result is null for a null field or an unknown input type, so the caller must check it
    // before adding the item to a grid.
    if (!field)
        return nullptr;
    wxString label = ToWx(field->GetCaption());
    // The field's id is joined to its name: field PRICE with id 42 gives "PRICE#42". Fields of
    // equal name thus get different item names.
    wxString name = ToWx(field->GetFieldName() + L"#" + COXStringHelper::toString(field->GetFieldID()));
    CString defaultValue = field->GetDefaultValue();
    wxPGProperty* item = nullptr;
    switch (field->GetInputType()) {
        case 111:
            item = new wxBoolProperty(label, name, COXStringHelper::ParseBOOL(defaultValue) != 0);
            break;
        case 112:
            // MultiLine is asked first and wins when EnableSpin is set too. Without either the
            // item is a plain text line.
            if (COXStringHelper::ParseBOOL(Prop(field, L"MultiLine"))) {
                item = new COXMultiLineProp(label, ToWx(defaultValue), IntProp(field, L"ScriptType"));
            } else if (COXStringHelper::ParseBOOL(Prop(field, L"EnableSpin"))) {
                item = new wxIntProperty(label, name, COXStringHelper::ParseINT(defaultValue));
                int low = IntProp(field, L"MinValue");
                int high = IntProp(field, L"MaxValue");
                // Limits and the spin editor come together. With 0 and 0, or a maximum below the
                // minimum, the item stays an integer field without limits.
                if (HasSpinRange(low, high)) {
                    item->SetAttribute(wxPG_ATTR_MIN, low);
                    item->SetAttribute(wxPG_ATTR_MAX, high);
                    item->SetEditor(wxPGEditor_SpinCtrl);
                }
            } else {
                item = new wxStringProperty(label, name, ToWx(defaultValue));
            }
            break;
        case 113: {
            auto* options = new OptionData;
            // The options are loaded before the item is made, because both its labels and its
            // first text come from them. An empty source still gives an item, with no choices.
            LoadPropOptionList(field->GetProps(), options->texts, options->data, ListBuilder(list));
            wxArrayString labels;
            for (INT_PTR i = 0; i < options->texts.GetSize(); ++i)
                labels.Add(ToWx(options->texts[i]));
            // The default is an option's number, while the item works with text. For
            // "Red,1;Blue,2" the default 2 shows "Blue"; a number without an option shows nothing.
            wxString shown = ToWx(
                OptionTextOfData(options->texts, options->data, COXStringHelper::ParseINT(defaultValue)));
            item = new wxEditEnumProperty(label, name, labels, wxArrayInt(), shown);
            // The item takes ownership of the options and deletes them with itself.
            item->SetClientObject(options);
            break;
        }
        case 125: {
            COleDateTime parsed;
            // Today is the fallback for an empty or unreadable default. Only day, month and year
            // of a readable one are used, and its time of day is dropped.
            wxDateTime when = wxDateTime::Now();
            // COleDateTime counts months from 1 and wxDateTime from 0, hence the subtraction:
            // March is 3 in the one and 2 in the other.
            if (!defaultValue.IsEmpty() && parsed.ParseDateTime(defaultValue) &&
                parsed.GetStatus() == COleDateTime::valid)
                when = wxDateTime(static_cast<wxDateTime::wxDateTime_t>(parsed.GetDay()),
                                  static_cast<wxDateTime::Month>(parsed.GetMonth() - 1), parsed.GetYear());
            item = new wxDateProperty(label, name, when);
            break;
        }
        case 128: {
            // The record starts zeroed and the result of ParseFont is not tested, so a font item
            // is made even for an empty default. SetPropItemValue, by contrast, ignores such text.
            LOGFONT font{};
            COXStringHelper::ParseFont(defaultValue, font);
            item = new wxFontProperty(label, name, CommonControl::MakeWxFont(font));
            break;
        }
        case 129:
            // The default is a COLORREF written as a decimal number, with red in the lowest byte,
            // so 255 is pure red. GetPropItemValue writes the same form.
            item = new wxColourProperty(
                label, name,
                CommonControl::MakeWxColour(static_cast<COLORREF>(COXStringHelper::ParseINT(defaultValue))));
            break;
        case 130:
            item = new wxDirProperty(label, name, ToWx(defaultValue));
            break;
        case 131: {
            item = new wxFileProperty(label, name, ToWx(defaultValue));
            CString filter = Prop(field, L"FILEFILTER");
            if (!filter.IsEmpty())
                item->SetAttribute(wxPG_FILE_WILDCARD, ToWx(filter));
            // Unless the property reads as true the item opens a save dialog, which asks before a
            // file is replaced.
            if (!COXStringHelper::ParseBOOL(Prop(field, L"OPENFILEDIALOG")))
                item->SetAttribute(wxPG_FILE_DIALOG_STYLE,
                                   static_cast<long>(wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
            break;
        }
        case 133:
            // Only the first id of the default is taken here, even for an item that allows
            // several; SetIdsText takes a whole list.
            item = new COXStaticRefProp(label, IntProp(field, L"RefResID"), FirstReferenceId(defaultValue),
                                        IntProp(field, L"SQLExePos"), IntProp(field, L"MultiResIns"), list);
            break;
        case 134:
            item = new COXCustomPickerProp(label, ToWx(defaultValue), IntProp(field, L"PickerActInsID"),
                                           IntProp(field, L"DispCustomText"), Prop(field, L"CustomDispText"),
                                           list);
            break;
        case 135: {
            IComClientObject* metadata = ::GetClientObject();
            CString error;
            IResObject* legends =
                metadata ? metadata->GetResObjectByCode(L"RES_SYSLEGEND", 0, &error) : nullptr;
            // Without the legend resource the id is -1. SetIdsText then looks up no names and the
            // selection dialog does not open, but the item is still created.
            item = new COXIconPickerProp(
                label, legends ? COXStringHelper::ParseINT(legends->GetProp(L"SYSRESID")) : -1,
                FirstReferenceId(defaultValue), IntProp(field, L"GetIconActInsID"), list);
            break;
        }
        default:
            return nullptr;
    }
    if (item->GetName().IsEmpty())
        item->SetName(name);
    item->SetHelpString(ToWx(field->GetFieldDisc()));
    return item;
}

// The text has the form that GetPropItemValue returns, and the field's input type decides how it
// is read. The item must be the one made for the same field, since the casts below rely on its
// class.
void SetPropItemValue(wxPGProperty* item, ISysCardField* field, const CString& text) {
    if (!item || !field)
        return;
    switch (field->GetInputType()) {
        case 111:
            item->SetValue(COXStringHelper::ParseBOOL(text) != 0);
            break;
        case 113: {
            auto* options = dynamic_cast<OptionData*>(item->GetClientObject());
            // The text carries the option's number, which is turned into the text that the item
            // holds. Without options, or with an unknown number, the item becomes empty.
            item->SetValue(options ? ToWx(OptionTextOfData(options->texts, options->data,
                                                           COXStringHelper::ParseINT(text)))
                                   : wxString());
            break;
        }
        case 128: {
            LOGFONT font{};
            // Empty or unreadable text keeps the present font, so a missing value does not replace
            // it with a zeroed one.
            if (text.IsEmpty() || !COXStringHelper::ParseFont(text, font))
                break;
            wxVariant value;
            value << CommonControl::MakeWxFont(font);
            item->SetValue(value);
            break;
        }
        case 129: {
            wxVariant value;
            value << CommonControl::MakeWxColour(static_cast<COLORREF>(COXStringHelper::ParseINT(text)));
            item->SetValue(value);
            break;
        }
        case 133:
        case 135:
            // The icon item derives from the reference item, so one cast serves both types. The
            // text is a list of ids, not the names shown.
            if (auto* reference = dynamic_cast<COXStaticRefProp*>(item))
                reference->SetIdsText(text);
            break;
        case 112:
            // Input type 112 covers text, multi-line and spin items, so the item's class decides.
            // An integer item gets a number; the others go on to the conversion from text.
            if (dynamic_cast<wxIntProperty*>(item)) {
                item->SetValue(COXStringHelper::ParseINT(text));
                break;
            }
            [[fallthrough]];
        case 125:
        case 130:
        case 131:
        case 134:
            item->SetValueFromString(ToWx(text));
            break;
        default:
            break;
    }
}

CString GetPropItemValue(wxPGProperty* item, ISysCardField* field) {
    if (!item || !field)
        return CString();
    switch (field->GetInputType()) {
        case 111:
            return BoolToText(item->GetValue().GetBool());
        case 113: {
            auto* options = dynamic_cast<OptionData*>(item->GetClientObject());
            // Text that is not among the options gives "0", as does an item without options.
            return options ? OptionDataOfText(options->texts, options->data, FromWx(item->GetValueAsString()))
                           : L"0";
        }
        case 128: {
            wxFont font;
            font << item->GetValue();
            LOGFONT desc{};
            wxString face = font.GetFaceName();
            // One place less than the array is copied. The record was zeroed, so a face name that
            // is too long is cut and still ends with a null character.
            std::wcsncpy(desc.lfFaceName, face.wc_str(), LF_FACESIZE - 1);
            // The height is negated to mean the character height: 16 pixels become -16.
            desc.lfHeight = -font.GetPixelSize().GetHeight();
            desc.lfItalic = font.GetStyle() == wxFONTSTYLE_ITALIC;
            desc.lfUnderline = font.GetUnderlined();
            desc.lfStrikeOut = font.GetStrikethrough();
            // Only two weights are kept: bold and heavier become FW_BOLD and everything lighter
            // FW_NORMAL, so a medium font comes back as normal.
            desc.lfWeight = font.GetWeight() >= wxFONTWEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
            return COXStringHelper::toString(desc);
        }
        case 129: {
            wxColour colour;
            colour << item->GetValue();
            return COXStringHelper::toString(static_cast<DWORD>(CommonControl::FromWxColour(colour)));
        }
        case 133:
        case 135: {
            auto* reference = dynamic_cast<COXStaticRefProp*>(item);
            // The ids are returned rather than the item's value, which holds only names for
            // display and could not be turned back into ids.
            return reference ? reference->GetIdsText() : CString();
        }
        case 112:
        case 125:
        case 130:
        case 131:
        case 134:
            return FromWx(item->GetValueAsString());
        default:
            return CString();
    }
}

// ---- COXMultiLineProp

COXMultiLineProp::COXMultiLineProp(const wxString& label, const wxString& value, int scriptType)
    : wxLongStringProperty(label, wxPG_LABEL, value), m_nScriptType(scriptType) {}

// True tells the grid to take the changed value. A cancelled dialog returns false before the value
// is touched, so the old text stays.
bool COXMultiLineProp::DisplayEditorDialog(wxPropertyGrid* grid, wxVariant& value) {
    CommonControl::COvMultiLineEditDlg dialog(grid);
    dialog.m_strText = FromWx(value.GetString());
    dialog.m_nScriptType = m_nScriptType;
    // Any script type other than 0 makes this a script editor by title; the number itself also
    // goes to the dialog.
    dialog.m_strTitle = m_nScriptType ? GetAppGuiModuleText(L"ID_APPGUIMOD_SCRIPTEDITOR", L"脚本编辑器")
                                      : GetAppGuiModuleText(L"ID_APPGUIMOD_TEXTEDITOR", L"文本编辑器");
    if (dialog.DoModal() != wxID_OK)
        return false;
    value = ToWx(dialog.m_strText);
    return true;
}

// ---- COXCustomPickerProp

COXCustomPickerProp::COXCustomPickerProp(const wxString& label, const wxString& value, int pickerActInst,
                                         int dispCustom, const CString& customText, COXPropListModel* owner)
    : wxLongStringProperty(label, wxPG_LABEL, value),
      m_nPickerActInst(pickerActInst),
      m_bDispCustom(dispCustom),
      m_strCustomText(customText),
      m_owner(owner) {}

// With the switch on, the cell shows the fixed text whatever the value is. The value itself is not
// changed here.
wxString COXCustomPickerProp::ValueToString(wxVariant& value, int flags) const {
    return m_bDispCustom ? ToWx(m_strCustomText) : wxLongStringProperty::ValueToString(value, flags);
}

bool COXCustomPickerProp::DisplayEditorDialog(wxPropertyGrid*, wxVariant& value) {
    // Without an act or a list there is nothing to run, and the grid keeps its value.
    if (m_nPickerActInst <= 0 || !m_owner)
        return false;
    COXObject params;
    params.SetAt(L"PAM_PROPVALUE", FromWx(value.GetString()));
    // The act sees the list's values twice: as single parameters and, set last, as one text in
    // "PAM_RESINSTPROPS".
    params.Append(m_owner->GetValues());
    params.SetAt(L"PAM_RESINSTPROPS", COXStringHelper::toString(&m_owner->GetValues()));
    CString answer = RunForList(m_owner, m_nPickerActInst, params);
    CString returned;
    ReadAnswerParam(answer, L"PAM_RETURNVALUE", returned);
    // What the act returns becomes the value, empty text included, and true makes the grid take
    // it.
    value = ToWx(returned);
    return true;
}

// ---- COXStaticRefProp

COXStaticRefProp::COXStaticRefProp(const wxString& label, int refResId, int firstId, int exePos, int multiple,
                                   COXPropListModel* owner)
    : wxLongStringProperty(label, wxPG_LABEL, wxString()),
      m_nRefResID(refResId),
      m_nExePos(exePos),
      m_bMultiple(multiple),
      m_owner(owner) {
    // An id of 0 or less means no reference, so the list stays empty. No name is looked up here;
    // that is left to SetIdsText.
    if (firstId > 0)
        m_ids.Add(static_cast<UINT>(firstId));
}

// The ids are the real value, and the text given to the grid is only their names. Both arrays are
// emptied first, so empty text clears the item.
void COXStaticRefProp::SetIdsText(const CString& ids) {
    m_ids.RemoveAll();
    m_names.RemoveAll();
    COXStringHelper::Split(ids, L",", m_ids);
    CString shown;
    ISQLClient* client = GetSQLClient();
    if (m_nRefResID >= 1) {
        for (INT_PTR i = 0; i < m_ids.GetSize(); ++i) {
            CString error;
            CString name =
                client ? client->GetResInstName(m_nRefResID, static_cast<int>(m_ids[i]), m_nExePos, &error)
                       : CString();
            // An empty name is stored too, which keeps m_names in step with m_ids by index. Only
            // the shown text leaves it out: if the second of three ids has no name, two names
            // appear with one comma.
            m_names.Add(name);
            if (name.IsEmpty())
                continue;
            if (!shown.IsEmpty())
                shown += L",";
            shown += name;
        }
    }
    SetValue(ToWx(shown));
}

CString COXStaticRefProp::GetIdsText() const {
    return COXStringHelper::Union(L",", m_ids);
}

bool COXStaticRefProp::DisplayEditorDialog(wxPropertyGrid*, wxVariant&) {
    if (m_nRefResID <= 0 || !m_owner)
        return false;
    COXObject params;
    CString resId = COXStringHelper::toString(m_nRefResID);
    // The single-reference parameters carry only the first id and are left out when nothing is
    // chosen, so the act is not given an id of 0.
    if (m_ids.GetSize() > 0) {
        CString first = COXStringHelper::toString(static_cast<int>(m_ids[0]));
        params.SetAt(L"PAM_RESID", resId);
        params.SetAt(L"PAM_REFRESID", resId);
        params.SetAt(L"PAM_RESINSTID", first);
        params.SetAt(L"PAM_REFRESINSTID", first);
    }
    params.SetAt(L"PAM_CREATEFLAG", L"24");
    CString resIds;
    // The resource id is repeated once per chosen instance, so both lists have equal length.
    // Resource 12 with instances 4 and 9 gives "12,12" beside "4,9", the pairing
    // ReadSelectionAnswer also expects of a multiple answer.
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        resIds += (i ? L"," : L"") + resId;
    params.SetAt(L"SELECTEDRESIDS", resIds);
    params.SetAt(L"REFSELECTEDRESIDS", resIds);
    params.SetAt(L"SELECTEDINSTIDS", GetIdsText());
    params.SetAt(L"REFSELECTEDINSTIDS", GetIdsText());
    IComClientObject* metadata = ::GetClientObject();
    CString error;
    IResObject* resource = metadata ? metadata->GetResObject(m_nRefResID, 0, &error) : nullptr;
    int selectAct = resource ? resource->GetSelectInsID() : 0;
    // A resource that is unknown or has no selection act opens nothing, and the ids stay as they
    // are.
    if (selectAct <= 0)
        return false;
    SelectionOutcome outcome =
        ReadSelectionAnswer(RunForList(m_owner, selectAct, params), m_nRefResID, m_bMultiple != 0, m_ids);
    // An empty value with changes set clears the ids; without changes they are not touched and no
    // names are queried again.
    if (outcome.changes)
        SetIdsText(outcome.value);
    // False is returned even after a change, because SetIdsText has already set the item's value
    // and the grid's variant was never filled.
    return false;
}

// ---- COXIconPickerProp

COXIconPickerProp::COXIconPickerProp(const wxString& label, int refResId, int firstId, int iconActInst,
                                     COXPropListModel* owner)
    : COXStaticRefProp(label, refResId, firstId, 0, 0, owner), m_nIconActInst(iconActInst) {
    // The base constructor has stored the first id by now, and the image is chosen from it.
    LoadLegendImage();
}

void COXIconPickerProp::SetIdsText(const CString& ids) {
    // The base call must come first, since the image is loaded from the new ids. The grid is null
    // while the item is not in one, and then there is nothing to redraw.
    COXStaticRefProp::SetIdsText(ids);
    LoadLegendImage();
    if (wxPropertyGrid* grid = GetGrid())
        grid->RefreshProperty(this);
}

void COXIconPickerProp::LoadLegendImage() {
    int legendId = COXStringHelper::ParseINT(GetIdsText());
    // The old image is dropped before any return, so an item without a legend, or with a failed
    // act, does not keep showing the former icon.
    m_image = wxNullBitmap;
    if (legendId < 1)
        return;
    // Without an act the legend is drawn with type 0. With one, the type comes from its answer,
    // and an answer without a type leaves no image.
    if (m_nIconActInst <= 0 || !m_owner) {
        m_image = CommonControl::LegendBitmap(legendId, 0, 16, 16);
        return;
    }
    COXObject params;
    params.SetAt(L"PAM_LEGENDID", COXStringHelper::toString(legendId));
    CString answer = RunForList(m_owner, m_nIconActInst, params);
    CString type;
    if (ReadAnswerParam(answer, L"PAM_LEGENDTYPE", type))
        m_image = CommonControl::LegendBitmap(legendId, COXStringHelper::ParseINT(type), 16, 16);
}

// A size of 0 by 0 reserves no room for an image in the cell.
wxSize COXIconPickerProp::OnMeasureImage(int) const {
    return m_image.IsOk() ? wxSize(16, 16) : wxSize(0, 0);
}

// The image sits at the left edge, centred vertically: in a cell 20 high an image of 16 starts 2
// below the top. Its mask is respected when drawing.
void COXIconPickerProp::OnCustomPaint(wxDC& dc, const wxRect& rect, wxPGPaintData&) {
    // Without an image the value cell stays empty.
    if (m_image.IsOk())
        dc.DrawBitmap(m_image, rect.x, rect.y + (rect.height - m_image.GetHeight()) / 2, true);
}

}  // namespace AutoCardDialog
