/*
 * Turns legend pixels from the installed source into wx bitmaps and keeps them in one process-wide
 * cache. GetBitmap and GetIcon both go through Lookup, which asks the source on a miss and stores
 * the result. SetSource clears the cache, so no image from the former source remains.
 */
#include "OrvoPlatform/gui/LegendImages.h"

#include <map>
#include <tuple>

#include <wx/image.h>

namespace {

struct Cache {
    COXLegendImages::Source source;
    // Keyed by legend, icon flag, width and height: legend 7 can have (7, false, 0, 0) as its
    // bitmap beside (7, true, 16, 16) as an icon.
    std::map<std::tuple<int, bool, int, int>, wxBitmap> images;
};

Cache& TheCache() {
    static Cache* cache = new Cache;  // lives to the end of the process, as wx's images may
    return *cache;
}

wxBitmap Lookup(int legendId, bool icon, int width, int height) {
    if (legendId <= 0)
        return wxNullBitmap;
    Cache& cache = TheCache();
    auto key = std::make_tuple(legendId, icon, width, height);
    auto it = cache.images.find(key);
    if (it != cache.images.end())
        return it->second;
    wxBitmap bitmap;
    if (cache.source) {
        try {
            // The pixels are copied within this statement, so the source's buffer need not last
            // longer. If the source throws, the empty bitmap is what gets cached.
            bitmap = COXLegendImages::ToBitmap(cache.source(legendId, icon, width, height));
        } catch (...) {
        }
    }
    cache.images[key] = bitmap;
    return bitmap;
}

}  // namespace

void COXLegendImages::SetSource(Source source) {
    Cache& cache = TheCache();
    cache.source = std::move(source);
    cache.images.clear();
}

wxBitmap COXLegendImages::ToBitmap(const Pixels& pixels) {
    if (!pixels.rgba || pixels.width <= 0 || pixels.height <= 0)
        return wxNullBitmap;
    wxImage image(pixels.width, pixels.height, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    size_t count = static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height);
    for (size_t i = 0; i < count; ++i) {
        // wxImage keeps colour and alpha in separate arrays: for i = 2, source bytes 8 to 10 go to
        // rgb 6 to 8 and byte 11 to alpha 2.
        rgb[i * 3] = pixels.rgba[i * 4];
        rgb[i * 3 + 1] = pixels.rgba[i * 4 + 1];
        rgb[i * 3 + 2] = pixels.rgba[i * 4 + 2];
        alpha[i] = pixels.rgba[i * 4 + 3];
    }
    return wxBitmap(image, 32);
}

wxBitmap COXLegendImages::GetBitmap(int legendId) {
    return Lookup(legendId, false, 0, 0);
}

wxIcon COXLegendImages::GetIcon(int legendId, int width, int height) {
    wxBitmap bitmap = Lookup(legendId, true, width, height);
    wxIcon icon;
    if (bitmap.IsOk())
        icon.CopyFromBitmap(bitmap);
    return icon;
}
