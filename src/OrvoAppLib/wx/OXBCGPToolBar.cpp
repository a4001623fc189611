/*
 * Builds a wxAuiToolBar from the elements of a COXToolBarModel and carries user actions back to
 * it. Build creates the tools and controls and files them by command id, the unretinted pictures
 * in m_images and the boxes in m_controls. A combo event first writes its new value to the model
 * if it has one, then asks the model for a notice, which is either run through the model or posted
 * to the owner window. ApplyLook later recolours the bar from the stored pictures and selects the
 * matching entry in the look-style box.
 */
#include "OrvoAppLib/wx/OXBCGPToolBar.h"

#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/OXToolBarModel.h"
#include "OrvoAppLib/wx/OXLookStyle.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/WxText.h"

namespace CommonTools {

namespace {

// A COLORREF holds red in its lowest byte: 0x000080FF becomes red 255, green 128, blue 0.
wxColour FromColorRef(COLORREF colour) {
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

// The text drawn as a picture in the bar's font: a bar without labels draws only pictures, so a
// button with a text and no legend shows its text this way (greyed by the bar when disabled).
wxBitmap TextPicture(wxWindow* bar, const wxString& text) {
    // The one-pixel bitmap only gives the memory DC something to select, so that the text can be
    // measured before the real canvas exists.
    wxBitmap probe(1, 1);
    wxMemoryDC measure(probe);
    measure.SetFont(bar->GetFont());
    const wxSize size = measure.GetTextExtent(text);
    measure.SelectObject(wxNullBitmap);
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    // Two pixels of margin on each side: text measuring 30 by 14 gets a canvas of 34 by 14.
    wxBitmap canvas(size.x + 4, size.y, 24);
    {
        // The inner block ends the DC's life, which releases the canvas before it is converted to
        // an image.
        wxMemoryDC draw(canvas);
        draw.SetBackground(*wxWHITE_BRUSH);
        draw.Clear();
        draw.SetFont(bar->GetFont());
        draw.SetTextForeground(*wxBLACK);
        draw.DrawText(text, 2, 0);
    }
    // The grey levels become the alpha of the text colour.
    wxImage image = canvas.ConvertToImage();
    image.SetAlpha();
    const wxColour ink = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT);
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            // Black text on white inverts to opacity: red 0 gives alpha 255, 255 gives 0, and a
            // smoothed edge of 200 gives 55. The red value must be read before SetRGB overwrites
            // it on the next line.
            image.SetAlpha(x, y, static_cast<unsigned char>(255 - image.GetRed(x, y)));
            image.SetRGB(x, y, ink.Red(), ink.Green(), ink.Blue());
        }
    return wxBitmap(image);
}

}  // namespace

COXBCGPToolBar::COXBCGPToolBar(wxWindow* owner, COXToolBarModel& model, HWND ownerHandle)
    : wxAuiToolBar(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                   wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_GRIPPER |
                       (model.GetShowTextLabels() ? wxAUI_TB_TEXT : 0)),
      m_model(model),
      m_owner(ownerHandle) {
    SetName(ToWx(COXToolBarModel::BarName(model.GetToolBarID())));
    Build();
    Bind(wxEVT_TOOL, &COXBCGPToolBar::OnTool, this);
}

COXBCGPToolBar::~COXBCGPToolBar() = default;

int COXBCGPToolBar::GetToolBarID() const {
    return m_model.GetToolBarID();
}

wxString COXBCGPToolBar::GetTitle() const {
    return ToWx(m_model.GetTitle());
}

// Walks the model's elements in order, so the bar keeps their sequence. Realize at the end is what
// lays out the added tools; items added later would need another call.
void COXBCGPToolBar::Build() {
    int size = m_model.GetImageSize();
    SetToolBitmapSize(wxSize(size, size));
    CArray<COXToolBarElement>& elements = m_model.GetElements();
    for (int i = 0; i < elements.GetSize(); ++i) {
        COXToolBarElement& element = elements[i];
        int id = static_cast<int>(element.nCmdID);
        switch (element.nKind) {
            case COXToolBarElement::kSeparator:
                AddSeparator();
                break;
            case COXToolBarElement::kButton: {
                wxBitmap image;
                if (element.nLegendID > 0) {
                    wxIcon icon = COXLegendImages::GetIcon(element.nLegendID, size, size);
                    if (icon.IsOk())
                        image = wxBitmap(icon);
                }
                // Stored before any text picture is made, so a button without a legend keeps an
                // invalid bitmap here and ApplyLook skips it.
                m_images[element.nCmdID] = image;
                // A button with a valid picture stays without a label unless the element or the
                // bar asks for text; a button with no picture takes its text in either case.
                wxString label = element.bShowText || m_model.GetShowTextLabels() || !image.IsOk()
                                     ? ToWx(element.strText)
                                     : wxString();
                // Needed only on a bar without labels; with wxAUI_TB_TEXT set, the bar draws the
                // label itself.
                if (!image.IsOk() && !label.empty() && !m_model.GetShowTextLabels())
                    image = TextPicture(this, label);
                AddTool(id, label, image.IsOk() ? wxBitmapBundle(image) : wxBitmapBundle(),
                        ToWx(element.strToolTip));
                break;
            }
            case COXToolBarElement::kLabel:
                AddLabel(wxID_ANY, ToWx(element.strText));
                break;
            case COXToolBarElement::kCombo: {
                wxArrayString texts;
                for (int k = 0; k < element.items.GetSize(); ++k)
                    texts.Add(ToWx(element.items[k].strText));
                long style = element.bEditable ? wxCB_DROPDOWN : wxCB_READONLY;
                auto* combo = new wxComboBox(this, id, wxEmptyString, wxDefaultPosition,
                                             wxSize(FromDIP(element.nWidth > 0 ? element.nWidth : 60), -1),
                                             texts, style);
                // An index outside the list leaves the box without a selection: with three items,
                // 0 to 2 are accepted and -1 or 3 are not.
                if (element.nSelected >= 0 && element.nSelected < static_cast<int>(texts.size()))
                    combo->SetSelection(element.nSelected);
                // The handlers run long after this loop, so they capture a copy of the id and not
                // the element reference.
                UINT cmd = element.nCmdID;
                combo->Bind(wxEVT_COMBOBOX, [this, cmd, combo](wxCommandEvent&) {
                    // The model takes the new selection before the notification, so whatever the
                    // notice starts reads the current value.
                    m_model.SetSelection(cmd, combo->GetSelection());
                    NotifyCombo(cmd, COXToolBarModel::kSelChange);
                });
                combo->Bind(wxEVT_SET_FOCUS, [this, cmd](wxFocusEvent& event) {
                    // Skip lets the native control process the focus change as well; without it
                    // the box may not handle focus properly.
                    event.Skip();
                    NotifyCombo(cmd, COXToolBarModel::kSetFocus);
                });
                combo->Bind(wxEVT_KILL_FOCUS, [this, cmd](wxFocusEvent& event) {
                    event.Skip();
                    NotifyCombo(cmd, COXToolBarModel::kKillFocus);
                });
                if (element.bEditable) {
                    // One text change stores the text once and then raises two notifications,
                    // kEditChange before kEditUpdate.
                    combo->Bind(wxEVT_TEXT, [this, cmd, combo](wxCommandEvent&) {
                        m_model.SetText(cmd, FromWx(combo->GetValue()));
                        NotifyCombo(cmd, COXToolBarModel::kEditChange);
                        NotifyCombo(cmd, COXToolBarModel::kEditUpdate);
                    });
                }
                m_controls[element.nCmdID] = combo;
                AddControl(combo, ToWx(element.strText));
                break;
            }
            case COXToolBarElement::kEdit: {
                auto* edit = new wxTextCtrl(this, id, ToWx(element.strValue), wxDefaultPosition,
                                            wxSize(FromDIP(element.nWidth > 0 ? element.nWidth : 60), -1));
                if (element.bUseTextColor)
                    edit->SetForegroundColour(FromColorRef(element.clrText));
                if (element.bUseBkgndColor)
                    edit->SetBackgroundColour(FromColorRef(element.clrBkgnd));
                UINT cmd = element.nCmdID;
                // Edit boxes only store their text in the model; unlike combo boxes they raise no
                // notification.
                edit->Bind(wxEVT_TEXT, [this, cmd, edit](wxCommandEvent&) {
                    m_model.SetText(cmd, FromWx(edit->GetValue()));
                });
                m_controls[element.nCmdID] = edit;
                AddControl(edit, ToWx(element.strText));
                break;
            }
            default:
                break;  // the customise button: no wx counterpart
        }
    }
    Realize();
}

wxWindow* COXBCGPToolBar::FindElementControl(UINT cmdId) {
    auto it = m_controls.find(cmdId);
    return it == m_controls.end() ? nullptr : it->second;
}

// When the model accepts the code, a notice with act instances goes to RunNotice, and WM_COMMAND
// (0x0111) is posted only if there are none. ClickButton tests the two the other way round: for a
// notice with both, a combo runs it and a button posts it.
void COXBCGPToolBar::NotifyCombo(UINT cmdId, int code) {
    COXToolBarNotice notice;
    if (!m_model.NotifyControlCommand(cmdId, code, notice))
        return;
    if (notice.actInstIds.GetSize() > 0)
        m_model.RunNotice(notice);
    else if (notice.bPostCommand)
        PostMessage(m_owner, 0x0111, notice.wParam, 0);
}

void COXBCGPToolBar::ClickButton(UINT cmdId) {
    COXToolBarNotice notice;
    if (!m_model.NotifyControlCommand(cmdId, 0, notice))
        return;
    if (notice.bPostCommand)
        PostMessage(m_owner, 0x0111, notice.wParam, 0);
    else if (notice.actInstIds.GetSize() > 0)
        m_model.RunNotice(notice);
}

void COXBCGPToolBar::OnTool(wxCommandEvent& event) {
    // An id the model doesn't know is skipped, so that other handlers can still receive the event.
    if (!m_model.FindElement(static_cast<UINT>(event.GetId()))) {
        event.Skip();
        return;
    }
    ClickButton(static_cast<UINT>(event.GetId()));
}

void COXBCGPToolBar::ApplyLook(int style) {
    // The look-style box shows the style in use (without raising its own change).
    CArray<COXToolBarElement>& elements = m_model.GetElements();
    for (int i = 0; i < elements.GetSize(); ++i) {
        COXToolBarElement& element = elements[i];
        if (element.nKind != COXToolBarElement::kCombo || element.strName.CompareNoCase(L"APPSKINSTYLE") != 0)
            continue;
        // The entry is matched by its data, not its position: with data 0, 2 and 5, style 2
        // selects index 1. The loop doesn't stop at a match, so the last of several equal entries
        // wins.
        for (int k = 0; k < element.items.GetSize(); ++k) {
            if (element.items[k].nData != style)
                continue;
            element.nSelected = k;
            if (auto* combo = dynamic_cast<wxComboBox*>(FindElementControl(element.nCmdID)))
                combo->SetSelection(k);
        }
    }
    wxColour tone = COXLookStyle::GetImageTone(style);
    SetBackgroundColour(COXLookStyle::GetColours(style).background);
    for (auto& [cmd, image] : m_images) {
        if (!image.IsOk())
            continue;
        // Each retint starts from the picture kept by Build, so repeated style changes don't pile
        // up tints. Without a valid tone, the kept picture itself is shown.
        wxImage source = image.ConvertToImage();
        wxBitmap shown = tone.IsOk() ? wxBitmap(COXLookStyle::Retint(source, tone)) : image;
        SetToolBitmap(static_cast<int>(cmd), wxBitmapBundle(shown));
    }
    Refresh();
}

}  // namespace CommonTools
