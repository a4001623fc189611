// The LibreOffice converter.
#include "OvDatXchMod/SofficeConverter.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvDatXchMod/HtmlToDocx.h"
#include "OvDatXchMod/ReportPictures.h"

// Converts an HTML report to a Word, ODT, RTF or PDF file by running LibreOffice's soffice as a
// child process. Convert locates the program, makes a private work folder, writes an adjusted copy
// of the HTML if its text has to change, runs soffice through RunBounded and then puts the
// produced file in place of the output. Once the work folder exists, its later returns remove it
// again. ChooseDocConverter uses the same FindProgram test to pick this converter, and otherwise
// falls back to CHtmlToDocx or refuses the format.
extern char** environ;

namespace MSWORDREPORT {

namespace {

namespace fs = std::filesystem;

std::string Utf8(const CString& text) {
    return std::string(text.ToUtf8().GetString());
}

// The dot stays and the letters are lowered, so "Report.PDF" gives ".pdf", the form the
// comparisons below expect.
CString Extension(const CString& path) {
    CString extension = CString::FromUtf8(fs::path(Utf8(path)).extension().string());
    extension.MakeLower();
    return extension;
}

// A fresh private folder under "apptmp"; empty path on failure.
fs::path MakePrivateFolder(const char* prefix) {
    fs::path base = fs::path(Utf8(COXAppUtility::GetAppFilePath())) / "apptmp";
    std::error_code ignored;
    fs::create_directories(base, ignored);
    // mkdtemp replaces the six X's in place, so it needs a writable string, and pattern holds the
    // real folder name afterwards. If base could not be created, mkdtemp fails as well, which is
    // why the earlier error can be ignored.
    std::string pattern = (base / (std::string(prefix) + "XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return fs::path();
    return fs::path(pattern);
}

// Runs the argument vector; the exit status, or -1 when it could not start or ran too long.
int RunBounded(std::vector<std::string> args, CString& error) {
    // The pointers lead into the strings of args, which must stay unchanged until the spawn; the
    // null pointer ends the list. No shell takes part, so a path with spaces needs no quoting.
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    int started = posix_spawn(&child, args[0].c_str(), nullptr, nullptr, argv.data(), environ);
    if (started != 0) {
        error.Format(L"cannot start %S: %S", args[0].c_str(), std::strerror(started));
        return -1;
    }
    auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(CSofficeConverter::kTimeoutSeconds);
    int status = 0;
    // WNOHANG makes waitpid return 0 while the child still runs, so the deadline is checked about
    // every 50 ms. The steady clock keeps the limit right when the system time is changed.
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(child, SIGKILL);
            // Collects the killed child, which would otherwise remain as a zombie process.
            waitpid(child, &status, 0);
            error.Format(L"LibreOffice did not finish within %d seconds", CSofficeConverter::kTimeoutSeconds);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!WIFEXITED(status)) {
        error = L"LibreOffice ended abnormally";
        return -1;
    }
    return WEXITSTATUS(status);
}

// The report with each character beyond U+FFFF whose low 16 bits are below 0x20 (U+20000 to
// U+2001F, the first ideographs of Extension B, and the like in every plane) written as the two
// references of its UTF-16 halves: LibreOffice's HTML reader drops such a character, written out
// or as one reference, and reads the two halves as the character.
std::string ReferSupplementaryControls(std::string html) {
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i + 3 < html.size(); ++i) {
        const auto lead = static_cast<unsigned char>(html[i]);
        // Only the lead bytes F0 to F4 begin a four-byte UTF-8 character; shorter ones cannot
        // reach beyond U+FFFF.
        if (lead < 0xF0 || lead > 0xF4)
            continue;
        char32_t c = lead & 0x07;
        bool whole = true;
        for (size_t k = 1; k < 4 && whole; ++k) {
            const auto next = static_cast<unsigned char>(html[i + k]);
            whole = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        // Broken sequences, overlong forms and values above U+10FFFF are left as they are, like
        // the characters that need no change.
        if (!whole || c < 0x10000 || c > 0x10FFFF || (c & 0xFFFF) >= 0x20)
            continue;
        const char32_t v = c - 0x10000;
        char refs[24];
        // U+20000 gives v = 0x10000, so the halves are 0xD800 + 0x40 and 0xDC00 + 0, written
        // "&#xD840;&#xDC00;". That is 16 characters and the closing NUL, which fits refs.
        std::snprintf(refs, sizeof refs, "&#x%X;&#x%X;", static_cast<unsigned>(0xD800 + (v >> 10)),
                      static_cast<unsigned>(0xDC00 + (v & 0x3FF)));
        out.append(html, copied, i - copied);
        out += refs;
        copied = i + 4;
        i += 3;
    }
    // A replacement sets copied to at least 4, so 0 means that nothing was changed.
    if (copied == 0)
        return html;
    out.append(html, copied, std::string::npos);
    return out;
}

}  // namespace

CString CSofficeConverter::FindProgram() {
    CString configured = GetAppSysParam(L"SOFFICEPATH", L"");
    // A configured path decides alone: if it cannot be executed, the result is empty and PATH is
    // not searched.
    if (!configured.IsEmpty())
        return access(Utf8(configured).c_str(), X_OK) == 0 ? configured : CString();
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        std::string folder =
            folders.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // An empty PATH entry stands for the current folder by convention; it is skipped here.
        if (!folder.empty()) {
            fs::path candidate = fs::path(folder) / "soffice";
            if (access(candidate.c_str(), X_OK) == 0)
                return CString::FromUtf8(candidate.string());
        }
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return CString();
}

CString CSofficeConverter::FormatFor(const CString& outputPath) {
    CString extension = Extension(outputPath);
    if (extension == L".doc")
        return L"doc:MS Word 97";
    // The bare extension, such as "pdf", leaves the choice of the export filter to LibreOffice;
    // the Word formats name theirs after the colon.
    if (extension == L".odt" || extension == L".rtf" || extension == L".pdf")
        return extension.Mid(1);
    return L"docx:MS Word 2007 XML";
}

// Returns 1 once the document is at outputPath, or 0 with the reason in error.
int CSofficeConverter::Convert(const CString& htmlPath, const CString& outputPath, CString& error) {
    CString program = FindProgram();
    if (program.IsEmpty()) {
        error = L"LibreOffice (soffice) is not installed";
        return 0;
    }
    fs::path work = MakePrivateFolder("soffice");
    if (work.empty()) {
        error = L"cannot make a folder for LibreOffice";
        return 0;
    }
    // With a profile of its own, this run does not hand its work to a LibreOffice already open
    // under the user's profile, nor wait on that profile's lock.
    fs::path profile = work / "profile";
    fs::path outDir = work / "out";
    std::error_code ignored;
    fs::create_directories(outDir, ignored);
    CString format = FormatFor(outputPath);
    // LibreOffice links the pictures an HTML file names; the report's own pictures go in as data,
    // and the characters its reader would drop as references.
    fs::path input(Utf8(htmlPath));
    fs::path inlined;
    {
        std::ifstream in(input, std::ios::binary);
        std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string withPictures = ReferSupplementaryControls(
            InlineReportPictures(html, input.parent_path(), CHtmlToDocx::kMaxPictures));
        // Unchanged text needs no copy, and soffice reads the original. Otherwise "report.html"
        // gets "report-pictures.html" beside it, in the same folder so that the relative
        // references left in it still resolve.
        if (withPictures != html) {
            inlined =
                input.parent_path() / (input.stem().string() + "-pictures" + input.extension().string());
            std::ofstream out(inlined, std::ios::binary | std::ios::trunc);
            out.write(withPictures.data(), static_cast<std::streamsize>(withPictures.size()));
            // Flushing brings out a failed write, such as on a full disk, before soffice could
            // read a cut-off report.
            if (!out.flush()) {
                fs::remove(inlined, ignored);
                fs::remove_all(work, ignored);
                error = L"cannot write the report with its pictures";
                return 0;
            }
        }
    }
    int status =
        RunBounded({Utf8(program), "-env:UserInstallation=file://" + profile.string(), "--headless",
                    "--norestore", "--infilter=HTML (StarWriter)", "--convert-to", Utf8(format), "--outdir",
                    outDir.string(), inlined.empty() ? input.string() : inlined.string()},
                   error);
    if (!inlined.empty())
        fs::remove(inlined, ignored);
    int result = 0;
    fs::path produced;
    // The folder was made empty for this run, so the regular file found in it is the result,
    // whatever name soffice gave it.
    for (const auto& entry : fs::directory_iterator(outDir, ignored))
        if (entry.is_regular_file())
            produced = entry.path();
    // A message left by RunBounded, such as the timeout, is more exact and is kept.
    if (status != 0 && error.IsEmpty())
        error.Format(L"LibreOffice ended with status %d", status);
    if (status == 0 && produced.empty())
        error = L"LibreOffice wrote no document";
    if (status == 0 && !produced.empty()) {
        fs::path output(Utf8(outputPath));
        fs::path beside = output;
        beside += ".part";
        std::error_code copyError;
        // The work folder may lie on another file system, where a rename would fail, so the bytes
        // are first copied next to the output. The rename then replaces the output in one step,
        // and a failed copy leaves an earlier document untouched.
        fs::copy_file(produced, beside, fs::copy_options::overwrite_existing, copyError);
        if (!copyError)
            fs::rename(beside, output, copyError);
        if (copyError) {
            fs::remove(beside, ignored);
            error = CString::FromUtf8(copyError.message());
        } else {
            result = 1;
        }
    }
    fs::remove_all(work, ignored);
    return result;
}

std::unique_ptr<IDocConverter> ChooseDocConverter(const CString& outputPath, CString& error) {
    if (!CSofficeConverter::FindProgram().IsEmpty())
        return std::make_unique<CSofficeConverter>();
    CString extension = Extension(outputPath);
    // CHtmlToDocx writes only .docx packages, so these formats end with a null converter and the
    // reason in error.
    if (extension == L".odt" || extension == L".rtf" || extension == L".pdf") {
        error.Format(
            L"LibreOffice (soffice) is not installed, and the %s format needs it; set SOFFICEPATH or "
            L"install libreoffice-writer-nogui",
            extension.GetString());
        return nullptr;
    }
    // Word and LibreOffice open a .docx package under the name ".doc" by its content.
    if (extension == L".doc")
        g_AppLogger.LogWarn(L"OvDatXchMod: without LibreOffice %s is written in the .docx format.",
                            outputPath.GetString());
    return std::make_unique<CHtmlToDocx>();
}

}  // namespace MSWORDREPORT
