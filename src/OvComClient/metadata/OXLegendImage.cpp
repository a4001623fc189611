// The legend readers: PNG through libpng, BMP and ICO by our own readers, every length checked
// before it is read.
#include "OvComClient/metadata/OXLegendImage.h"

#include <png.h>

#include <algorithm>
#include <cstring>

namespace {

// Turns PNG, BMP and ICO bytes into top-down RGBA images, answering null for input it refuses. The
// BMP reader skips the file header and the ICO reader picks one directory entry; both pass the
// remaining bytes to DecodeDib, except that an icon entry holding a PNG goes to DecodeLegendPng.
// The chosen icon image goes through Scaled last. Numbers are assembled byte by byte as
// little-endian, so neither alignment nor the host's byte order matters, but the caller must check
// the length first.
uint32_t U16(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}
uint32_t U32(const uint8_t* p) {
    return U16(p) | U16(p + 2) << 16;
}
int32_t S32(const uint8_t* p) {
    return static_cast<int32_t>(U32(p));
}

bool IsPng(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    return size >= 8 && std::memcmp(data, kSignature, 8) == 0;
}

// The position of the lowest set bit of a mask and its width, for bit-field pixels.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;
    // The masked value is brought to eight bits: a 5-bit 16 becomes 16 * 255 / 31 = 131, a 10-bit
    // 1023 becomes 1023 >> 2 = 255. Without a mask the caller's absent value stands in.
    uint8_t Read(uint32_t pixel, uint8_t absent) const {
        if (!mask)
            return absent;
        uint32_t value = (pixel & mask) >> shift;
        if (bits >= 8)
            return static_cast<uint8_t>(value >> (bits - 8));
        return static_cast<uint8_t>(value * 255 / ((1u << bits) - 1));
    }
};
Channel MakeChannel(uint32_t mask) {
    Channel channel;
    channel.mask = mask;
    if (!mask)
        return channel;
    // Ends only because a zero mask has already returned. For 0x00ff0000 it stops at shift 16, and
    // the next loop counts 8 bits.
    while (!((mask >> channel.shift) & 1))
        ++channel.shift;
    // The bound of 32 keeps the shift legal for a mask that reaches the top bit, such as
    // 0xff000000.
    while (channel.shift + channel.bits < 32 && ((mask >> (channel.shift + channel.bits)) & 1))
        ++channel.bits;
    return channel;
}

// A device-independent bitmap: the information header at data[0], its pixels at pixelOffset
// when that is given (inside the data and after the headers), else after the headers and the
// colour table. With andMask the height counts the colour rows and the transparency mask rows
// (an icon's entry): the mask follows the colour rows.
std::unique_ptr<COXLegendImage> DecodeDib(const uint8_t* data, size_t size, size_t pixelOffset,
                                          bool andMask) {
    if (size < 4)
        return nullptr;
    uint32_t headerSize = U32(data);
    if (headerSize != 12 && headerSize != 40 && headerSize != 108 && headerSize != 124)
        return nullptr;
    if (size < headerSize)
        return nullptr;
    int64_t width = 0, height = 0;
    uint32_t bitCount = 0, compression = 0, colorsUsed = 0;
    size_t entrySize = 4;
    // The 12-byte header has 16-bit sizes, three-byte colour entries and no compression or colour
    // count, so those two stay 0.
    if (headerSize == 12) {
        width = U16(data + 4);
        height = static_cast<int16_t>(U16(data + 6));
        bitCount = U16(data + 10);
        entrySize = 3;
    } else {
        width = S32(data + 4);
        height = S32(data + 8);
        bitCount = U16(data + 14);
        compression = U32(data + 16);
        colorsUsed = U32(data + 32);
    }
    bool topDown = height < 0;
    if (topDown && andMask)
        return nullptr;
    // The height is held in 64 bits, so negating the lowest 32-bit value does not overflow.
    height = topDown ? -height : height;
    // An icon entry of 32 rows states 64; a stated height of 1 becomes 0 and is refused below.
    if (andMask)
        height /= 2;
    if (width < 1 || height < 1 || width > kMaxLegendSide || height > kMaxLegendSide)
        return nullptr;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return nullptr;
    // Uncompressed, or bit fields for 32 bits a pixel.
    Channel red = MakeChannel(0x00ff0000), green = MakeChannel(0x0000ff00), blue = MakeChannel(0x000000ff);
    Channel alpha = MakeChannel(0xff000000);
    size_t headersEnd = headerSize;
    if (compression == 3 && bitCount == 32) {
        size_t masksAt = 40;
        // With a 40-byte header the masks push the colour table to byte 52. The longer headers
        // already contain them at the same position, 40, with the alpha mask after them.
        if (headerSize == 40)
            headersEnd += 12;  // the three masks follow the header
        if (size < std::max<size_t>(headersEnd, masksAt + 12))
            return nullptr;
        red = MakeChannel(U32(data + masksAt));
        green = MakeChannel(U32(data + masksAt + 4));
        blue = MakeChannel(U32(data + masksAt + 8));
        alpha = MakeChannel(headerSize >= 108 ? U32(data + masksAt + 12) : 0);
    } else if (compression != 0) {
        return nullptr;
    }
    size_t colors = 0;
    if (bitCount <= 8) {
        colors = size_t{1} << bitCount;
        // The count can only shorten the table, and 0 means the full size, so an indexed image has
        // at least one colour.
        if (colorsUsed > 0 && colorsUsed < colors)
            colors = colorsUsed;
    }
    size_t tableEnd = headersEnd + colors * entrySize;
    if (tableEnd > size)
        return nullptr;
    // An offset of 0 is below every header size and so selects the end of the colour table.
    size_t pixels = (pixelOffset >= headersEnd && pixelOffset < size) ? pixelOffset : tableEnd;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, giving 151 / 32 * 4 = 16
    // bytes.
    size_t stride = (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
    size_t rows = static_cast<size_t>(height);
    size_t maskStride = (static_cast<size_t>(width) + 31) / 32 * 4;
    size_t needed = stride * rows + (andMask ? maskStride * rows : 0);
    // Comparing with what remains after pixels avoids a wrapping sum, and covers every row and
    // mask read below.
    if (pixels > size || size - pixels < needed)
        return nullptr;

    std::vector<uint8_t> rgba(static_cast<size_t>(width) * rows * 4);
    bool anyAlpha = false;
    for (size_t y = 0; y < rows; ++y) {
        const uint8_t* row = data + pixels + stride * (topDown ? y : rows - 1 - y);
        uint8_t* out = rgba.data() + y * static_cast<size_t>(width) * 4;
        for (size_t x = 0; x < static_cast<size_t>(width); ++x, out += 4) {
            if (bitCount <= 8) {
                size_t bitPos = x * bitCount;
                // The leftmost pixel sits in the highest bits: at 4 bits, x = 0 shifts by 4 and x
                // = 1 by 0.
                uint32_t index = (row[bitPos / 8] >> (8 - bitCount - bitPos % 8)) & ((1u << bitCount) - 1);
                // A shortened table can leave indexes without an entry; they take the first colour
                // instead of reading beyond the table.
                if (index >= colors)
                    index = 0;
                const uint8_t* entry = data + headersEnd + index * entrySize;
                out[0] = entry[2], out[1] = entry[1], out[2] = entry[0], out[3] = 255;
            } else if (bitCount == 24) {
                const uint8_t* p = row + x * 3;
                out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
            } else {
                uint32_t pixel = U32(row + x * 4);
                out[0] = red.Read(pixel, 0), out[1] = green.Read(pixel, 0), out[2] = blue.Read(pixel, 0);
                out[3] = alpha.Read(pixel, 255);
                anyAlpha = anyAlpha || (alpha.mask && out[3] != 0);
            }
        }
    }
    // 32-bit pixels whose alpha is zero throughout carry no alpha: opaque.
    if (bitCount == 32 && !anyAlpha)
        for (size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
    // Real alpha in the pixels wins over the mask. This must follow the opaque fill above, which
    // would otherwise undo the mask's transparent pixels.
    if (andMask && !(bitCount == 32 && anyAlpha)) {
        const uint8_t* mask = data + pixels + stride * rows;
        for (size_t y = 0; y < rows; ++y) {
            // Mask rows are always bottom-up here, since top-down data with a mask was refused.
            const uint8_t* row = mask + maskStride * (rows - 1 - y);
            for (size_t x = 0; x < static_cast<size_t>(width); ++x)
                if ((row[x / 8] >> (7 - x % 8)) & 1)
                    rgba[(y * static_cast<size_t>(width) + x) * 4 + 3] = 0;
        }
    }
    return std::make_unique<COXLegendImage>(static_cast<int>(width), static_cast<int>(rows), std::move(rgba));
}

// The image scaled to width by height, nearest neighbour.
std::unique_ptr<COXLegendImage> Scaled(std::unique_ptr<COXLegendImage> image, int width, int height) {
    // A null image or an unusable target size passes through unchanged, so a failed decode stays
    // null.
    if (!image || width < 1 || height < 1 || width > kMaxLegendSide || height > kMaxLegendSide ||
        (image->GetWidth() == width && image->GetHeight() == height))
        return image;
    const std::vector<uint8_t>& from = image->GetRGBA();
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        // Rounding down keeps the source row in range: from 32 rows to 16, row 5 reads row 10 and
        // row 15 reads row 30.
        size_t fromY = static_cast<size_t>(y) * image->GetHeight() / height;
        for (int x = 0; x < width; ++x) {
            size_t fromX = static_cast<size_t>(x) * image->GetWidth() / width;
            std::memcpy(&rgba[(static_cast<size_t>(y) * width + x) * 4],
                        &from[(fromY * image->GetWidth() + fromX) * 4], 4);
        }
    }
    return std::make_unique<COXLegendImage>(width, height, std::move(rgba));
}

}  // namespace

std::unique_ptr<COXLegendImage> DecodeLegendPng(const uint8_t* data, size_t size) {
    if (!data || !IsPng(data, size))
        return nullptr;
    png_image image;
    // libpng requires the structure to be zeroed and its version set before reading begins.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size))
        return nullptr;
    // Only the header has been read so far, so the size is refused before the pixel buffer is
    // allocated. 16384 by 4096 is exactly the pixel limit.
    if (image.width < 1 || image.height < 1 || image.width > kMaxLegendSide ||
        image.height > kMaxLegendSide ||
        static_cast<size_t>(image.width) * image.height > kMaxLegendPngPixels) {
        png_image_free(&image);
        return nullptr;
    }
    // Must precede PNG_IMAGE_SIZE, which derives the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return std::make_unique<COXLegendImage>(static_cast<int>(image.width), static_cast<int>(image.height),
                                            std::move(rgba));
}

std::unique_ptr<COXLegendImage> DecodeLegendBmp(const uint8_t* data, size_t size) {
    if (!data || size < 14 + 12)
        return nullptr;
    uint32_t offset = U32(data + 10);
    // The file counts the offset from its own start, DecodeDib from the information header: 54
    // becomes 40. An offset inside the file header becomes 0, meaning not given.
    size_t pixelOffset = offset >= 14 ? offset - 14 : 0;
    return DecodeDib(data + 14, size - 14, pixelOffset, false);
}

std::unique_ptr<COXLegendImage> DecodeLegendIco(const uint8_t* data, size_t size, int width, int height) {
    if (!data || size < 6 || U16(data) != 0 || (U16(data + 2) != 1 && U16(data + 2) != 2))
        return nullptr;
    size_t count = U16(data + 4);
    if (count == 0 || size < 6 + count * 16)
        return nullptr;
    // The entry of the size, else the smallest larger one, else the largest.
    int best = -1;
    int64_t bestArea = 0;
    bool bestLarger = false;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = data + 6 + i * 16;
        // A side is stored in one byte, where 0 means 256.
        int w = entry[0] ? entry[0] : 256, h = entry[1] ? entry[1] : 256;
        int64_t area = static_cast<int64_t>(w) * h;
        if (w == width && h == height) {
            best = static_cast<int>(i);
            break;
        }
        bool larger = w >= width && h >= height;
        // The first entry is taken whatever its size. Asked for 32 by 32 among 16, 48 and 256, 48
        // replaces 16 and 256 does not replace 48. Once a larger entry is held, no smaller one
        // displaces it.
        if (best < 0 || (larger && (!bestLarger || area < bestArea)) ||
            (!larger && !bestLarger && area > bestArea)) {
            best = static_cast<int>(i);
            bestArea = area;
            bestLarger = larger;
        }
    }
    const uint8_t* entry = data + 6 + static_cast<size_t>(best) * 16;
    size_t length = U32(entry + 8), offset = U32(entry + 12);
    // Subtracting after the offset check avoids the overflow that offset + length could have.
    if (offset > size || length > size - offset)
        return nullptr;
    std::unique_ptr<COXLegendImage> image = IsPng(data + offset, length)
                                                ? DecodeLegendPng(data + offset, length)
                                                : DecodeDib(data + offset, length, 0, true);
    // Scaling goes by the decoded size, which may differ from what the directory entry states.
    return Scaled(std::move(image), width, height);
}

std::unique_ptr<COXLegendImage> IconFromLegendBitmap(const COXLegendImage& bitmap) {
    // Works on a copy, so the bitmap passed in keeps its magenta pixels opaque.
    std::vector<uint8_t> rgba = bitmap.GetRGBA();
    for (size_t i = 0; i + 3 < rgba.size(); i += 4)
        if (rgba[i] == 255 && rgba[i + 1] == 0 && rgba[i + 2] == 255)
            rgba[i + 3] = 0;
    return std::make_unique<COXLegendImage>(bitmap.GetWidth(), bitmap.GetHeight(), std::move(rgba));
}
