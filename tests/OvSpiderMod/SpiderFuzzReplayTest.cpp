// Inputs that broke the page-URL rules, replayed through the fuzz target's own entry function
// (its checks included). Each row is named after the fault it pins.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

// The target's LLVMFuzzerTestOneInput, linked under this name (tests/CMakeLists.txt).
extern "C" int FuzzEntry_page_urls(const uint8_t* data, size_t size);

namespace {

struct Finding {
    const char* name;
    std::string input;
};

TEST(SpiderFuzzReplayTest, PageUrls) {
    const Finding findings[] = {
        // A range of a hundred million pages was expanded whole and took all memory; the
        // variants now stop at the page-URL bound.
        {"huge range", std::string("http://a.com/{1,100000000}\0p={1,100000000}", 42)},
        // 2002 address variants (a pattern whose bounds hold a '{') times four post-data variants:
        // 8008 page URLs, past the fuzzer's time limit on a loaded machine under the sanitizers.
        {"thousands of page URLs",
         std::string("a0{0\x91{011,02001,cp{a,c}q0\0\0\0pppppppppppppppppppppppppppppppppp\0\0\0\0004309\x19"
                     "pppppppppp\0\0\0\0004309\x19}00age={0,3}",
                     102)},
    };
    for (const Finding& finding : findings) {
        SCOPED_TRACE(finding.name);
        EXPECT_EQ(
            FuzzEntry_page_urls(reinterpret_cast<const uint8_t*>(finding.input.data()), finding.input.size()),
            0);
    }
}

}  // namespace
