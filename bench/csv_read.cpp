// CSV reading benchmark: a file of about 40 MB in a temporary folder, 200,000 records of 8 fields
// of UTF-8 text with Chinese, commas and doubled quotes inside quoted fields, and 1% of the fields
// over two lines. Ours: COXCsvFile, ReadRecord and GetField of every column into a reused array
// of CString. The peer: libcsv's csv_parse over 64 KB reads, its field callback decoding each
// field from UTF-8 into a reused array of std::wstring. Both count records and sum the field
// lengths, which must agree. The sides alternate rounds; each side's median counts. Prints
// "ratio: X" last: the peer's time over ours (higher is better).
// Usage: bench_csv_read [records] [rounds]
#include <csv.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OvAppDBAMod/OXCsvFile.h"

#include "BenchSupport.h"

namespace {

constexpr int kFields = 8;

// The value of field c of record r, as it is written in the file.
void AppendField(std::string& out, int r, int c) {
    const unsigned n = static_cast<unsigned>(r) * kFields + static_cast<unsigned>(c);
    if (n % 100 == 37) {  // 1% of the fields over two lines
        out += "\"第一行 line " + std::to_string(r) + "\n第二行, \"\"two\"\"\"";
        return;
    }
    switch (c) {
        case 0:
            out += std::to_string(r + 100000);
            break;
        case 1:
            out += "新闻标题第" + std::to_string(r) + "条 headline";
            break;
        case 2:
            out += "\"Smith, John " + std::to_string(r % 977) + "\"";
            break;
        case 3:
            out += "\"He said \"\"hi\"\" 中文 " + std::to_string(r % 31) + "\"";
            break;
        case 4:
            out += "https://news.example.cn/" + std::to_string(r) + ".html";
            break;
        case 5:
            out += "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10) + " 12:30:00";
            break;
        case 6:
            out += "\"北京, 上海, 广州 " + std::to_string(r % 13) + "\"";
            break;
        default:
            out += "\"正文 body text, with commas, 数据 " + std::to_string(r) + " 关于\"";
            break;
    }
}

bool WriteFile(const std::filesystem::path& path, int records) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    std::string line;
    for (int r = 0; r < records && file; ++r) {
        line.clear();
        for (int c = 0; c < kFields; ++c) {
            if (c)
                line += ',';
            AppendField(line, r, c);
        }
        line += '\n';
        file.write(line.data(), static_cast<std::streamsize>(line.size()));
    }
    return static_cast<bool>(file);
}

struct Counts {
    size_t records = 0;
    size_t chars = 0;
};

Counts ReadOurs(const std::filesystem::path& path) {
    Counts counts;
    COXCsvFile csv;
    if (!csv.Open(CString::FromUtf8(path.string()), 0, nullptr))
        return counts;
    std::vector<CString> values(kFields);
    while (csv.ReadRecord() || csv.GetStatus() != 0) {
        ++counts.records;
        const int columns = std::min(csv.GetColumnCount(), kFields);
        for (int i = 0; i < columns; ++i) {
            csv.GetField(i, values[static_cast<size_t>(i)]);
            counts.chars += static_cast<size_t>(values[static_cast<size_t>(i)].GetLength());
        }
    }
    return counts;
}

// UTF-8 to UTF-32 into out, as a plain decoder does it.
void DecodeUtf8(const unsigned char* s, size_t n, std::wstring& out) {
    out.clear();
    for (size_t i = 0; i < n;) {
        unsigned c = s[i];
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        c = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        for (int k = 1; k <= extra && i + k < n; ++k)
            c = (c << 6) | (s[i + k] & 0x3F);
        out.push_back(static_cast<wchar_t>(c));
        i += static_cast<size_t>(extra) + 1;
    }
}

struct PeerState {
    std::vector<std::wstring> values = std::vector<std::wstring>(kFields);
    int column = 0;
    Counts counts;
};

void PeerField(void* data, size_t size, void* user) {
    auto* state = static_cast<PeerState*>(user);
    std::wstring& value = state->values[static_cast<size_t>(state->column % kFields)];
    DecodeUtf8(static_cast<const unsigned char*>(data), size, value);
    state->counts.chars += value.size();
    ++state->column;
}

void PeerRecord(int, void* user) {
    auto* state = static_cast<PeerState*>(user);
    ++state->counts.records;
    state->column = 0;
}

Counts ReadPeer(const std::filesystem::path& path) {
    PeerState state;
    csv_parser parser;
    if (csv_init(&parser, 0) != 0)
        return state.counts;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file) {
        std::vector<char> buffer(65536);
        size_t n;
        while ((n = std::fread(buffer.data(), 1, buffer.size(), file)) > 0)
            csv_parse(&parser, buffer.data(), n, PeerField, PeerRecord, &state);
        csv_fini(&parser, PeerField, PeerRecord, &state);
        std::fclose(file);
    }
    csv_free(&parser);
    return state.counts;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::string folder = (std::filesystem::temp_directory_path() / "orvo-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(folder) / "records.csv";
    if (!WriteFile(path, records)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf("file: %d records x %d fields, %.1f MB\n", records, kFields, megabytes);

    Counts ours, peer;
    const auto seconds =
        bench::AlternateRounds(rounds, {[&] { ours = ReadOurs(path); }, [&] { peer = ReadPeer(path); }});
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::printf("ours: %zu records, %zu characters; peer: %zu records, %zu characters\n", ours.records,
                ours.chars, peer.records, peer.chars);
    if (ours.records != peer.records || ours.chars != peer.chars ||
        ours.records != static_cast<size_t>(records)) {
        std::fprintf(stderr, "the sides disagree\n");
        return 1;
    }
    const double oursSeconds = bench::Median(seconds[0]), peerSeconds = bench::Median(seconds[1]);
    for (int r = 0; r < rounds; ++r)
        std::printf("round %d: ours %.3f s, peer %.3f s\n", r + 1, seconds[0][static_cast<size_t>(r)],
                    seconds[1][static_cast<size_t>(r)]);
    std::printf("ours (COXCsvFile): median %.3f s, %.1f MB/s\n", oursSeconds, megabytes / oursSeconds);
    std::printf("peer (libcsv + UTF-8 decoding): median %.3f s, %.1f MB/s\n", peerSeconds,
                megabytes / peerSeconds);
    std::printf("ratio: %.2f\n", peerSeconds / oursSeconds);
    return 0;
}
