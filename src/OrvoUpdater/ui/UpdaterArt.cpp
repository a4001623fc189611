/*
 * Draws the updater's picture and icon in memory, so no image file is needed. Both share
 * DrawRenewSign, whose measures all follow from the radius, so one sign serves every size. Without
 * a graphics context the picture is just its gradient and the icon stays transparent.
 */
#include "OrvoUpdater/ui/UpdaterArt.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// A round arrow closing on itself: the sign of a renewal.
void DrawRenewSign(wxGraphicsContext& gc, double cx, double cy, double radius, const wxColour& colour) {
    // A radius below 3.5 would round to width 0, so the pen is kept at 1 or more.
    gc.SetPen(wxPen(colour, std::max(1, static_cast<int>(radius / 3.5))));
    gc.SetBrush(*wxTRANSPARENT_BRUSH);
    wxGraphicsPath arc = gc.CreatePath();
    // Angles are radians with y pointing down: clockwise from -0.9, at the upper right, to 4.1
    // leaves a gap of about 1.28. The arrow head sits on the starting end.
    arc.AddArc(cx, cy, radius, -0.9, 4.1, true);
    gc.StrokePath(arc);
    double tipX = cx + radius * std::cos(-0.9), tipY = cy + radius * std::sin(-0.9);
    double head = radius * 0.55;
    gc.SetPen(*wxTRANSPARENT_PEN);
    gc.SetBrush(wxBrush(colour));
    wxGraphicsPath arrow = gc.CreatePath();
    arrow.MoveToPoint(tipX + head * 0.7, tipY + head * 0.2);
    arrow.AddLineToPoint(tipX - head * 0.5, tipY - head * 0.7);
    arrow.AddLineToPoint(tipX - head * 0.3, tipY + head * 0.7);
    arrow.CloseSubpath();
    gc.FillPath(arrow);
}

}  // namespace

wxBitmap MakeUpdaterPicture(const wxSize& size) {
    wxBitmap bitmap(size, 24);
    wxMemoryDC dc(bitmap);
    dc.GradientFillLinear(wxRect(size), wxColour(0, 70, 40), wxColour(150, 200, 120), wxSOUTH);
    // The context draws through dc, so it is destroyed with this block, before the bitmap is
    // released from dc.
    if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
        double w = size.GetWidth(), h = size.GetHeight();
        DrawRenewSign(*gc, w / 2, h * 0.32, w * 0.26, wxColour(255, 255, 224));
        gc->SetBrush(wxBrush(wxColour(255, 255, 224, 90)));
        gc->SetPen(*wxTRANSPARENT_PEN);
        for (int i = 0; i < 3; ++i)
            gc->DrawRectangle(w * 0.2, h * (0.62 + 0.09 * i), w * (0.6 - 0.12 * i), h * 0.04);
    }
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

wxIcon MakeUpdaterIcon(int size) {
    wxImage image(size, size);
    // The new alpha channel is cleared to 0 so that the corners outside the circle stay
    // transparent.
    image.InitAlpha();
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            image.SetAlpha(x, y, 0);
    }
    wxBitmap bitmap(image);
    {
        wxMemoryDC dc(bitmap);
        if (std::unique_ptr<wxGraphicsContext> gc{wxGraphicsContext::Create(dc)}) {
            gc->SetBrush(wxBrush(wxColour(0, 102, 51)));
            gc->SetPen(*wxTRANSPARENT_PEN);
            gc->DrawEllipse(0, 0, size, size);
            DrawRenewSign(*gc, size / 2.0, size / 2.0, size * 0.28, wxColour(255, 255, 224));
        }
        dc.SelectObject(wxNullBitmap);
    }
    wxIcon icon;
    icon.CopyFromBitmap(bitmap);
    return icon;
}
