// The markup parser on any input: the bytes as the HTTP client decodes them, parsed and written
// back. The tree never nests deeper than the parser's cap.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXParser.h"

#include "FuzzSupport.h"

namespace {

// The deepest element level below element, walked without recursion.
int DeepestLevel(COXParserElement* root) {
    int deepest = 0;
    std::vector<COXParserElement*> pending{root};
    while (!pending.empty()) {
        COXParserElement* element = pending.back();
        pending.pop_back();
        for (int i = 0; i < element->NumObjects(); ++i) {
            COXParserObject* node = element->Object(i);
            if (node->GetType() != COXParserObject::OX_ELEMENT)
                continue;
            deepest = std::max(deepest, node->GetLevel());
            pending.push_back(static_cast<COXParserElement*>(node));
        }
    }
    return deepest;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringA bytes(std::string(reinterpret_cast<const char*>(data), size));
    CString text = COXStringEncoder::UTF8ToCString(bytes, 1);
    COXParser parser;
    Check(parser.Parse(text) == 1);
    Check(DeepestLevel(parser.Root()) <= COXParser::kMaxElementLevel + 1);
    CString out;
    parser.WriteString(out);
    Check(parser.Root()->NumObjects() == 0 || !out.IsEmpty());
    return 0;
}
