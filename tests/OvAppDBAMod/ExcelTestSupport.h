// Fixtures of the workbook tests, made in the test: .xlsx packages zipped with libzip from small
// XML texts, compound files built byte by byte, .xls files from a python3-xlwt script, and runs
// of LibreOffice headless. A missing tool fails the test with the package to install.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/AdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "common/ScratchFolder.h"

namespace excel_test {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip archive of the parts, in order; empty when libzip fails.
inline std::string ZipBytes(const Parts& parts) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    std::string out;
    if (archive) {
        for (const auto& [name, bytes] : parts) {
            zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        if (zip_close(archive) == 0 && zip_source_open(target) == 0) {
            zip_source_seek(target, 0, SEEK_END);
            const zip_int64_t size = zip_source_tell(target);
            zip_source_seek(target, 0, SEEK_SET);
            out.resize(static_cast<size_t>(size));
            zip_source_read(target, out.data(), static_cast<zip_uint64_t>(size));
            zip_source_close(target);
        }
    }
    zip_source_free(target);
    zip_error_fini(&error);
    return out;
}

inline const char* kRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

// A workbook part listing the sheets (name, relationship id) in order.
inline std::string WorkbookXml(const std::vector<std::pair<std::string, std::string>>& sheets) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>";
    int n = 1;
    for (const auto& [name, id] : sheets)
        xml += "<sheet name=\"" + name + "\" sheetId=\"" + std::to_string(n++) + "\" r:id=\"" + id + "\"/>";
    return xml + "</sheets></workbook>";
}

// A relationships part: (id, type tail such as "worksheet", target).
inline std::string RelsXml(const std::vector<std::vector<std::string>>& rels) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (const auto& rel : rels)
        xml += "<Relationship Id=\"" + rel[0] + "\" Type=\"" + kRelType + "/" + rel[1] + "\" Target=\"" +
               rel[2] + "\"/>";
    return xml + "</Relationships>";
}

// A worksheet part around the rows' markup.
inline std::string SheetXml(const std::string& rows) {
    return "<?xml version=\"1.0\"?>\n<worksheet "
           "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           "<sheetData>" +
           rows + "</sheetData></worksheet>";
}

// A package of one sheet "Data" with the rows and the shared strings part (none when empty).
inline std::string OneSheetXlsx(const std::string& rows, const std::string& sharedStrings = std::string()) {
    Parts parts = {{"xl/workbook.xml", WorkbookXml({{"Data", "rId1"}})},
                   {"xl/_rels/workbook.xml.rels", RelsXml({{"rId1", "worksheet", "worksheets/sheet1.xml"}})},
                   {"xl/worksheets/sheet1.xml", SheetXml(rows)}};
    if (!sharedStrings.empty())
        parts.push_back({"xl/sharedStrings.xml", sharedStrings});
    return ZipBytes(parts);
}

// A compound file (version 3, 512-byte sectors) whose root holds one stream of 4096 bytes
// under the name; enough for a reader to find its way to the stream.
inline std::string CompoundFile(const std::u16string& streamName) {
    auto put32 = [](std::string& s, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto put16 = [](std::string& s, size_t at, uint16_t v) {
        s[at] = static_cast<char>(v & 0xFF);
        s[at + 1] = static_cast<char>(v >> 8);
    };
    const uint32_t end = 0xFFFFFFFE, free = 0xFFFFFFFF, fat = 0xFFFFFFFD;
    std::string file(512 * 11, '\0');
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(file.data(), signature, 8);
    put16(file, 24, 0x3E);
    put16(file, 26, 3);
    put16(file, 28, 0xFFFE);
    put16(file, 30, 9);
    put16(file, 32, 6);
    put32(file, 44, 1);     // FAT sectors
    put32(file, 48, 1);     // first directory sector
    put32(file, 56, 4096);  // mini stream cutoff
    put32(file, 60, end);   // no mini FAT
    put32(file, 68, end);   // no DIFAT sectors
    put32(file, 76, 0);     // the FAT is sector 0
    for (int i = 1; i < 109; ++i)
        put32(file, 76 + 4 * i, free);
    auto sector = [](int n) { return static_cast<size_t>(512 * (n + 1)); };
    for (int i = 0; i < 128; ++i)
        put32(file, sector(0) + 4 * i, free);
    put32(file, sector(0), fat);
    put32(file, sector(0) + 4, end);
    for (int i = 2; i < 10; ++i)
        put32(file, sector(0) + 4 * i, i == 9 ? end : static_cast<uint32_t>(i + 1));
    auto entry = [&](int index, const std::u16string& name, int type, uint32_t child, uint32_t start,
                     uint32_t size) {
        size_t at = sector(1) + 128 * index;
        for (size_t k = 0; k < name.size(); ++k)
            put16(file, at + 2 * k, name[k]);
        put16(file, at + 64, static_cast<uint16_t>(2 * (name.size() + 1)));
        file[at + 66] = static_cast<char>(type);
        file[at + 67] = 1;  // black
        put32(file, at + 68, free);
        put32(file, at + 72, free);
        put32(file, at + 76, child);
        put32(file, at + 116, start);
        put32(file, at + 120, size);
    };
    entry(0, u"Root Entry", 5, 1, end, 0);
    entry(1, streamName, 2, free, 2, 4096);
    for (int i = 2; i < 4; ++i) {
        size_t at = sector(1) + 128 * i;
        put32(file, at + 68, free);
        put32(file, at + 72, free);
        put32(file, at + 76, free);
    }
    for (size_t i = sector(2); i < file.size(); ++i)
        file[i] = static_cast<char>('a' + i % 26);
    return file;
}

// Runs the program with the arguments, its output to /dev/null, waiting at most the seconds;
// its exit status, or -1 when it could not start or ran past the bound (then killed).
inline int RunProgram(const std::vector<std::string>& arguments, int seconds,
                      const std::string& folder = "") {
    std::vector<std::string> args = arguments;
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int status = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
}

// The Debian Python, which has python3-xlwt (a Python of the user's may come first in PATH).
inline const char* kPython = "/usr/bin/python3";

// Every cell of every sheet as "sheet!row,column=value", plus each sheet's used range, through
// the interface: what a reader of the workbook sees.
struct SheetView {
    std::string name;
    int firstRow, firstColumn, rows, columns;
};

inline SheetView ViewOf(IAdoExcelSheet* sheet) {
    return SheetView{sheet->GetName().ToUtf8().str(), sheet->GetFirstUsedRow(), sheet->GetFirstUsedColumn(),
                     sheet->GetUsedRowCount(), sheet->GetUsedColumnCount()};
}

}  // namespace excel_test
