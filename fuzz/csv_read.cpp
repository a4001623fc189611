// The CSV reader on any file. Byte 0 chooses the setting: bits 0-1 the column count (none, 0, 2,
// -1), bit 2 a record bound of 64 characters, bits 3-4 a charset named (none, GB18030,
// UTF-16LE, UTF-8); the rest is the file. Reading runs to the end, going on after records with a
// status, as a caller's loop does; every record answers within the statuses the reader has.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/OXCsvFile.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 200000)
        return 0;
    static const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("orvo_fuzz_csv_" + std::to_string(getpid()) + ".csv");
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    const unsigned options = data[0];
    COXCsvFile csv;
    if (!csv.Open(FromFsPath(file), 0, nullptr))
        return 0;
    static const int counts[] = {-2, 0, 2, -1};
    if (counts[options & 3] != -2)
        csv.SetColumnCount(counts[options & 3]);
    if (options & 4)
        csv.SetRecordLimit(64);
    static const wchar_t* charsets[] = {nullptr, L"GB18030", L"UTF-16LE", L"UTF-8"};
    if (const wchar_t* charset = charsets[(options >> 3) & 3])
        Check(csv.SetCharset(charset) == 1);
    for (int pass = 0; pass < 2; ++pass) {
        size_t records = 0;
        for (;;) {
            const int answer = csv.ReadRecord();
            const int status = csv.GetStatus();
            Check(answer == (status == 0 ? answer : 0));
            Check(status == 0 || status == 5 || status == 6 || status == 7);
            if (!answer && status == 0)
                break;
            Check(++records <= size + 1);  // every record takes at least one line
            CString value;
            for (int i = 0; i < csv.GetColumnCount(); ++i)
                csv.GetField(i, value);
        }
        csv.SeekToBegin();
    }
    return 0;
}
