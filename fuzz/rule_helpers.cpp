// The rule helpers that read texts from pages and rules, on any input: character references,
// the noise test, the request hash, path pieces, extensions and parameter lists. The input is
// UTF-8 text (zero units made spaces).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16384)
        return 0;
    CString text(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    text.Replace(L'\0', L' ');  // text never holds a terminator

    CString decoded = COvSpiderHelper::ReplaceHtmlEntity(text);
    // Decoding only shortens: every reference stands for at most its own length.
    Check(decoded.GetLength() <= text.GetLength());
    if (text.Find(L'&') < 0 && text.Find(L'\r') < 0)
        Check(decoded == text);

    int noise = COvSpiderHelper::IsNoiseString(text);
    Check(noise == 0 || noise == 1);

    CURLItem item;
    item.m_strURL = text;
    CString hash = COvSpiderHelper::MakeURLHash(item);
    Check(hash.GetLength() == 40 || hash.IsEmpty());

    CStringArray pieces;
    COvSpiderHelper::SplitURLToPath(text, pieces);
    for (const CString& piece : pieces)
        Check(!piece.IsEmpty());

    CString extension = COvSpiderHelper::GetFileExtFromURL(text);
    Check(extension.Find(L'/') < 0);

    COXObject params;
    int read = COvSpiderHelper::InitParamsToProps(text, &params);
    Check(read == 0 || read == 1);
    COXObject urlParams;
    Check(COvSpiderHelper::ParseURLParamToProp(text, &urlParams) == (text.IsEmpty() ? 0 : 1));
    return 0;
}
