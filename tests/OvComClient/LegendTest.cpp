// Legends: the picture readers (also on forged data) and legends from the database and from files
// through the metadata object. The legend caches live as long as the process, so every legend id
// here is used by one test only.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "LegendImages.h"
#include "MetadataTestSupport.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/OXLegendImage.h"

using namespace legend_images;

namespace {

// 0xRRGGBBAA of pixel (x, y).
uint32_t Pixel(const COXLegendImage& image, int x, int y) {
    // The image holds four bytes for each pixel, top row first. Pixel (2, 1) of a picture 3 wide
    // starts at byte (1 * 3 + 2) * 4 = 20.
    const uint8_t* p = &image.GetRGBA()[(static_cast<size_t>(y) * image.GetWidth() + x) * 4];
    // The cast comes before the shift because a byte is promoted to int, and red from 0x80 up
    // would reach the sign bit when shifted by 24.
    return static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

// A 3 by 2 picture: red, green, blue over white, black, magenta.
uint32_t Sample(int x, int y) {
    // Indexed by row and then by column, with the top row first.
    static const uint32_t colours[2][3] = {{0xff0000, 0x00ff00, 0x0000ff}, {0xffffff, 0x000000, 0xff00ff}};
    return colours[y][x];
}
// The colours of Sample in reading order, so that the index y * 3 + x from SampleIndex names the
// same colour Sample gives for (x, y). Palette and true colour bitmaps can then be checked against
// one picture.
const std::vector<uint32_t> kPalette = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000, 0xff00ff};
uint32_t SampleIndex(int x, int y) {
    return static_cast<uint32_t>(y * 3 + x);
}

// Decodes a whole file held in memory; null means that the reader refused it.
std::unique_ptr<COXLegendImage> Bmp(const std::vector<uint8_t>& bytes) {
    return DecodeLegendBmp(bytes.data(), bytes.size());
}

}  // namespace

TEST(LegendReaderTest, BitmapHeadersDepthsAndRowOrders) {
    struct Case {
        const char* name;
        BmpShape shape;
    };
    // The width of 3 makes padding matter. Rows end on a multiple of four bytes, so 9 bytes of
    // 24-bit pixels take 12, and three 4-bit pixels take 4.
    auto shape = [](int headerSize, int bitCount, bool topDown) {
        BmpShape s;
        s.headerSize = headerSize, s.bitCount = bitCount, s.width = 3, s.height = 2, s.topDown = topDown;
        s.palette = kPalette;
        return s;
    };
    // The top-down case with the 12-byte header stores the height -2 in 16 bits, so the reader has
    // to take that field as signed. Header size, depth and row order vary together, and each case
    // must give the same picture.
    const Case cases[] = {
        {"24 bits, 40-byte header, bottom-up", shape(40, 24, false)},
        {"24 bits, top-down", shape(40, 24, true)},
        {"32 bits, 124-byte header", shape(124, 32, false)},
        {"8 bits, 108-byte header", shape(108, 8, false)},
        {"4 bits, 108-byte header", shape(108, 4, false)},
        {"4 bits, 12-byte header", shape(12, 4, true)},
        {"8 bits, 40-byte header", shape(40, 8, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Up to 8 bits the pixel function has to return palette indexes, above that the colours
        // themselves.
        auto image = Bmp(MakeBmp(c.shape, c.shape.bitCount <= 8 ? PixelFn(SampleIndex) : PixelFn(Sample)));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->GetWidth(), 3);
        ASSERT_EQ(image->GetHeight(), 2);
        // The expected value is the colour moved up by one byte with full opacity behind it:
        // 0xff0000 becomes 0xff0000ff.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(Pixel(*image, x, y), Sample(x, y) << 8 | 0xff) << x << "," << y;
    }
    // Nine pixels of one bit need a second byte. Pixel 7 is the lowest bit of the first byte and
    // is white, pixel 8 is the highest bit of the second and is black, so a slip at the byte
    // border shows.
    BmpShape mono;
    mono.bitCount = 1, mono.width = 9, mono.height = 1, mono.palette = {0x000000, 0xffffff};
    auto image = Bmp(MakeBmp(mono, [](int x, int) { return static_cast<uint32_t>(x % 2); }));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixel(*image, 7, 0), 0xffffffffu);
    EXPECT_EQ(Pixel(*image, 8, 0), 0x000000ffu);
}

TEST(LegendReaderTest, ForgedAndShortBitmapsGiveNothing) {
    BmpShape base;
    base.width = 3, base.height = 2;
    const std::vector<uint8_t> good = MakeBmp(base, Sample);
    // Returns a copy of the good file with four bytes replaced, lowest byte first, as the format
    // stores numbers. Offsets count from the start of the file: 14 is the header size, 18 the
    // width, 22 the height, 28 the depth and 30 the compression.
    auto with = [&](size_t at, uint32_t value) {
        std::vector<uint8_t> bytes = good;
        for (int i = 0; i < 4; ++i)
            bytes.at(at + i) = static_cast<uint8_t>(value >> (8 * i)) & 0xff;
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The good file has 54 bytes of headers and two rows of 12 bytes, 78 in all. A width of 1000
    // is acceptable in itself, but it would need rows of 3000 bytes, so the size must be checked
    // against the data present and not just against a limit. The value 0xfffffffd is -3 when read
    // as signed.
    const Case cases[] = {
        {"rows cut short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"only the headers", std::vector<uint8_t>(good.begin(), good.begin() + 54)},
        {"header cut short", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"forged width beyond the limit", with(18, 20000)},
        {"forged width within the limit", with(18, 1000)},
        {"forged height", with(22, 0x7fffffff)},
        {"negative width", with(18, 0xfffffffd)},
        {"unknown header size", with(14, 64)},
        {"unknown depth", with(28, 0x00010010)},
        {"compressed", with(30, 1)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exact copy, so that AddressSanitizer sees a read past the end.
        auto* exact = new uint8_t[c.bytes.size() + 1];
        std::copy(c.bytes.begin(), c.bytes.end(), exact);
        EXPECT_EQ(DecodeLegendBmp(exact, c.bytes.size()), nullptr);
        delete[] exact;
    }

    // A wrong pixel offset in the file header does not spoil the bitmap. Headers and colour table
    // take 14 + 108 + 64 = 186 bytes, and an offset beyond the end, or one of 20 that points into
    // the headers, is replaced by that position.
    BmpShape table;
    table.headerSize = 108, table.bitCount = 4, table.width = 3, table.height = 2, table.palette = kPalette;
    table.pixelOffset = 1 << 20;  // past the end: the pixels after the colour table
    auto image = Bmp(MakeBmp(table, SampleIndex));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Pixel(*image, 2, 1), 0xff00ffffu);
    table.pixelOffset = 20;  // inside the headers: after the colour table as well
    EXPECT_NE(Bmp(MakeBmp(table, SampleIndex)), nullptr);
}

TEST(LegendReaderTest, PngIconsAndTheMagentaMask) {
    auto png = DecodeLegendPng(kPng.data(), kPng.size());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->GetWidth(), 2);
    EXPECT_EQ(Pixel(*png, 0, 0), 0xff0000ffu);
    // The alpha of 128 is kept as 0x80 and the blue is not scaled by it.
    EXPECT_EQ(Pixel(*png, 1, 0), 0x0000ff80u);
    // A PNG without its last 20 bytes is refused as a whole and not returned in part.
    std::vector<uint8_t> cut(kPng.begin(), kPng.end() - 20);
    EXPECT_EQ(DecodeLegendPng(cut.data(), cut.size()), nullptr);

    // Each entry is filled with a red equal to its own width, so the red of the result tells which
    // entry was used.
    std::vector<uint8_t> ico = MakeIco({16, 32, 48});
    struct Case {
        int asked;
        int red;  // the entry used
    } cases[] = {{16, 16}, {32, 32}, {24, 32}, {40, 48}, {64, 48}};
    // The smallest entry that is at least as large as the size asked for is used, and the largest
    // one if none is. So 24 takes 32, 40 takes 48 and 64 also takes 48. The result is then scaled
    // to the size asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        auto icon = DecodeLegendIco(ico.data(), ico.size(), c.asked, c.asked);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->GetWidth(), c.asked);
        EXPECT_EQ(icon->GetHeight(), c.asked);
        EXPECT_EQ(Pixel(*icon, c.asked - 1, c.asked - 1), static_cast<uint32_t>(c.red) << 24 | 0xff);
    }
    // The directory takes 6 + 3 * 16 = 54 bytes and is still whole, but the first picture of 1128
    // bytes is cut off.
    std::vector<uint8_t> shortIco(ico.begin(), ico.begin() + 100);
    EXPECT_EQ(DecodeLegendIco(shortIco.data(), shortIco.size(), 16, 16), nullptr);

    BmpShape shape;
    shape.width = 3, shape.height = 2;
    auto bitmap = Bmp(MakeBmp(shape, Sample));
    auto icon = IconFromLegendBitmap(*bitmap);
    // The pixel keeps its magenta and only its alpha becomes 0. The other colours stay opaque,
    // black included.
    EXPECT_EQ(Pixel(*icon, 2, 1), 0xff00ff00u) << "magenta is transparent";
    EXPECT_EQ(Pixel(*icon, 0, 0), 0xff0000ffu);
    EXPECT_EQ(Pixel(*icon, 1, 1), 0x000000ffu);
}

// Adds the legend table to the metadata world, and helpers to put a picture either into the
// database or into a file under the scratch folder.
class LegendTest : public MetadataWorld {
protected:
    void SetUp() override {
        MetadataWorld::SetUp();
        if (HasFatalFailure())
            return;
        // LEGENDPOS tells where the picture is: with 1 the tests store it in the LEGEND column,
        // with 0 they name a file in the document in LEGENDSHAPE.
        Exec(
            config,
            L"CREATE TABLE SYSLEGEND(LEGENDID INT, LEGENDTYPE INT, LEGENDSHAPE TEXT, LEGENDNAME VARCHAR(50), "
            L"LEGENDPOS INT, LEGEND BLOB)");
    }
    // A legend row; with bytes, stored in its Legend column.
    void AddLegend(int id, int type, int pos, const CString& shape, const std::vector<uint8_t>& bytes = {}) {
        // The row goes in first without its picture, because the bytes are then stored into the
        // row found by its LegendID.
        Exec(config,
             L"INSERT INTO SYSLEGEND(LEGENDID,LEGENDTYPE,LEGENDSHAPE,LEGENDNAME,LEGENDPOS) VALUES(?,?,?,?,?)",
             {COXStringHelper::toString(id), COXStringHelper::toString(type), shape, L"legend",
              COXStringHelper::toString(pos)});
        // Without bytes the LEGEND column is left unset, which the tests use for a legend that has
        // no picture.
        if (bytes.empty())
            return;
        CString where;
        where.Format(L"LegendID = %d", id);
        // A failure here leaves only this helper; the test itself goes on with a row that has no
        // picture.
        ASSERT_EQ(client.SetDBBlob(L"SysLegend", L"Legend", where, 0, bytes.data(),
                                   static_cast<int>(bytes.size()), 1, nullptr),
                  1);
    }
    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
        // Opening a stream does not create folders, so the parent of a name such as
        // legend/four.bmp is made first.
        std::filesystem::create_directories((m_folder.path() / name).parent_path());
        // Binary mode keeps the bytes from being changed as line ends. The stream is a temporary,
        // so the file is closed at the end of the statement and can be read at once.
        std::ofstream(m_folder.path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    static CString FileShape(const wchar_t* name) {
        return CString(L"<ROOT><FileName>") + name + L"</FileName></ROOT>";
    }
};

TEST_F(LegendTest, BitmapsFromTheDatabaseAndFromFiles) {
    BmpShape wide;
    wide.width = 3, wide.height = 2;
    BmpShape table;
    table.headerSize = 108, table.bitCount = 4, table.width = 3, table.height = 2, table.palette = kPalette;
    AddLegend(4101, 6, 1, L"", kPng);
    AddLegend(4102, 0, 1, L"", MakeBmp(wide, Sample));
    AddLegend(4103, 6, 1, L"", MakeBmp(wide, Sample));  // type 6 but not PNG
    // This row and the next name the same file, once with a backslash and once with dot parts that
    // lead back to legend/four.bmp.
    AddLegend(4104, 0, 0, FileShape(L"legend\\four.bmp"));
    AddLegend(4105, 0, 0, FileShape(L"legend/../legend/./four.bmp"));
    AddLegend(4106, 0, 0, FileShape(L"../outside.bmp"));
    AddLegend(4107, 0, 1, L"");  // no stored bytes
    WriteFile("legend/four.bmp", MakeBmp(table, SampleIndex));
    // The last pixel is the bottom right one. For the bitmaps it is magenta at full opacity, since
    // GetLegendBitmap does not apply the transparency that icons get.
    struct Case {
        int id;
        int width;  // 0: no bitmap
        uint32_t lastPixel;
    } cases[] = {
        {4101, 2, 0x0000ff80}, {4102, 3, 0xff00ffff}, {4103, 3, 0xff00ffff}, {4104, 3, 0xff00ffff},
        {4105, 3, 0xff00ffff}, {4106, 0, 0},          {4107, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ISysLegend* legend = metadata->GetSysLegend(c.id);
        // The legend itself is there even when its picture cannot be had; in that case its bitmap
        // is null, so callers have to check both.
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->GetLegendName(), CString(L"legend"));
        const COXLegendImage* bitmap = legend->GetLegendBitmap();
        if (!c.width) {
            EXPECT_EQ(bitmap, nullptr);
            continue;
        }
        ASSERT_NE(bitmap, nullptr);
        EXPECT_EQ(bitmap->GetWidth(), c.width);
        EXPECT_EQ(Pixel(*bitmap, c.width - 1, bitmap->GetHeight() - 1), c.lastPixel);
        EXPECT_EQ(legend->GetLegendBitmap(), bitmap) << "cached";
    }
    // Repeated requests give the same object, and the tests do not delete it.
    EXPECT_EQ(metadata->GetSysLegend(4101), metadata->GetSysLegend(4101));
    EXPECT_EQ(metadata->GetSysLegend(4199), nullptr) << "no row";
    // The rows for 0 and -1 are really in the table and have a picture, so the null answers come
    // from the id and not from a missing row.
    AddLegend(0, 0, 1, L"", kPng);
    AddLegend(-1, 0, 1, L"", kPng);
    EXPECT_EQ(metadata->GetSysLegend(0), nullptr) << "not looked up";
    EXPECT_EQ(metadata->GetSysLegend(-1), nullptr);
}

TEST_F(LegendTest, IconsAtTheirSizesAndFromBitmaps) {
    BmpShape wide;
    wide.width = 3, wide.height = 2;
    AddLegend(4201, 0, 0, FileShape(L"icons/app.ico"));
    // One icon file holds both sizes, here in the database and for 4201 on disk, and both legends
    // must behave alike.
    AddLegend(4202, 0, 1, L"", MakeIco({16, 32}));
    AddLegend(4203, 2, 1, L"", MakeBmp(wide, Sample));
    AddLegend(4204, 0, 0, L"");
    AddLegend(4205, 2, 0, L"");
    WriteFile("icons/app.ico", MakeIco({16, 32}));
    for (int id : {4201, 4202}) {
        SCOPED_TRACE(id);
        ISysLegend* legend = metadata->GetSysLegend(id);
        ASSERT_NE(legend, nullptr);
        const COXLegendImage* small = legend->GetLegendIcon(16, 16);
        const COXLegendImage* large = legend->GetLegendIcon(32, 32);
        ASSERT_NE(small, nullptr);
        ASSERT_NE(large, nullptr);
        // Icons are kept by size. The small one must still be valid after the large one is made,
        // so both pointers are used afterwards.
        EXPECT_NE(small, large);
        EXPECT_EQ(small->GetWidth(), 16);
        EXPECT_EQ(large->GetWidth(), 32);
        EXPECT_EQ(legend->GetLegendIcon(16, 16), small) << "the same icon again";
    }
    const COXLegendImage* masked = metadata->GetSysLegend(4203)->GetLegendIcon(16, 16);
    ASSERT_NE(masked, nullptr);
    // A bitmap turned into an icon is not scaled: 16 by 16 is asked for, and the picture stays 3
    // by 2. Entries of an icon file are scaled.
    EXPECT_EQ(masked->GetWidth(), 3) << "the bitmap's own size";
    EXPECT_EQ(Pixel(*masked, 2, 1), 0xff00ff00u);
    // White stays opaque in the same row in which magenta has become transparent.
    EXPECT_EQ(Pixel(*masked, 0, 1), 0xffffffffu);
    // These two legends have neither a file name nor stored bytes. Bitmap and icon are both null
    // for type 0 and for type 2, while the legend is still returned.
    for (int id : {4204, 4205}) {
        ISysLegend* legend = metadata->GetSysLegend(id);
        ASSERT_NE(legend, nullptr);
        EXPECT_EQ(legend->GetLegendBitmap(), nullptr);
        EXPECT_EQ(legend->GetLegendIcon(16, 16), nullptr);
    }
}
