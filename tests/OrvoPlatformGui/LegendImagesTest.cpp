// Legends as wx images: the source's RGBA pixels become a bitmap with alpha, each legend and size
// is asked for once per process, and a legend without pixels is remembered as empty.
#include <map>
#include <vector>

#include <wx/image.h>

#include "OrvoPlatform/gui/LegendImages.h"
#include "WxTestSupport.h"

namespace {

class LegendImagesTest : public WxTest {
protected:
    void TearDown() override { COXLegendImages::SetSource(nullptr); }
};

TEST_F(LegendImagesTest, PixelsBecomeImagesAndEveryAnswerIsCached) {
    // Legend 5: a 2x1 picture, red opaque then blue half transparent; legend 6 has none.
    static const uint8_t pixels[] = {255, 0, 0, 255, 0, 0, 255, 128};
    std::map<int, int> asked;
    COXLegendImages::SetSource([&](int id, bool icon, int, int) {
        ++asked[id * 10 + (icon ? 1 : 0)];
        COXLegendImages::Pixels answer;
        if (id == 5) {
            answer.width = 2;
            answer.height = 1;
            answer.rgba = pixels;
        }
        return answer;
    });
    wxBitmap bitmap = COXLegendImages::GetBitmap(5);
    ASSERT_TRUE(bitmap.IsOk());
    wxImage image = bitmap.ConvertToImage();
    ASSERT_EQ(image.GetSize(), wxSize(2, 1));
    EXPECT_EQ(image.GetRed(0, 0), 255);
    EXPECT_EQ(image.GetBlue(1, 0), 255);
    ASSERT_TRUE(image.HasAlpha());
    EXPECT_EQ(image.GetAlpha(1, 0), 128);

    EXPECT_TRUE(COXLegendImages::GetIcon(5, 16, 16).IsOk());
    EXPECT_FALSE(COXLegendImages::GetBitmap(6).IsOk());
    EXPECT_FALSE(COXLegendImages::GetBitmap(0).IsOk()) << "no legend id, no question";
    for (int round = 0; round < 3; ++round) {
        COXLegendImages::GetBitmap(5);
        COXLegendImages::GetBitmap(6);
        COXLegendImages::GetIcon(5, 16, 16);
    }
    EXPECT_EQ(asked, (std::map<int, int>{{50, 1}, {51, 1}, {60, 1}}));
}

}  // namespace
