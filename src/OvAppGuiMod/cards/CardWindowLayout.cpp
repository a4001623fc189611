/*
 * Turns a card's property texts into window geometry and style flags, converts a window placement
 * to and from text, and maps anchor codes to percentages. The functions keep no state and touch no
 * window: the caller passes in the property object or text and applies the result itself.
 * ParseDialogPosition reads what FormatDialogPosition writes, so the order of the six numbers must
 * stay the same in both.
 */
#include "OvAppGuiMod/cards/CardWindowLayout.h"

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace AutoCardDialog {

namespace {

bool Flag(COXObject& properties, const wchar_t* key) {
    return COXStringHelper::ParseINT(properties.GetValue(key)) != 0;
}

// The caption bar a framed card adds to its height.
constexpr int kCaptionHeight = 23;

}  // namespace

// Later steps override earlier ones: the image size replaces the property size, then the caption
// bar is added. With a 400 by 300 image and "Border" 1 the frame is 400 by 323 and centred.
CardFrame ComputeCardFrame(COXObject& properties, bool embedded, bool testMode, int startX, int startY,
                           int imageWidth, int imageHeight) {
    CardFrame frame;
    frame.x = startX;
    frame.y = startY;
    frame.width = COXStringHelper::ParseINT(properties.GetValue(L"Width"));
    frame.height = COXStringHelper::ParseINT(properties.GetValue(L"Height"));
    if (embedded)
        return frame;
    if (imageWidth > 0 && imageHeight > 0) {
        frame.width = imageWidth;
        frame.height = imageHeight;
    }
    frame.borderKind = COXStringHelper::ParseINT(properties.GetValue(L"Border"));
    if (frame.borderKind != 0) {
        frame.height += kCaptionHeight;
        frame.center = true;
        frame.caption = true;
    } else {
        int x = COXStringHelper::ParseINT(properties.GetValue(L"Xpos"));
        int y = COXStringHelper::ParseINT(properties.GetValue(L"Ypos"));
        // Both coordinates must be at least 1; otherwise the start position stays, even when one
        // of them is usable.
        if (x >= 1 && y >= 1) {
            frame.x = x;
            frame.y = y;
        }
    }
    if (Flag(properties, L"Center") || testMode)
        frame.center = true;
    frame.systemMenu = Flag(properties, L"SystemMenu") || testMode;
    frame.resizable = frame.borderKind == 2;
    frame.sizeGrip = frame.resizable && Flag(properties, L"ShowSizeGrip");
    frame.maximizeBox = Flag(properties, L"MaximizeBox");
    frame.minimizeBox = Flag(properties, L"MinimizeBox");
    frame.topMost = Flag(properties, L"TopMost");
    frame.toolWindow = Flag(properties, L"ToolWindow");
    frame.transparent = Flag(properties, L"Transparent");
    return frame;
}

// Checks each part before converting it, since the placement may only change when all six are
// numbers. Spaces around a part are allowed, a plus sign is not, and parts after the sixth are
// ignored.
bool ParseDialogPosition(const CString& text, CardPlacement& placement) {
    CStringArray parts;
    COXStringHelper::Split(text, L",", parts);
    if (parts.GetSize() < 6)
        return false;
    int numbers[6];
    for (int i = 0; i < 6; ++i) {
        CString part = parts[i];
        part.Trim();
        if (part.IsEmpty())
            return false;
        int start = part[0] == L'-' ? 1 : 0;
        // A lone minus sign has no digits and is refused.
        if (start == part.GetLength())
            return false;
        for (int c = start; c < part.GetLength(); ++c)
            if (part[c] < L'0' || part[c] > L'9')
                return false;
        numbers[i] = COXStringHelper::ParseINT(part);
    }
    placement = {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]};
    return true;
}

CString FormatDialogPosition(const CardPlacement& placement) {
    CString text;
    text.Format(L"%d,%d,%d,%d,%d,%d", placement.left, placement.top, placement.right, placement.bottom,
                placement.showCmd, placement.flags);
    return text;
}

void GetAnchorPoint(int code, int& xPercent, int& yPercent) {
    if (code < 1 || code > 9) {
        xPercent = yPercent = -1;
        return;
    }
    // Codes run row by row from the top left: 6 gives (5 % 3) * 50 = 100 across and (5 / 3) * 50 =
    // 50 down, the middle of the right edge.
    xPercent = ((code - 1) % 3) * 50;
    yPercent = ((code - 1) / 3) * 50;
}

}  // namespace AutoCardDialog
