// The wx helpers of the card controls.
#include "OvAppGuiMod/cards/OXCardWx.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/LegendImages.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysLegend.h"

namespace CommonControl {

// Small helpers that turn the card controls' window pointers, font descriptions and legend ids
// into wx objects. Each has a fallback for missing input: a null window, the normal font or an
// invalid bitmap, so callers test the result.
wxWindow* WxWindowOf(CWnd* window) {
    return window ? window->GetWxWindow() : nullptr;
}

wxFont MakeWxFont(const LOGFONT& font) {
    int height = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
    // The sign picks the unit: -12 gives a font 12 pixels high, 12 gives 12 points, and 0 falls
    // back to 9 points.
    wxFontInfo info = font.lfHeight < 0 ? wxFontInfo(wxSize(0, height)) : wxFontInfo(height > 0 ? height : 9);
    if (font.lfFaceName[0])
        info.FaceName(wxString(font.lfFaceName));
    info.Bold(font.lfWeight >= FW_BOLD)
        .Italic(font.lfItalic != 0)
        .Underlined(font.lfUnderline != 0)
        .Strikethrough(font.lfStrikeOut != 0);
    wxFont made(info);
    return made.IsOk() ? made : *wxNORMAL_FONT;
}

wxBitmap LegendBitmap(int legendId, int kind, int width, int height) {
    if (legendId <= 0)
        return wxNullBitmap;
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = metadata ? metadata->GetSysLegend(legendId) : nullptr;
    if (!legend)
        return wxNullBitmap;
    int type = legend->GetLegendType();
    if (kind != 0 && type != kind)
        return wxNullBitmap;
    if (type == 1) {
        // Only icons follow the requested size, with 16 standing in for a width or height that is
        // not positive. The bitmap branch below ignores both.
        wxIcon icon = COXLegendImages::GetIcon(legendId, width > 0 ? width : 16, height > 0 ? height : 16);
        if (!icon.IsOk())
            return wxNullBitmap;
        wxBitmap bitmap;
        bitmap.CopyFromIcon(icon);
        return bitmap;
    }
    return COXLegendImages::GetBitmap(legendId);
}

}  // namespace CommonControl
