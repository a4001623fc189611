// The regular-expression operations and the regular-expression extractors on any pattern and text.
// The input is a flag byte, then a pattern and a text separated by the first zero byte, both
// UTF-8. Flag bit 0 reads the text as raw 32-bit units instead (so that surrogates and values
// beyond U+10FFFF reach the engine); bit 1 runs the interpreter instead of JIT code.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoPlatform/core/CodePage.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 8192)
        return 0;
    static bool limited = [] {
        // Small limits keep each input fast; run-away patterns must end as no match.
        COXRegExpression::SetMatchLimit(100000);
        COXRegExpression::SetHeapLimit(4096);
        return true;
    }();
    (void)limited;

    const uint8_t flags = data[0];
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t zero = input.find('\0');
    CString pattern(Utf8ToWide(input.substr(0, zero)));
    std::string_view rest = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
    CString text = (flags & 1) ? RawUnits(rest) : CString(Utf8ToWide(rest));
    static bool jit = true;
    if (jit != !(flags & 2)) {
        jit = !(flags & 2);
        COXRegExpression::SetJitEnabled(jit);
    }

    int start = -1, end = -1;
    if (COXRegExpression::IsMatched(text, pattern, &start, &end))
        Check(start == 0 && end == text.GetLength());

    int position = -1;
    CString found = COXRegExpression::FindString(text, pattern, &position, flags >> 2);
    if (!found.IsEmpty())
        Check(position >= 0 && text.Mid(position, found.GetLength()) == found);

    CStringArray values;
    CUIntArray positions;
    COXRegExpression::ExtractMatchValue(text, pattern, values, &positions);
    Check(values.GetSize() == positions.GetSize());
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        Check(values[i].IsEmpty() ||
              text.Mid(static_cast<int>(positions[i]), values[i].GetLength()) == values[i]);

    COXRegExpression::ExtractMatchExpress(text, pattern, values, &positions);
    Check(values.GetSize() == positions.GetSize());
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
        Check(text.Mid(static_cast<int>(positions[i]), values[i].GetLength()) == values[i]);

    CString first = COXRegExpression::GetFirstMatchValue(text, pattern);
    Check(first.IsEmpty() || text.Find(first) >= 0);

    CString replaced(text);
    COXRegExpression::ReplaceString(replaced, pattern, L"[$1|${2}|$$|$0|$]");
    COXRegExpression::ReadInitString(text, pattern);

    COXExtractValue::ExtractValueByRegulator(text, pattern);
    COXExtractValue::ExtractValueByFieldTag(text, pattern);
    return 0;
}
