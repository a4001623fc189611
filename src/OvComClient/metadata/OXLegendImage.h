// COXLegendImage: a legend's picture as the window layer takes it (a wxBitmap or wxIcon is made
// from it): width, height and top-down RGBA pixels, four bytes a pixel (red, green, blue,
// alpha). The legend caches own the images and never free them.
//
// The readers decode from memory and never read past the data; an image that does not decode,
// or is wider or higher than kMaxLegendSide, answers null:
//   - DecodeLegendPng: PNG through libpng, at most kMaxLegendPngPixels;
//   - DecodeLegendBmp: a bitmap file (14-byte file header, then an information header of 12, 40,
//     108 or 124 bytes; 1, 4, 8, 24 or 32 bits per pixel, uncompressed or 32-bit bit fields;
//     bottom-up or top-down rows). The pixels start at the file header's pixel offset when it
//     lies inside the data and after the headers, else after the headers and the colour table;
//   - DecodeLegendIco: an icon file (entries of BMP or PNG data) at the width and height asked
//     for: the entry of that size, else the nearest larger one, else the largest, scaled by
//     nearest neighbour;
//   - IconFromLegendBitmap: every pixel of the bitmap, magenta (255, 0, 255) transparent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class COXLegendImage {
public:
    COXLegendImage(int width, int height, std::vector<uint8_t> rgba)
        : m_width(width), m_height(height), m_rgba(std::move(rgba)) {}

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const std::vector<uint8_t>& GetRGBA() const { return m_rgba; }

private:
    int m_width;
    int m_height;
    std::vector<uint8_t> m_rgba;
};

// The largest width and height of a legend image, and the most pixels a PNG may hold (its data
// may be small for a large picture; a bitmap's data holds every row).
constexpr int kMaxLegendSide = 16384;
constexpr size_t kMaxLegendPngPixels = size_t{64} << 20;

std::unique_ptr<COXLegendImage> DecodeLegendPng(const uint8_t* data, size_t size);
std::unique_ptr<COXLegendImage> DecodeLegendBmp(const uint8_t* data, size_t size);
std::unique_ptr<COXLegendImage> DecodeLegendIco(const uint8_t* data, size_t size, int width, int height);
std::unique_ptr<COXLegendImage> IconFromLegendBitmap(const COXLegendImage& bitmap);
