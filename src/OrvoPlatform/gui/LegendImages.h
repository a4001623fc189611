// COXLegendImages: legends (images kept in the metadata) as wx bitmaps and icons. The pixels come
// from a source the application installs (the metadata's legend decoder: top-down RGBA); each
// legend and size is turned into a wx image once per process, and a legend without pixels is kept
// as an empty image, so a bad legend is asked for only once.
//
// Thread safety: GUI thread only (wx images).
#pragma once

#include <cstdint>
#include <functional>

#include <wx/bitmap.h>
#include <wx/icon.h>

class COXLegendImages {
public:
    // A legend's pixels: width, height and top-down RGBA, four bytes a pixel; rgba null: none.
    struct Pixels {
        int width = 0;
        int height = 0;
        const uint8_t* rgba = nullptr;
    };
    // icon false: the legend's bitmap; true: its icon at width x height (made from the bitmap with
    // magenta transparent where the legend is a bitmap).
    using Source = std::function<Pixels(int legendId, bool icon, int width, int height)>;

    // Installs the source and empties the cache (null: every legend is empty).
    static void SetSource(Source source);
    // The legend's bitmap; wxNullBitmap when it has none.
    static wxBitmap GetBitmap(int legendId);
    // The legend's icon at the size; an invalid icon when it has none.
    static wxIcon GetIcon(int legendId, int width, int height);
    // An RGBA picture as a bitmap with alpha; wxNullBitmap for an empty one.
    static wxBitmap ToBitmap(const Pixels& pixels);
};
