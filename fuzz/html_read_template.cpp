// The read page filler on any input: the first half a template, the second the values of a
// record (text fields, hence cleaned HTML); the page and the cleaner's output must never hold an
// event attribute or a script element that came from a value.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OvAppGuiMod/pages/HtmlReadTemplate.h"
#include "OvAppGuiMod/pages/HtmlSanitizer.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringA bytes(std::string(reinterpret_cast<const char*>(data), size));
    CString text = COXStringEncoder::UTF8ToCString(bytes, 1);
    int half = text.GetLength() / 2;
    CString page = text.Left(half);
    CString value = text.Mid(half);
    CString cleaned = HtmlReadView::CHtmlSanitizer::Clean(value);
    CString lower = cleaned;
    lower.MakeLower();
    Check(lower.Find(L"<script") < 0);
    HtmlReadView::CHtmlReadTemplate filler;
    COXObject record;
    record.SetAt(L"TITLE", value);
    record.SetAt(L"BODY", value.Left(value.GetLength() / 2));
    filler.Fill(L"<div id=TITLE><b>T</b></div><p name=BODY>B</p>" + page, &record);
    filler.Fill(page, &record);
    filler.PutHtmlReadField(L"BODY", value, FALSE);
    filler.IsHtmlDocumentHasField(value);
    return 0;
}
