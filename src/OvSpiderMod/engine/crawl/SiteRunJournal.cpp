/*
 * Turns a set of site ids into a small text file and back, replacing the whole list at each save
 * and keeping no state between calls.
 */
#include "OvSpiderMod/engine/crawl/SiteRunJournal.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "OrvoCmnDll/foundation/OXProgramBeat.h"
#include "OrvoPlatform/core/Path.h"

namespace SiteRunJournal {

CString Path() {
    return PathJoinInside(GetAppFolder() + L"/appdat", L"spidersites.run");
}

bool Save(const std::set<int>& siteIds) {
    const std::string target = Path().ToUtf8().GetString();
    if (target.empty())
        return false;
    // Removing a file that is not there fails, so the probe decides: nothing left to open counts
    // as success, since a later load then yields no ids.
    if (siteIds.empty())
        return std::remove(target.c_str()) == 0 || !std::ifstream(target).good();
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), error);
    const std::string temporary = target + ".new";
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (int id : siteIds)
            out << id << '\n';
        // The close writes out what is still buffered, so a full disk may show in fail() only
        // after it.
        out.close();
        written = !out.fail();
    }
    if (written && std::rename(temporary.c_str(), target.c_str()) == 0)
        return true;
    // A write cut short (a full disk) leaves the journal before it, and no part file beside it.
    std::remove(temporary.c_str());
    return false;
}

std::vector<int> Load() {
    std::vector<int> ids;
    const std::string target = Path().ToUtf8().GetString();
    if (target.empty())
        return ids;
    std::ifstream in(target);
    std::string line;
    while (std::getline(in, line)) {
        char* end = nullptr;
        long id = std::strtol(line.c_str(), &end, 10);
        // The number must use up the whole line and fit an int: "12" gives 12, while "12x", an
        // empty line, "0" and "2147483648" are passed over.
        if (end != line.c_str() && *end == '\0' && id > 0 && id <= 0x7fffffff)
            ids.push_back(static_cast<int>(id));
    }
    return ids;
}

CString RunnerCode() {
    return OXProgramBeat::ProgramCode();
}

}  // namespace SiteRunJournal
