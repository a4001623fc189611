// The wx side shared by the card controls: fonts from font descriptions, colours from 0x00BBGGRR
// values, and the mapping of a wx control's events to the controls' notification codes.
#pragma once

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/window.h>

#include "OrvoPlatform/core/Rect.h"

class CWnd;
class COXObject;

namespace CommonControl {

// The wx window of a CWnd; null for null or a CWnd without one.
wxWindow* WxWindowOf(CWnd* window);
inline wxPoint RectPos(const CRect& rect) {
    return wxPoint(rect.left, rect.top);
}
inline wxSize RectSize(const CRect& rect) {
    return wxSize(rect.Width() > 0 ? rect.Width() : -1, rect.Height() > 0 ? rect.Height() : -1);
}
// The legend's image for a card control: kind 1 an icon at the size, kind 2 its bitmap; invalid
// for a missing legend or one of the other kind (kind 0: either).
wxBitmap LegendBitmap(int legendId, int kind, int width, int height);

// The wx font of a font description (face, height in pixels or points as negative/positive
// lfHeight, weight, italic, underline, strike-out).
wxFont MakeWxFont(const LOGFONT& font);

// 0x00BBGGRR as a wx colour.
inline wxColour MakeWxColour(COLORREF colour) {
    return wxColour(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}
inline COLORREF FromWxColour(const wxColour& colour) {
    return RGB(colour.Red(), colour.Green(), colour.Blue());
}

// The notification codes the kinds map wx events to.
enum NotifyCode : int {
    kNotifyClicked = 0,
    kNotifySelChange = 1,
    kNotifyDblClick = 2,
    kNotifyKillFocusCombo = 4,
    kNotifySetFocus = 0x100,
    kNotifyKillFocus = 0x200,
    kNotifyChange = 0x300,
    kNotifyEnterKey = 0x310,
    kNotifyUpdate = 0x400,
};

}  // namespace CommonControl
