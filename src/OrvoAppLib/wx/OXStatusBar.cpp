/*
 * Keeps a list of panes parallel to the wxStatusBar fields and paints them itself. Init turns the
 * handler's decisions into panes, and SetPanes sets the matching field count and widths, so a
 * position is an index into both. The setters change one pane and, where the change is visible,
 * ask for a repaint; OnPaint then draws from the list. Progress is the exception: a child gauge
 * covers its field, and OnPaint leaves that pane out until EndProgress. Menu help is laid over a
 * pane's text when drawn and never stored in the pane.
 */
#include "OrvoAppLib/wx/OXStatusBar.h"

#include <wx/dcbuffer.h>
#include <wx/gauge.h>

#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/WxText.h"

COXStatusBar::COXStatusBar(wxWindow* parent) : wxStatusBar(parent, wxID_ANY, wxSTB_SIZEGRIP) {
    // wxAutoBufferedPaintDC requires this style; OnPaint clears the whole bar itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &COXStatusBar::OnPaint, this);
    Bind(wxEVT_SIZE, &COXStatusBar::OnSize, this);
    Bind(wxEVT_MOTION, &COXStatusBar::OnMotion, this);
}

COXStatusBar::~COXStatusBar() = default;

namespace {

// A COLORREF holds red in its lowest byte: 0x00FF8000 gives red 0, green 128, blue 255. The value
// -1 becomes the null colour, which OnPaint reads as "use the default".
wxColour FromColorRef(COLORREF colour) {
    if (colour == static_cast<COLORREF>(-1))
        return wxNullColour;
    return wxColour(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

}  // namespace

COXStatusBar::Pane COXStatusBar::FromStatusPane(const COXStatusPane& decided) {
    Pane pane;
    pane.indicatorId = static_cast<int>(decided.nIndicatorID);
    pane.text = decided.strText;
    pane.tip = decided.strTip;
    pane.stretch = decided.bStretch != 0;
    // A width of zero or less counts as not set and becomes 80.
    pane.width = decided.nWidth > 0 ? decided.nWidth : 80;
    pane.noBorders = decided.bNoBorders != 0;
    pane.bold = decided.bBold != 0;
    pane.align = decided.nTextAlign;
    pane.textColour = FromColorRef(decided.clrText);
    pane.background = FromColorRef(decided.clrBkgnd);
    if (decided.nLegendID > 0) {
        wxIcon icon = COXLegendImages::GetIcon(decided.nLegendID, 16, 16);
        if (icon.IsOk())
            pane.legend = wxBitmap(icon);
    }
    return pane;
}

// On false the current panes stay untouched.
bool COXStatusBar::Init(COXMainFrameHandler& handler) {
    CArray<COXStatusPane> decided;
    if (!handler.CreateStatusBar(decided))
        return false;
    std::vector<Pane> panes;
    for (int i = 0; i < decided.GetSize(); ++i)
        panes.push_back(FromStatusPane(decided[i]));
    SetPanes(std::move(panes));
    return true;
}

// The gauges are child windows that the panes hold by plain pointer. They must be destroyed before
// the list is replaced, or they would stay on the bar with nothing pointing to them.
void COXStatusBar::SetPanes(std::vector<Pane> panes) {
    for (Pane& pane : m_panes) {
        if (pane.gauge)
            pane.gauge->Destroy();
    }
    m_panes = std::move(panes);
    // wxStatusBar needs at least one field, so an empty list still leaves one blank field.
    if (m_panes.empty()) {
        SetFieldsCount(1);
        Refresh();
        return;
    }
    std::vector<int> widths;
    // A negative width is a wxStatusBar proportion: stretching panes share the remaining space
    // equally. At 100% scaling a stretching pane and panes of 80 and 5 give -1, 80 and 10.
    for (const Pane& pane : m_panes)
        widths.push_back(pane.stretch ? -1 : FromDIP(std::max(pane.width, 10)));
    SetFieldsCount(static_cast<int>(widths.size()), widths.data());
    Refresh();
}

int COXStatusBar::GetPanePosition(int indicatorId) const {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        if (m_panes[i].indicatorId == indicatorId)
            return static_cast<int>(i);
    }
    return -1;
}

const COXStatusBar::Pane* COXStatusBar::GetPane(int position) const {
    return position >= 0 && position < GetPaneCount() ? &m_panes[position] : nullptr;
}

// Null for a position out of range makes the setters ignore the -1 that GetPanePosition returns
// for an unknown id.
COXStatusBar::Pane* COXStatusBar::PaneAt(int position) {
    return position >= 0 && position < GetPaneCount() ? &m_panes[position] : nullptr;
}

void COXStatusBar::SetPaneText(int position, const CString& text) {
    if (Pane* pane = PaneAt(position)) {
        pane->text = text;
        Refresh();
    }
}

void COXStatusBar::ShowMenuHelp(const CString& text) {
    // An item without a tip leaves the pane's own text (a run's progress) in view.
    if (text.IsEmpty()) {
        HideMenuHelp();
        return;
    }
    m_menuHelp = text;
    m_showingHelp = true;
    Refresh();
}

void COXStatusBar::HideMenuHelp() {
    if (!m_showingHelp)
        return;
    m_showingHelp = false;
    m_menuHelp.Empty();
    Refresh();
}

// Passes over a stretching pane that has a gauge, since text there would not be painted. Position
// 0 is the fallback, also for an empty list, where GetShownText returns an empty text.
int COXStatusBar::HelpPane() const {
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].stretch && !m_panes[i].gauge)
            return static_cast<int>(i);
    return 0;
}

CString COXStatusBar::GetShownText(int position) const {
    const Pane* pane = GetPane(position);
    if (!pane)
        return CString();
    // The pane's own text is left alone, so text set while help is showing appears once the help
    // is hidden.
    return m_showingHelp && position == HelpPane() ? m_menuHelp : pane->text;
}

void COXStatusBar::SetPaneColours(int position, const wxColour& text, const wxColour& background) {
    if (Pane* pane = PaneAt(position)) {
        pane->textColour = text;
        pane->background = background;
        Refresh();
    }
}

void COXStatusBar::SetPaneLegend(int position, int legendId) {
    if (Pane* pane = PaneAt(position)) {
        wxIcon icon = COXLegendImages::GetIcon(legendId, 16, 16);
        pane->legend = icon.IsOk() ? wxBitmap(icon) : wxNullBitmap;
        Refresh();
    }
}

void COXStatusBar::SetPaneTip(int position, const CString& tip) {
    if (Pane* pane = PaneAt(position))
        pane->tip = tip;
}

// A second start on the same pane reuses its gauge with the new range and goes back to 0. The
// range is at least 1, so a rangeMax of 0 still gives a valid gauge.
void COXStatusBar::StartProgress(int position, int rangeMax, const wxColour& bar) {
    Pane* pane = PaneAt(position);
    if (!pane)
        return;
    if (!pane->gauge)
        pane->gauge = new wxGauge(this, wxID_ANY, std::max(rangeMax, 1));
    pane->gauge->SetRange(std::max(rangeMax, 1));
    pane->gauge->SetValue(0);
    if (bar.IsOk())
        pane->gauge->SetForegroundColour(bar);
    // A new gauge does not know its field, so it must be placed now and not at the next resize.
    PlaceGauges();
}

void COXStatusBar::SetProgress(int position, int value) {
    Pane* pane = PaneAt(position);
    // Keeps the value within the gauge's range: 150 of 100 shows 100, and -5 shows 0.
    if (pane && pane->gauge)
        pane->gauge->SetValue(std::clamp(value, 0, pane->gauge->GetRange()));
}

void COXStatusBar::EndProgress(int position) {
    Pane* pane = PaneAt(position);
    if (pane && pane->gauge) {
        pane->gauge->Destroy();
        // The null pointer is what lets OnPaint draw the pane and HelpPane choose it again.
        pane->gauge = nullptr;
        Refresh();
    }
}

void COXStatusBar::PlaceGauges() {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        wxRect rect;
        if (m_panes[i].gauge && GetFieldRect(static_cast<int>(i), rect))
            m_panes[i].gauge->SetSize(rect.Deflate(1));
    }
}

void COXStatusBar::OnSize(wxSizeEvent& event) {
    PlaceGauges();
    Refresh();
    // Skipping lets wxStatusBar do its own size handling as well.
    event.Skip();
}

void COXStatusBar::OnMotion(wxMouseEvent& event) {
    for (size_t i = 0; i < m_panes.size(); ++i) {
        wxRect rect;
        if (GetFieldRect(static_cast<int>(i), rect) && rect.Contains(event.GetPosition())) {
            SetToolTip(ToWx(m_panes[i].tip));
            break;
        }
    }
    event.Skip();
}

void COXStatusBar::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    wxFont normal = GetFont();
    for (size_t i = 0; i < m_panes.size(); ++i) {
        const Pane& pane = m_panes[i];
        wxRect rect;
        if (!GetFieldRect(static_cast<int>(i), rect) || pane.gauge)
            continue;
        if (pane.background.IsOk()) {
            dc.SetBrush(wxBrush(pane.background));
            dc.SetPen(*wxTRANSPARENT_PEN);
            dc.DrawRectangle(rect);
        }
        // The border follows the fill, which would otherwise paint over it.
        if (!pane.noBorders) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW)));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(rect);
        }
        wxRect inner = rect.Deflate(3, 1);
        if (pane.legend.IsOk()) {
            dc.DrawBitmap(pane.legend, inner.GetLeft(),
                          inner.GetTop() + (inner.GetHeight() - pane.legend.GetHeight()) / 2, true);
            // Text starts 3 pixels after the legend: in a field at x 100 the legend is drawn at
            // 103, and with a width of 16 the text starts at 122.
            inner.SetLeft(inner.GetLeft() + pane.legend.GetWidth() + 3);
        }
        // A fresh copy for each pane keeps bold from carrying over to the next.
        wxFont font = normal;
        if (pane.bold)
            font.MakeBold();
        dc.SetFont(font);
        dc.SetTextForeground(pane.textColour.IsOk() ? pane.textColour : GetForegroundColour());
        int align = pane.align == 1   ? wxALIGN_CENTER_HORIZONTAL
                    : pane.align == 2 ? wxALIGN_RIGHT
                                      : wxALIGN_LEFT;
        // DrawLabel takes no mnemonics: "&" is drawn as it stands.
        dc.DrawLabel(ToWx(GetShownText(static_cast<int>(i))), inner, align | wxALIGN_CENTER_VERTICAL);
    }
}
