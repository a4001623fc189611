// Rectangles, points, sizes, fonts and colours as the Windows structures lay them out.
#pragma once

#include <utility>

#include "OrvoPlatform/core/WinTypes.h"

struct CPoint {
    LONG x = 0;
    LONG y = 0;
    CPoint() = default;
    CPoint(LONG x_, LONG y_) : x(x_), y(y_) {}
    bool operator==(const CPoint&) const = default;
};

struct CSize {
    LONG cx = 0;
    LONG cy = 0;
    CSize() = default;
    CSize(LONG cx_, LONG cy_) : cx(cx_), cy(cy_) {}
    bool operator==(const CSize&) const = default;
};

// The right and bottom edges lie just outside the rectangle: with left 10 and right 20 the width
// is 10, and x = 19 is inside but 20 is not. Nothing keeps the edges in order, so Width and Height
// can be negative until NormalizeRect is called.
struct CRect {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    CRect(CPoint topLeft, CSize size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
    CSize Size() const { return CSize(Width(), Height()); }
    CPoint TopLeft() const { return CPoint(left, top); }
    CPoint BottomRight() const { return CPoint(right, bottom); }
    // Integer division drops the half toward zero: edges 0 and 5 give 2, edges -5 and 0 give -2.
    CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
    // Empty when it has no area.
    bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    // Narrower than IsRectEmpty: a rectangle with all edges at 5 is empty but not null.
    bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
    bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void SetRect(LONG l, LONG t, LONG r, LONG b) { left = l, top = t, right = r, bottom = b; }
    void SetRectEmpty() { SetRect(0, 0, 0, 0); }
    void OffsetRect(LONG dx, LONG dy) { left += dx, right += dx, top += dy, bottom += dy; }
    // Both opposite edges move, so the width grows by twice dx: 10..20 inflated by 2 is 8..22, 14
    // wide.
    void InflateRect(LONG dx, LONG dy) { left -= dx, right += dx, top -= dy, bottom += dy; }
    // Deflating by more than half the size makes the edges cross, and IsRectEmpty is then true.
    void DeflateRect(LONG dx, LONG dy) { InflateRect(-dx, -dy); }
    void NormalizeRect();
    bool operator==(const CRect&) const = default;
};

using RECT = CRect;
using POINT = CPoint;
using SIZE = CSize;

// Each axis is put in order by itself, so (20, 0, 10, 5) becomes (10, 0, 20, 5).
inline void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

inline constexpr int LF_FACESIZE = 32;
inline constexpr LONG FW_NORMAL = 400;
inline constexpr LONG FW_BOLD = 700;
inline constexpr BYTE DEFAULT_CHARSET = 1;
inline constexpr BYTE GB2312_CHARSET = 134;

// Everything starts at zero, so the weight and character set are not FW_NORMAL or DEFAULT_CHARSET
// until the caller sets them.
struct LOGFONT {
    LONG lfHeight = 0;
    LONG lfWidth = 0;
    LONG lfEscapement = 0;
    LONG lfOrientation = 0;
    LONG lfWeight = 0;
    BYTE lfItalic = 0;
    BYTE lfUnderline = 0;
    BYTE lfStrikeOut = 0;
    BYTE lfCharSet = 0;
    BYTE lfOutPrecision = 0;
    BYTE lfClipPrecision = 0;
    BYTE lfQuality = 0;
    BYTE lfPitchAndFamily = 0;
    wchar_t lfFaceName[LF_FACESIZE] = {};
};

// Colours: red in the low byte.
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
    // Each byte is widened before its shift so that it moves within a COLORREF: RGB(1, 2, 3) is
    // 0x030201.
    return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) | (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
    return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
    return static_cast<BYTE>((c >> 8) & 0xFF);
}
// The mask discards anything above the blue byte, so bits 24 and up do not affect the result.
constexpr BYTE GetBValue(COLORREF c) {
    return static_cast<BYTE>((c >> 16) & 0xFF);
}
