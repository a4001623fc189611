// Article recognition on any page: the recogniser's own steps, what the page states about itself
// (JSON-LD, meta, <time>), content scoring and the date reader. The input is UTF-8 text (zero
// units made spaces); its first line also serves as the page's address.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include "FuzzSupport.h"

namespace {

// An answered date is "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" and reads back.
void CheckDate(const CString& date) {
    if (date.IsEmpty())
        return;
    Check(date.GetLength() == 10 || date.GetLength() == 19);
    long long time = 0;
    Check(COvSpiderHelper::ParseDateTimeText(date, &time, 0) == 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    CString page(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    page.Replace(L'\0', L' ');
    const int line = page.Find(L'\n');
    const CString url = line < 0 ? page : page.Left(line);

    SpiderKParser::COXParserMemory memory;
    SpiderKParser::COXTextParser parser;
    parser.SetParserMemory(&memory, 0);
    const int found = parser.ParseArticle(page, L"", url, L"Content-Type: text/html\r\nContent-Language: en");
    Check(found == 0 || found == 1);
    const auto& block = parser.GetTextBlock();
    if (!found)
        Check(block.strBodyText.IsEmpty() && block.strTitle.IsEmpty());
    // Line breaks written as CR LF at most double what the page holds.
    Check(block.strBodyText.GetLength() <= 2 * page.GetLength() + 2);

    for (const wchar_t* language : {L"", L"en-US", L"de"}) {
        const SpiderKParser::COXDateReader reader(language);
        int at = -1;
        CheckDate(reader.FindInText(page, &at));
        Check(at < page.GetLength());
        CheckDate(reader.ReadValue(url));
        CheckDate(reader.FromUrl(url));
    }
    return 0;
}
