// What the workbook writers over libxlsxwriter need to tell a whole workbook by its lengths
// (COXSheetText::CheckWrittenWorkbook): a constant-memory sheet's rows flushed before the workbook
// closes, and the library's footer of a sheet, learnt once from a sheet of one cell. The library
// ignores failed writes of its temporary files. Header-only: both writers (the database module's
// and the export's) use it; call within the writer's "C" numbers scope.
#pragma once

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/Path.h"

namespace XlsxSheetRows {

// The sheet's pending row written and its rows' file flushed: their bytes and the least the
// library's first write of the sheet's part covers (its stdio buffer, the file system's block up to
// 4 KB). failed when a write of the rows failed; bytes -1 when they cannot be told.
inline COXSheetText::SheetRows Flush(lxw_worksheet* sheet, bool& failed) {
    COXSheetText::SheetRows rows;
    failed = false;
    if (!sheet || !sheet->optimize_tmpfile)
        return rows;
    if (sheet->optimize_row)
        lxw_worksheet_write_single_row(sheet);
    FILE* file = sheet->optimize_tmpfile;
    if (fflush(file) != 0 || ferror(file)) {
        failed = true;
        return rows;
    }
    const off_t end = ftello(file);
    struct stat status {};
    if (end < 0 || fstat(fileno(file), &status) != 0 || status.st_size != end || status.st_blksize <= 0)
        return rows;
    rows.bytes = end;
    rows.firstWrite = static_cast<std::size_t>(std::min<blksize_t>(status.st_blksize, 4096));
    return rows;
}

// The bytes the library writes after a constant-memory sheet's rows, from a sheet of one cell
// assembled once into memory by the library's own sheet writer (no workbook, no package); 0 when
// that fails (the writers then read their sheets through).
inline std::size_t Footer() {
    static std::atomic<std::size_t> known{0};
    std::size_t footer = known.load();
    if (footer)
        return footer;
    std::error_code code;
    std::string tmp = std::filesystem::temp_directory_path(code).string();
    if (code)
        return 0;
    std::uint16_t active = 0, first = 0;
    lxw_worksheet_init_data init{};
    init.optimize = LXW_TRUE;
    init.tmpdir = tmp.data();
    init.active_sheet = &active;
    init.first_sheet = &first;
    init.name = strdup("Sheet1");  // the sheet frees its names
    init.quoted_name = strdup("Sheet1");
    lxw_worksheet* sheet = init.name && init.quoted_name ? lxw_worksheet_new(&init) : nullptr;
    if (!sheet) {
        std::free(init.name);
        std::free(init.quoted_name);
        return 0;
    }
    bool failed = true;
    COXSheetText::SheetRows rows;
    if (worksheet_write_number(sheet, 0, 0, 1, nullptr) == LXW_NO_ERROR)
        rows = Flush(sheet, failed);
    char* text = nullptr;
    std::size_t length = 0;
    FILE* memory = failed || rows.bytes < 0 ? nullptr : open_memstream(&text, &length);
    if (memory) {
        sheet->file = memory;
        lxw_worksheet_assemble_xml_file(sheet);
        sheet->file = nullptr;
        if (std::fclose(memory) == 0 && text)
            footer = COXSheetText::SheetFooter(std::string_view(text, length), rows.bytes);
    } else if (sheet->optimize_tmpfile) {
        // Only the assembly closes the rows' temporary file.
        std::fclose(sheet->optimize_tmpfile);
        sheet->optimize_tmpfile = nullptr;
    }
    std::free(text);
    lxw_worksheet_free(sheet);
    known.store(footer);
    return footer;
}

}  // namespace XlsxSheetRows
