// COXLookStyle: the thirteen look styles as colours of the wx docking art, tab art, menu and tool
// bar backgrounds. The tool kit's visual managers have no wx counterpart; each style gives a
// colour set near its look. Styles 10-12 are the colour themes with their base colours
// (RGB(163, 184, 219), RGB(98, 174, 100), RGB(197, 152, 228)); their bar and menu images are
// re-tinted from RGB(81, 131, 176) to the tone colour (style 10 keeps the images' colours). An
// unknown style is drawn as style 0.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/colour.h>
#include <wx/image.h>

class wxAuiManager;
class wxWindow;

class COXLookStyle {
public:
    struct Colours {
        wxColour background;  // docking area, bars, status bar
        wxColour caption;     // active pane caption and active tab
        wxColour captionText;
        wxColour border;
    };

    // The colours of the style (unknown styles: style 0's).
    static Colours GetColours(int style);
    // The tone that images are re-tinted to; invalid when the style keeps the images' colours.
    static wxColour GetImageTone(int style);
    // The image moved from the base colour RGB(81, 131, 176) to the tone, pixel by pixel.
    static wxImage Retint(const wxImage& image, const wxColour& tone);
    // Applies the style to the frame's docking manager and its windows; the style in use after.
    static int Apply(int style, wxAuiManager* manager, wxWindow* frame);
    // The style applied last (0 before any).
    static int GetCurrentStyle();
};
