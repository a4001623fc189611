// COXStatusBar: the main frame's status bar: panes drawn by the bar itself (text and background
// colours, bold, alignment, a legend icon, a tip) and a gauge in a pane while it shows progress.
// The panes come from the handler's InitStatusBar; pane updates come on the GUI thread only.
//
// Thread safety: GUI thread only.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/statusbr.h>

#include "OrvoPlatform/core/String.h"

class COXMainFrameHandler;
class wxGauge;

class COXStatusBar : public wxStatusBar {
public:
    struct Pane {
        int indicatorId = 0;
        CString text;
        CString tip;
        int width = 80;
        bool stretch = false;
        bool noBorders = false;
        bool bold = false;
        int align = 0;  // 0 left, 1 centre, 2 right
        wxColour textColour;
        wxColour background;
        wxBitmap legend;
        wxGauge* gauge = nullptr;
    };

    explicit COXStatusBar(wxWindow* parent);
    ~COXStatusBar() override;

    // Asks the handler for the status bar of the configuration and its panes; false when it has
    // none (the bar is then hidden).
    bool Init(COXMainFrameHandler& handler);
    // The pane as the handler decided it.
    static Pane FromStatusPane(const struct COXStatusPane& decided);
    // Replaces the panes.
    void SetPanes(std::vector<Pane> panes);

    int GetPaneCount() const { return static_cast<int>(m_panes.size()); }
    // The position of the pane with the indicator id; -1 when there is none.
    int GetPanePosition(int indicatorId) const;
    const Pane* GetPane(int position) const;
    void SetPaneText(int position, const CString& text);
    void SetPaneColours(int position, const wxColour& text, const wxColour& background);
    void SetPaneLegend(int position, int legendId);
    void SetPaneTip(int position, const CString& tip);
    // While a menu item is highlighted its tip takes the place of the first stretching pane's text
    // (the first pane's when none stretches); an empty tip and hiding it show the pane's own text.
    void ShowMenuHelp(const CString& text);
    void HideMenuHelp();
    // The text the pane shows now.
    CString GetShownText(int position) const;
    void StartProgress(int position, int rangeMax, const wxColour& bar);
    void SetProgress(int position, int value);
    void EndProgress(int position);

private:
    Pane* PaneAt(int position);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMotion(wxMouseEvent& event);
    void PlaceGauges();

    int HelpPane() const;

    std::vector<Pane> m_panes;
    CString m_menuHelp;
    bool m_showingHelp = false;
};
