// The legend readers on any bytes: the data goes whole to the PNG, BMP and ICO readers (the icon
// asked for at a size taken from the last byte), and a bitmap that decodes is made an icon. An
// image that decodes holds exactly width times height pixels, within the size limit.
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "OvComClient/metadata/OXLegendImage.h"

namespace {

void CheckImage(const COXLegendImage* image) {
    if (!image)
        return;
    Check(image->GetWidth() >= 1 && image->GetWidth() <= kMaxLegendSide);
    Check(image->GetHeight() >= 1 && image->GetHeight() <= kMaxLegendSide);
    Check(image->GetRGBA().size() == static_cast<size_t>(image->GetWidth()) * image->GetHeight() * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckImage(DecodeLegendPng(data, size).get());
    auto bitmap = DecodeLegendBmp(data, size);
    CheckImage(bitmap.get());
    if (bitmap)
        CheckImage(IconFromLegendBitmap(*bitmap).get());
    static const int kSizes[] = {16, 24, 32, 48};
    int side = size ? kSizes[data[size - 1] % 4] : 16;
    auto icon = DecodeLegendIco(data, size, side, side);
    CheckImage(icon.get());
    if (icon)
        Check(icon->GetWidth() == side && icon->GetHeight() == side);
    return 0;
}
