// Small helpers shared by the fuzz targets.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/String.h"

// Stops the run as a crash when condition fails.
inline void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

// The bytes read as raw 32-bit units (a trailing partial unit dropped), zero units made spaces:
// surrogates and values beyond U+10FFFF reach the code as they are.
inline CString RawUnits(std::string_view bytes) {
    std::wstring text(bytes.size() / 4, L'\0');
    if (!text.empty())
        std::memcpy(text.data(), bytes.data(), text.size() * 4);
    for (wchar_t& c : text)
        if (c == 0)
            c = L' ';  // text never holds a terminator
    return CString(std::move(text));
}

// A copy of a document that also tells where its main element lies in the text: two indexes of
// the same text agree on every element's markup exactly when they agree on these offsets, which
// are compared without copying each element's whole subtree text.
class MarkupProbe : public COXMarkup {
public:
    explicit MarkupProbe(const COXMarkup& doc) : COXMarkup(doc) {}

    // Start and length of the main element's markup; 0, 0 without a main element.
    std::pair<int, int> MainExtent() const {
        if (!m_iPos)
            return {0, 0};
        return {x_Start(m_iPos), m_aPos[m_iPos].nLength};
    }
};

// Appends the element found last: "name|start+length|data", then "@name=value" for its attributes.
inline void AppendElement(std::wstring& out, MarkupProbe& doc) {
    auto [start, length] = doc.MainExtent();
    out += doc.GetTagName().str() + L'|' + std::to_wstring(start) + L'+' + std::to_wstring(length) + L'|' +
           doc.GetData().str();
    for (int n = 0; n < 64; ++n) {
        CString name = doc.GetAttribName(n);
        if (name.IsEmpty())
            break;
        out += L'@' + name.str() + L'=' + doc.GetAttrib(name).str();
    }
}

// Appends "type:name=data" for every top-level node; leaves the document at its last one.
inline void AppendTopLevelNodes(std::wstring& out, COXMarkup& doc) {
    doc.ResetPos();
    while (int type = doc.FindNode())
        out += std::to_wstring(type) + L':' + doc.GetTagName().str() + L'=' + doc.GetData().str() + L'\n';
}
