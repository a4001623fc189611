// A parse tree written out node by node, to compare what two builds of the parsers make.
#pragma once

#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/Format.h"

namespace bench {

// Every node of the tree below element, one a line: depth, type, flags, data, blank before,
// text, raw text and the attributes.
inline void DumpTree(const COXParserElement& element, CString& out) {
    std::vector<std::pair<const COXParserObject*, int>> stack{{&element, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        out += FormatText(L"%d %d %u %u %d [", depth, node->GetType(), node->GetFlags(), node->GetData(),
                          node->HasBlankBefore() ? 1 : 0);
        out += node->GetText() + L"] [" + node->GetAttributeStr() + L"]";
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            const auto* parent = static_cast<const COXParserElement*>(node);
            for (int a = 0; a < parent->NumAttributes(); ++a) {
                const COXAttribute* attribute = parent->Attribute(a);
                out += FormatText(L" %d:", attribute->GetAttributeType()) + attribute->GetName() + L"=" +
                       attribute->GetStringValue();
            }
            for (int c = parent->NumObjects() - 1; c >= 0; --c)
                stack.emplace_back(parent->Object(c), depth + 1);
        }
        out += L"\n";
    }
}

}  // namespace bench
