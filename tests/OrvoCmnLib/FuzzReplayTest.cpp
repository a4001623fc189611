// Inputs that broke a parser, replayed through the fuzz targets' own entry functions (each
// target's checks included). Each row is named after the fault it pins.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The targets' LLVMFuzzerTestOneInput, linked under these names (tests/CMakeLists.txt).
extern "C" int FuzzEntry_html_parser(const uint8_t* data, size_t size);

namespace {

struct Finding {
    const char* name;
    std::string input;
};

void Replay(int (*entry)(const uint8_t*, size_t), const Finding& finding) {
    SCOPED_TRACE(finding.name);
    EXPECT_EQ(entry(reinterpret_cast<const uint8_t*>(finding.input.data()), finding.input.size()), 0);
}

}  // namespace

TEST(FuzzReplayTest, HtmlParser) {
    const Finding findings[] = {
        // A title holding the head element: moving the title into the head would have made
        // the head its own ancestor (the root takes the title instead).
        {"title around the head", "<div><title><head></head>x"},
    };
    for (const Finding& finding : findings)
        Replay(FuzzEntry_html_parser, finding);
}
