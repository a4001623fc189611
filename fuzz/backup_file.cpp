// The site backup file: any bytes as the file, read with its one-entry bound, then the document
// loaded and walked as the restore walks it (items, site rule texts, sheets, fields, channels).
// An input whose first byte is 'D' is the document itself, packed as a proper backup first, so
// that the loading is reached.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

namespace {

// Expects the cursor on a sheet element and, once inside, steps out again before returning, so the
// caller's position is back at the item's level.
void WalkSheet(COXMarkup& document) {
    if (!document.IntoElem())
        return;
    // Named apart from the caller's "item" mark, which must survive this call. Going back to it
    // lets SHEETFIELDS be found whether it stands before or after SHEETINFO, or when SHEETINFO is
    // absent.
    document.SavePos(L"sheet");
    if (document.FindElem(L"SHEETINFO")) {
        COXObject bag;
        COXStringHelper::ParseProperty(document.GetData(), &bag, 1);
    }
    document.RestorePos(L"sheet");
    if (document.FindElem(L"SHEETFIELDS") && document.IntoElem()) {
        while (document.FindElem(L"FIELD_ITEM")) {
            COXObject field;
            COXStringHelper::ParseProperty(document.GetData(), &field, 1);
        }
        document.OutOfElem();
    }
    document.OutOfElem();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One file per process, named by its id so that fuzzers running side by side don't overwrite
    // each other's; each input replaces its content.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("fuzz-backup-" + std::to_string(::getpid()) + ".dat"))
            .string();
    std::string bytes(reinterpret_cast<const char*>(data), size);
    const CString file = CString::FromUtf8(path);
    if (!bytes.empty() && bytes[0] == 'D') {
        Check(CZipFile::ZipString(CStringA(bytes.substr(1)), file, L"sites.xml") == 1);
    } else {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the file is read back.
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    CStringA document;
    CString error;
    const size_t bound = 64 * 1024;
    const int read = CZipFile::UnZipOnlyString(file, L"sites.xml", document, bound, error);
    Check(read == 0 || read == 1);
    Check(static_cast<size_t>(document.GetLength()) <= bound);
    // A failed read must leave no partial text and must name the file in its error.
    Check(read == 1 || (document.IsEmpty() && error.Find(file) >= 0));
    if (read != 1)
        return 0;
    COXMarkup markup;
    // The length is passed along, so a zero byte inside the document doesn't cut it short.
    if (!markup.SetDoc(CString::FromUtf8(std::string_view(document.GetString(), document.GetLength()))))
        return 0;
    markup.ResetPos();
    if (!markup.FindElem(L"ROOT") || !markup.IntoElem())
        return 0;
    while (markup.FindElem(L"SPIDERSITE_ITEM")) {
        if (!markup.IntoElem())
            continue;
        markup.SavePos(L"item");
        for (const wchar_t* element : {L"SPIDERSHEET", L"SPIDERSUBSHEET"}) {
            // Each search starts from the item's beginning, so the two sheet kinds are found in
            // either order.
            markup.RestorePos(L"item");
            if (markup.FindElem(element))
                WalkSheet(markup);
        }
        markup.RestorePos(L"item");
        if (markup.FindElem(L"ITEMINFO")) {
            COXObject item;
            COXStringHelper::ParseProperty(markup.GetData(), &item, 1);
            CStringArray entries;
            COXStringHelper::Split(item.GetValue(L"PARENTNAMES"), L";", entries);
        }
        // Back to the level of the items; otherwise the next search would run among this item's
        // children.
        markup.OutOfElem();
    }
    return 0;
}
