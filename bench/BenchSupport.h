// Helpers shared by the benchmarks: the load average at the start, reading corpus pages, a peer
// command's output, timing rounds that alternate between the sides compared and their median.
#pragma once

#include <time.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bench {

// Prints the load average of the last 1, 5 and 15 minutes, so that a figure can be read against
// how busy the machine was. Every benchmark calls it first.
inline void PrintLoadAverage() {
    double load[3];
    if (getloadavg(load, 3) == 3)
        std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    else
        std::printf("load average at start: unknown\n");
    std::fflush(stdout);
}

// The bytes of a page file, unpacked when it is gzip (zlib reads plain files as they are);
// empty when it cannot be read.
inline std::string ReadPage(const std::filesystem::path& path) {
    std::string bytes;
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file)
        return bytes;
    char buffer[65536];
    for (int n; (n = gzread(file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<size_t>(n));
    gzclose(file);
    return bytes;
}

// Every page of the folder (files whose name holds ".htm": plain or gzip), in name order; empty
// when the folder cannot be read.
inline std::vector<std::string> ReadPages(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().filename().string().find(".htm") != std::string::npos)
            paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<std::string> pages;
    for (const auto& path : paths)
        pages.push_back(ReadPage(path));
    return pages;
}

// Everything the shell command writes to its standard output; empty when it cannot start.
inline std::string CommandOutput(const std::string& command) {
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[65536];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

inline double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Seconds that work takes.
inline double Time(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return Seconds(std::chrono::steady_clock::now() - start);
}

// The processor time the calling thread spends on work, in seconds: its own instructions and the
// system calls it makes, without the time it waits for a processor while other programs run. A
// side that waits for the disk (fsync) is not charged for the wait, so the sides compared must
// make the same calls.
struct ThreadTimes {
    double wall = 0;
    double processor = 0;
};
inline double ThreadProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
inline ThreadTimes TimeThread(const std::function<void()>& work) {
    const double processor = ThreadProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    work();
    return {Seconds(std::chrono::steady_clock::now() - start), ThreadProcessorSeconds() - processor};
}

// Runs every side rounds times, the sides taking turns round by round; the side that opens a
// round moves on by one each round, so that on a busy machine no side always runs first (or
// right after the same other side). Returns the seconds of each round, [side][round].
inline std::vector<std::vector<double>> AlternateRounds(int rounds,
                                                        const std::vector<std::function<void()>>& sides) {
    std::vector<std::vector<double>> seconds(sides.size());
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < sides.size(); ++i) {
            size_t side = (static_cast<size_t>(r) + i) % sides.size();
            seconds[side].push_back(Time(sides[side]));
        }
    return seconds;
}

// The best (fastest) round of each side of AlternateRounds.
inline std::vector<double> BestOfAlternateRounds(int rounds,
                                                 const std::vector<std::function<void()>>& sides) {
    std::vector<double> best;
    for (const std::vector<double>& side : AlternateRounds(rounds, sides))
        best.push_back(side.empty() ? 0.0 : *std::min_element(side.begin(), side.end()));
    return best;
}

// The round with the lowest Total() of one side's rounds (not empty), for benchmarks that time
// the phases of a round apart.
template <class Round>
const Round& BestRound(const std::vector<Round>& rounds) {
    return *std::min_element(rounds.begin(), rounds.end(),
                             [](const Round& a, const Round& b) { return a.Total() < b.Total(); });
}

// The median of the values (the mean of the middle two for an even count); 0 when empty.
inline double Median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Takes "name value" out of args: the value, or empty when the option is absent.
inline std::string TakeOption(std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == name) {
            std::string value = args[i + 1];
            args.erase(args.begin() + static_cast<std::ptrdiff_t>(i),
                       args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
            return value;
        }
    return {};
}

}  // namespace bench
