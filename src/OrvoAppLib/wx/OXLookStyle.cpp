/*
 * Turns a style number into a set of four colours and paints the docking art and the frame with
 * it. Apply is the one place that records a style, and GetCurrentStyle hands that record to
 * windows built later so that they match. GetImageTone and Retint form a separate pair for images:
 * the tone returned by the first is meant as input to the second, and neither touches the recorded
 * style.
 */
#include "OrvoAppLib/wx/OXLookStyle.h"

#include <algorithm>

#include <wx/aui/aui.h>
#include <wx/window.h>

namespace {

// Holds the style after the fallback, so it stays within 0 to 12 whatever number Apply was given.
int g_currentStyle = 0;

// Base colours of the styles: 0 XP, 1 classic 2000, 2 Office 2003, 3 VS 2005, 4 VS 2008, 5 Windows
// XP, 6-9 Office 2007 blue, black, silver, aqua, 10-12 the colour themes.
const COXLookStyle::Colours kStyles[13] = {
    {wxColour(246, 246, 246), wxColour(193, 210, 238), wxColour(0, 0, 0), wxColour(106, 140, 203)},
    {wxColour(212, 208, 200), wxColour(10, 36, 106), wxColour(255, 255, 255), wxColour(128, 128, 128)},
    {wxColour(196, 218, 250), wxColour(255, 213, 140), wxColour(0, 0, 0), wxColour(0, 45, 150)},
    {wxColour(229, 229, 215), wxColour(59, 129, 230), wxColour(255, 255, 255), wxColour(127, 157, 185)},
    {wxColour(233, 236, 238), wxColour(78, 122, 181), wxColour(255, 255, 255), wxColour(133, 145, 162)},
    {wxColour(236, 233, 216), wxColour(49, 106, 197), wxColour(255, 255, 255), wxColour(172, 168, 153)},
    {wxColour(191, 219, 255), wxColour(255, 223, 124), wxColour(21, 66, 139), wxColour(101, 147, 207)},
    {wxColour(83, 83, 83), wxColour(255, 223, 124), wxColour(255, 255, 255), wxColour(50, 50, 50)},
    {wxColour(208, 212, 221), wxColour(255, 223, 124), wxColour(76, 83, 92), wxColour(164, 171, 180)},
    {wxColour(200, 230, 230), wxColour(255, 223, 124), wxColour(30, 80, 90), wxColour(120, 170, 175)},
    {wxColour(163, 184, 219), wxColour(120, 150, 200), wxColour(255, 255, 255), wxColour(81, 131, 176)},
    {wxColour(98, 174, 100), wxColour(70, 140, 72), wxColour(255, 255, 255), wxColour(50, 110, 52)},
    {wxColour(197, 152, 228), wxColour(160, 110, 200), wxColour(255, 255, 255), wxColour(120, 80, 160)},
};

}  // namespace

COXLookStyle::Colours COXLookStyle::GetColours(int style) {
    return style >= 0 && style < 13 ? kStyles[style] : kStyles[0];
}

// The default also takes numbers outside the table. The invalid colour it returns makes Retint
// hand the image back as it came.
wxColour COXLookStyle::GetImageTone(int style) {
    switch (style) {
        case 11:
            return wxColour(98, 174, 100);
        case 12:
            return wxColour(197, 152, 228);
        default:
            return wxColour();  // style 10 tints to the base colour itself: nothing changes
    }
}

wxImage COXLookStyle::Retint(const wxImage& image, const wxColour& tone) {
    if (!image.IsOk() || !tone.IsOk())
        return image;
    // wxImage objects share their pixels when assigned, so without Copy the caller's image would
    // change too.
    wxImage copy = image.Copy();
    // Tone (98, 174, 100) gives shifts of +17, +43 and -76. A pixel of the base colour lands
    // exactly on the tone, while (250, 250, 50) would become (267, 293, -26) and is clamped to
    // (255, 255, 0).
    const int shift[3] = {tone.Red() - 81, tone.Green() - 131, tone.Blue() - 176};
    unsigned char* data = copy.GetData();
    size_t count = static_cast<size_t>(copy.GetWidth()) * static_cast<size_t>(copy.GetHeight());
    for (size_t i = 0; i < count; ++i) {
        for (int c = 0; c < 3; ++c)
            data[i * 3 + c] = static_cast<unsigned char>(std::clamp(data[i * 3 + c] + shift[c], 0, 255));
    }
    return copy;
}

int COXLookStyle::Apply(int style, wxAuiManager* manager, wxWindow* frame) {
    int used = style >= 0 && style < 13 ? style : 0;
    Colours colours = GetColours(used);
    if (manager) {
        wxAuiDockArt* art = manager->GetArtProvider();
        art->SetColour(wxAUI_DOCKART_BACKGROUND_COLOUR, colours.background);
        art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_COLOUR, colours.caption);
        art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_GRADIENT_COLOUR, colours.background);
        art->SetColour(wxAUI_DOCKART_ACTIVE_CAPTION_TEXT_COLOUR, colours.captionText);
        art->SetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR, colours.background);
        art->SetColour(wxAUI_DOCKART_BORDER_COLOUR, colours.border);
        art->SetColour(wxAUI_DOCKART_SASH_COLOUR, colours.background);
        manager->Update();
    }
    if (frame) {
        frame->SetBackgroundColour(colours.background);
        frame->Refresh();
    }
    g_currentStyle = used;
    return used;
}

int COXLookStyle::GetCurrentStyle() {
    return g_currentStyle;
}
