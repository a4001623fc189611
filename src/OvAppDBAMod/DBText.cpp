#include "OvAppDBAMod/DBText.h"

namespace DBText {

CString FromEngine(std::string_view bytes) {
    CString text = CString::FromUtf8(bytes);
    // The decoder writes U+FFFD for a bad sequence; valid UTF-8 may hold that character too, so
    // only a text that does not encode back to the same bytes was not UTF-8.
    if (text.Find(L'\xFFFD') >= 0 && text.ToUtf8().view() != bytes)
        return CString::FromAnsi(bytes);
    return text;
}

CString FromEngine(const char* text) {
    return text ? FromEngine(std::string_view(text)) : CString();
}

}  // namespace DBText
