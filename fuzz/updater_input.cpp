// The updater's readers of outside text: list-file bytes (any encoding), their lines and fields,
// the command line, destinations and addresses. Checks that a destination the rules accept stays
// relative, without "..", and is accepted again as it is.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "OrvoUpdater/UpdateDownloader.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterListFile.h"
#include "OrvoUpdater/UpdaterPaths.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    if (DecodeListText(bytes, text)) {
        for (const std::string& field : SplitListLine(text)) {
            std::string normalized, again, why;
            if (UpdaterPaths::NormalizeDestination(field, normalized)) {
                // Every part a plain name: none empty, "." or "..".
                size_t start = 0;
                while (!normalized.empty() && start <= normalized.size()) {
                    size_t slash = normalized.find('/', start);
                    std::string part =
                        normalized.substr(start, slash == std::string::npos ? slash : slash - start);
                    if (part.empty() || part == "." || part == "..")
                        std::abort();
                    if (slash == std::string::npos)
                        break;
                    start = slash + 1;
                }
                if (!UpdaterPaths::NormalizeDestination(normalized, again) || again != normalized)
                    std::abort();
            }
            UpdaterPaths::CheckEntry(UpdaterPaths::FileNameOfAddress(field), field, normalized, why);
            std::string url;
            CUpdateDownloader::NormalizeUpdateURL(field, url);
            CUpdateDownloader::ParseSizeText(field);
        }
    }
    // The application object only keeps its folder until a list is read or written.
    CUpdaterApp app(std::filesystem::path("/nonexistent-orvo-fuzz"));
    app.ParseCommandLine(bytes);
    app.ApplyDefaults();
    app.GetValue("APPNAME");
    return 0;
}
