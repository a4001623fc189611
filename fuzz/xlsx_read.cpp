// The .xlsx reader on any package: bytes through CZipReader (with a small entry bound) and
// COXXlsxReader. An input that starts with 'P' is the archive itself. Any other input holds the
// texts of the parts, separated by lines "----": xl/workbook.xml, xl/_rels/workbook.xml.rels,
// xl/worksheets/sheet1.xml and xl/sharedStrings.xml, which the target zips with libzip, so that
// the reader gets past the archive into the XML.
// Every answer is a workbook within Excel's bounds or a failure with a text.
#include <zip.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/ZipReader.h"
#include "OvAppDBAMod/AdoExcelSheet.h"
#include "OvAppDBAMod/OXXlsxReader.h"

#include "FuzzSupport.h"

namespace {

std::string Zip(const std::vector<std::pair<std::string, std::string>>& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    std::string out;
    if (!target)
        return out;
    zip_source_keep(target);
    if (zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error)) {
        for (const auto& [name, bytes] : parts)
            if (zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0))
                if (zip_file_add(archive, name.c_str(), source, 0) < 0)
                    zip_source_free(source);
        if (zip_close(archive) != 0)
            zip_discard(archive);
        else if (zip_source_open(target) == 0) {
            zip_source_seek(target, 0, SEEK_END);
            const zip_int64_t size = zip_source_tell(target);
            zip_source_seek(target, 0, SEEK_SET);
            if (size > 0) {
                out.resize(static_cast<size_t>(size));
                zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
            }
            zip_source_close(target);
        }
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 200000)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.empty() || bytes[0] != 'P') {
        static const char* names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels",
                                      "xl/worksheets/sheet1.xml", "xl/sharedStrings.xml"};
        std::vector<std::pair<std::string, std::string>> parts;
        size_t start = 0;
        for (const char* name : names) {
            size_t end = bytes.find("\n----\n", start);
            parts.emplace_back(
                name, bytes.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 6;
        }
        bytes = Zip(parts);
    }
    CZipReader package;
    package.SetEntryLimit(1 << 20);
    CString error;
    if (!package.OpenBytes(bytes, &error)) {
        Check(!error.IsEmpty());
        return 0;
    }
    std::vector<COXSheetData> sheets;
    if (!COXXlsxReader::Read(package, sheets, error)) {
        Check(!error.IsEmpty() && sheets.empty());
        return 0;
    }
    for (const COXSheetData& sheet : sheets) {
        const COXSheetCells::Range range = sheet.cells.UsedRange();
        Check(COXSheetCells::InBounds(range.firstRow, range.firstColumn));
        Check(
            COXSheetCells::InBounds(range.firstRow + range.rows - 1, range.firstColumn + range.columns - 1));
        Check(sheet.cells.Rows().size() <= static_cast<size_t>(COXSheetCells::kMaxRows));
        for (const COXCellRow& row : sheet.cells.Rows())
            for (const COXCell& cell : row.cells)
                if (cell.kind == COXCell::number)
                    Check(!CAdoExcelSheet::FormatNumber(cell.value).IsEmpty());
    }
    return 0;
}
