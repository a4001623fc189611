// Legend pictures made by the tests: bitmap files of every header size and depth the reader
// takes, icon files of several sizes and a small PNG.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace legend_images {

inline void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(value & 0xff);
    out.push_back((value >> 8) & 0xff);
}
inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// 0xRRGGBB of a pixel (x, y), top row 0; for 1 to 8 bits a pixel the palette index.
using PixelFn = std::function<uint32_t(int x, int y)>;

struct BmpShape {
    int headerSize = 40;  // 12, 40, 108 or 124
    int bitCount = 24;
    int width = 2;
    int height = 2;
    bool topDown = false;
    std::vector<uint32_t> palette;  // 0xRRGGBB
    int64_t pixelOffset = -1;       // the file header's offset; -1: where the pixels are
    bool fileHeader = true;         // false: the DIB alone (an icon's entry)
    bool andMask = false;           // an icon's entry: the height doubled, a mask after the rows
};

// A bitmap file (or an icon's DIB) as the shape gives it, pixels from pixel.
inline std::vector<uint8_t> MakeBmp(const BmpShape& shape, const PixelFn& pixel) {
    std::vector<uint8_t> dib;
    int storedHeight = (shape.andMask ? 2 : 1) * shape.height * (shape.topDown ? -1 : 1);
    Put32(dib, shape.headerSize);
    if (shape.headerSize == 12) {
        Put16(dib, shape.width);
        Put16(dib, static_cast<uint16_t>(storedHeight));
        Put16(dib, 1);
        Put16(dib, shape.bitCount);
    } else {
        Put32(dib, shape.width);
        Put32(dib, static_cast<uint32_t>(storedHeight));
        Put16(dib, 1);
        Put16(dib, shape.bitCount);
        Put32(dib, 0);  // uncompressed
        Put32(dib, 0);
        Put32(dib, 2835);
        Put32(dib, 2835);
        Put32(dib, 0);
        Put32(dib, 0);
        dib.resize(shape.headerSize, 0);
    }
    if (shape.bitCount <= 8) {
        for (size_t i = 0; i < (size_t{1} << shape.bitCount); ++i) {
            uint32_t colour = i < shape.palette.size() ? shape.palette[i] : 0;
            dib.push_back(colour & 0xff);
            dib.push_back((colour >> 8) & 0xff);
            dib.push_back((colour >> 16) & 0xff);
            if (shape.headerSize != 12)
                dib.push_back(0);
        }
    }
    size_t pixelsAt = dib.size();
    size_t stride = (static_cast<size_t>(shape.width) * shape.bitCount + 31) / 32 * 4;
    for (int row = 0; row < shape.height; ++row) {
        int y = shape.topDown ? row : shape.height - 1 - row;
        std::vector<uint8_t> line(stride, 0);
        for (int x = 0; x < shape.width; ++x) {
            uint32_t value = pixel(x, y);
            if (shape.bitCount <= 8) {
                size_t bit = static_cast<size_t>(x) * shape.bitCount;
                line[bit / 8] |= static_cast<uint8_t>(value << (8 - shape.bitCount - bit % 8));
            } else {
                size_t at = static_cast<size_t>(x) * shape.bitCount / 8;
                line[at] = value & 0xff, line[at + 1] = (value >> 8) & 0xff,
                line[at + 2] = (value >> 16) & 0xff;
                if (shape.bitCount == 32)
                    line[at + 3] = 0xff;
            }
        }
        dib.insert(dib.end(), line.begin(), line.end());
    }
    if (shape.andMask)
        dib.resize(dib.size() + (static_cast<size_t>(shape.width) + 31) / 32 * 4 * shape.height, 0);
    if (!shape.fileHeader)
        return dib;
    std::vector<uint8_t> file{'B', 'M'};
    Put32(file, static_cast<uint32_t>(14 + dib.size()));
    Put32(file, 0);
    Put32(file, static_cast<uint32_t>(shape.pixelOffset >= 0 ? shape.pixelOffset : 14 + pixelsAt));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

// An icon file with one 32-bit entry per size; every pixel of an entry is 0xRRGGBB with red the
// entry's width.
inline std::vector<uint8_t> MakeIco(const std::vector<int>& sizes) {
    std::vector<std::vector<uint8_t>> entries;
    for (int size : sizes) {
        BmpShape shape;
        shape.bitCount = 32;
        shape.width = shape.height = size;
        shape.fileHeader = false;
        shape.andMask = true;
        entries.push_back(MakeBmp(shape, [size](int, int) { return static_cast<uint32_t>(size) << 16; }));
    }
    std::vector<uint8_t> file;
    Put16(file, 0);
    Put16(file, 1);
    Put16(file, static_cast<uint32_t>(sizes.size()));
    size_t offset = 6 + 16 * sizes.size();
    for (size_t i = 0; i < sizes.size(); ++i) {
        file.push_back(static_cast<uint8_t>(sizes[i] % 256));
        file.push_back(static_cast<uint8_t>(sizes[i] % 256));
        file.push_back(0);
        file.push_back(0);
        Put16(file, 1);
        Put16(file, 32);
        Put32(file, static_cast<uint32_t>(entries[i].size()));
        Put32(file, static_cast<uint32_t>(offset));
        offset += entries[i].size();
    }
    for (const auto& entry : entries)
        file.insert(file.end(), entry.begin(), entry.end());
    return file;
}

// A PNG of 2 by 1 pixels: opaque red, then blue at alpha 128.
inline const std::vector<uint8_t> kPng = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
    0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00, 0x00, 0xf4,
    0x22, 0x7f, 0x8a, 0x00, 0x00, 0x00, 0x0e, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
    0xcf, 0xc0, 0x00, 0x42, 0x0d, 0x00, 0x0f, 0x7a, 0x03, 0x7e, 0x77, 0xe9, 0x7f, 0x97, 0x00,
    0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

}  // namespace legend_images
