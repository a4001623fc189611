// Helpers of the COXMarkup tests: readable views of a document's index.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"

// Failures print the text, not the bytes of the object.
inline void PrintTo(const CString& text, std::ostream* out) {
    *out << testing::PrintToString(text.str());
}

namespace oxmarkup_test {

// The element tree as "a(b c(d))", walked with FindElem, IntoElem and OutOfElem from the top.
inline std::wstring Tree(COXMarkup doc) {
    std::wstring out;
    doc.ResetPos();
    int depth = 0;
    bool first = true;
    for (;;) {
        if (doc.FindElem()) {
            if (!first)
                out += L' ';
            out += doc.GetTagName().str();
            first = false;
            if (doc.IntoElem()) {
                if (doc.FindElem()) {
                    doc.ResetMainPos();
                    out += L'(';
                    first = true;
                    ++depth;
                } else {
                    doc.OutOfElem();
                }
            }
            continue;
        }
        if (depth == 0 || !doc.OutOfElem())
            break;
        out += L')';
        first = false;
        --depth;
    }
    return out;
}

// Every node with FindNode, level by level: type, name, value and, for elements, the raw
// markup and attributes. Any stale offset shows up here.
inline void WalkNodes(COXMarkup& doc, std::wstring& out, int depth) {
    while (int type = doc.FindNode()) {
        out += std::wstring(depth * 2, L' ') + std::to_wstring(type) + L" " + doc.GetTagName().str() + L"=";
        if (type != COXMarkup::XNT_ELEMENT) {
            out += doc.GetData().str() + L"\n";
            continue;
        }
        out += doc.GetSubDoc().str() + L"|" + doc.GetData().str();
        for (int n = 0; !doc.GetAttribName(n).IsEmpty(); ++n)
            out += L" @" + doc.GetAttribName(n).str() + L"=" + doc.GetAttrib(doc.GetAttribName(n)).str();
        out += L"\n";
        if (doc.IntoElem()) {
            WalkNodes(doc, out, depth + 1);
            doc.OutOfElem();
        }
    }
}

inline std::wstring Nodes(COXMarkup doc) {
    std::wstring out;
    doc.ResetPos();
    WalkNodes(doc, out, 0);
    return out;
}

// The edited document navigates exactly as a fresh parse of its text: no offset went stale.
inline void ExpectSameAsFreshParse(const COXMarkup& doc) {
    COXMarkup fresh(doc.GetDocFlags());
    fresh.SetDoc(doc.GetDoc());
    EXPECT_EQ(Nodes(doc), Nodes(fresh)) << "document: " << testing::PrintToString(doc.GetDoc().str());
    EXPECT_EQ(Tree(doc), Tree(fresh));
}

}  // namespace oxmarkup_test
