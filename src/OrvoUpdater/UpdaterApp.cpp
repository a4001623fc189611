/*
 * Carries one run of the updater from start to exit code. Run first settles an apply that was cut
 * short, then loads the downloaded list, the command text and the default texts, and applies a
 * pending update before it considers the dialog. Both list files feed one set of targets, which
 * ApplyUpdateFiles hands to a CUpdateTransaction between ending the application and starting it
 * again. The lists, versions and targets are shared with the download thread under m_lock, while
 * the texts are read without it.
 */
#include "OrvoUpdater/UpdaterApp.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "OrvoUpdater/AppProcess.h"
#include "OrvoUpdater/UpdaterFileOps.h"
#include "OrvoUpdater/UpdaterListFile.h"
#include "OrvoUpdater/UpdaterPaths.h"

namespace fs = std::filesystem;
using namespace UpdaterPaths;

namespace {

struct KeyDefault {
    const char* key;
    const char* defaultText;  // null: none
};

// ParseCommandLine ignores a key that is missing from this table, except UPDATEFILE, which it
// handles before searching here.
const KeyDefault kKeys[] = {
    {"APPTITLE", nullptr},
    {"APPNAME", nullptr},
    {"VERSIONINFO", nullptr},
    {"FILENAME", "文件名"},
    {"FILESIZE", "大小"},
    {"FILEVERSION", "版本"},
    {"CANCELUPDATE", "取消"},
    {"STOPUPDATE", "终止"},
    {"STARTUPDATE", "开始"},
    {"UPDATEFAIL", "软件升级失败，请稍候再重试"},
    {"UPDATESUCCESS", "软件升级文件更新成功，现在升级吗？"},
};

// Changes ASCII letters only, whatever the locale, so the bytes of multi-byte UTF-8 characters
// pass through untouched.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// The key of a target: the destination as the path rules read it, then the name.
std::string TargetKey(const std::string& name, const std::string& dest) {
    std::string normalized;
    // A destination the path rules reject keeps its raw text, so the target still gets a key and
    // reaches the transaction's Check instead of vanishing here.
    if (!NormalizeDestination(dest, normalized))
        normalized = dest;
    // The zero byte keeps the two parts apart: without it, destination "a" with name "bc" and
    // destination "ab" with name "c" would share the key "abc".
    return normalized + '\0' + name;
}

}  // namespace

CUpdaterApp::CUpdaterApp(const fs::path& appFolder)
    : m_app(appFolder),
      m_log(appFolder / "update" / "renew.log"),
      m_ownOps(std::make_unique<CPosixFileOps>()),
      m_ops(m_ownOps.get()) {}

// Defined here because the header only forward-declares IUpdaterFileOps, and the unique_ptr needs
// the complete type to delete it.
CUpdaterApp::~CUpdaterApp() = default;

fs::path CUpdaterApp::DefaultAppFolder() {
    // An empty variable counts as unset; a relative one is resolved against the current folder.
    if (const char* folder = std::getenv("ORVO_APP_DIR"); folder && *folder)
        return fs::absolute(folder);
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
}

// Ownership stays with the caller, so the object must outlive its use here; null returns to the
// built-in operations.
void CUpdaterApp::SetFileOps(IUpdaterFileOps* ops) {
    m_ops = ops ? ops : m_ownOps.get();
}

int CUpdaterApp::Run(const std::string& commandText) {
    // Must come before the lists are loaded, since recovery may delete them (a committed run) or
    // keep them (an undone one). It also happens when there is no command text.
    bool recovered = RecoverInterruptedApply();
    if (commandText.empty())
        return 0;
    LoadDownloadedList();
    ParseCommandLine(commandText);
    ApplyDefaults();
    // Needs the parsed command text, because ApplyUpdateFiles takes the program from APPNAME.
    if (ApplyPendingUpdate())
        return 0;
    if (!m_entries.empty()) {
        if (!m_dialogRunner) {
            m_log.Error("The update dialog is needed but none is available");
            return 1;
        }
        return m_dialogRunner(*this);
    }
    // The application handed its start over for an update that is no longer there to apply: it
    // is started again, so that it is never locked out.
    std::string program;
    if ((recovered || m_pendingUnreadable) && ProgramOfAppName(GetValue("APPNAME"), program)) {
        // A process that is still running would make StartAppIfGone do nothing, so it is ended
        // first.
        CAppProcess::EndAppProcesses(m_app / program, m_graceMs);
        StartAppIfGone(m_app / program);
    }
    return 0;
}

void CUpdaterApp::ParseCommandLine(const std::string& commandText) {
    size_t start = 0;
    while (start < commandText.size()) {
        // Either character ends a line, so "\r\n" yields an extra empty line, which the check for
        // a first character below skips.
        size_t end = commandText.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = commandText.size();
        std::string line = commandText.substr(start, end - start);
        start = end + 1;
        // Leading equals signs are dropped: "==APPNAME=x" gives key APPNAME and value x.
        size_t first = line.find_first_not_of('=');
        if (first == std::string::npos)
            continue;
        line = line.substr(first);
        // Only the first equals sign splits, so "UPDATEFILE=a=b" keeps the value "a=b"; a line
        // without one is a key with an empty value.
        size_t equals = line.find('=');
        std::string key = Upper(TrimText(line.substr(0, equals)));
        std::string value = equals == std::string::npos ? std::string() : TrimText(line.substr(equals + 1));
        if (key == "UPDATEFILE") {
            if (!value.empty())
                m_entries.push_back(value);
            continue;
        }
        // A repeated key keeps its last value, whereas each non-empty UPDATEFILE line above adds
        // an entry.
        for (const KeyDefault& known : kKeys) {
            if (key == known.key)
                m_texts[key] = value;
        }
    }
}

// Runs after parsing, so a key given with an empty value gets its default too.
void CUpdaterApp::ApplyDefaults() {
    for (const KeyDefault& known : kKeys) {
        if (known.defaultText && m_texts[known.key].empty())
            m_texts[known.key] = known.defaultText;
    }
}

std::string CUpdaterApp::GetValue(const std::string& key) const {
    auto found = m_texts.find(Upper(key));
    return found == m_texts.end() ? std::string() : found->second;
}

// The caller holds m_lock, which is not recursive and so is not taken here. For a duplicate, the
// first recorded spelling and position stay.
void CUpdaterApp::AddTarget(const std::string& name, const std::string& dest) {
    std::string key = TargetKey(name, dest);
    for (const UpdateTarget& target : m_targets) {
        if (TargetKey(target.name, target.dest) == key)
            return;
    }
    m_targets.push_back(UpdateTarget{name, dest});
}

void CUpdaterApp::LoadDownloadedList() {
    std::string error;
    std::vector<std::string> lines = ReadListFile(UpdateFolder() / "downloadfiles.txt", &error);
    if (!error.empty())
        m_log.Error(error);
    std::lock_guard<std::mutex> guard(m_lock);
    // Lines with too few fields are kept as well, so RecordDownloadedFile writes them back
    // unchanged.
    m_downloadedLines = lines;
    for (const std::string& line : lines) {
        std::vector<std::string> fields = SplitListLine(line);
        if (fields.size() < 3)
            continue;
        m_versions[TargetKey(fields[0], fields[2])] = fields[1];
        AddTarget(fields[0], fields[2]);
    }
}

bool CUpdaterApp::ApplyPendingUpdate() {
    fs::path pending = UpdateFolder() / "toupdatefiles.txt";
    std::string error;
    std::vector<std::string> lines = ReadListFile(pending, &error);
    if (!error.empty()) {
        // Set aside, so that the application does not hand every start over to it again.
        m_log.Error(error + "; set aside as toupdatefiles.txt.bad");
        std::error_code ec;
        fs::rename(pending, UpdateFolder() / "toupdatefiles.txt.bad", ec);
        // Tells Run to start the application again although nothing was applied.
        m_pendingUnreadable = true;
        return false;
    }
    if (lines.empty())
        return false;
    {
        // The lock must end with this block: ApplyUpdateFiles takes it again through
        // InstallTargets and would otherwise deadlock.
        std::lock_guard<std::mutex> guard(m_lock);
        for (const std::string& line : lines) {
            std::vector<std::string> fields = SplitListLine(line);
            if (fields.size() >= 2 && !fields[0].empty())
                AddTarget(fields[0], fields[1]);
        }
        if (m_targets.empty())
            return false;
    }
    m_log.Info("Applying the pending update");
    ApplyUpdateFiles();
    // True even when the update was refused or rolled back, so Run ends there and opens no dialog.
    return true;
}

fs::path CUpdaterApp::DownloadedCopyPath(const std::string& name, const std::string& dest) const {
    std::string normalized;
    if (!NormalizeDestination(dest, normalized))
        normalized = dest;
    return PathIn(UpdateFolder(), normalized, name);
}

bool CUpdaterApp::RecordDownloadedFile(const std::string& name, const std::string& version,
                                       const std::string& dest) {
    std::lock_guard<std::mutex> guard(m_lock);
    std::string key = TargetKey(name, dest);
    std::string line = name + ";" + version + ";" + dest + ";";
    bool replaced = false;
    for (std::string& each : m_downloadedLines) {
        std::vector<std::string> fields = SplitListLine(each);
        // Compares by key, so a new version of the same target replaces its line in place even if
        // the destination is spelled differently.
        if (fields.size() >= 3 && TargetKey(fields[0], fields[2]) == key) {
            each = line;
            replaced = true;
        }
    }
    if (!replaced)
        m_downloadedLines.push_back(line);
    m_versions[key] = version;
    AddTarget(name, dest);
    // The records in memory are already updated, so after a failed write the file still counts as
    // recorded for this run.
    if (!WriteListFile(UpdateFolder() / "downloadfiles.txt", m_downloadedLines)) {
        m_log.Error("Cannot write " + (UpdateFolder() / "downloadfiles.txt").string());
        return false;
    }
    return true;
}

bool CUpdaterApp::IsFileDownloaded(const std::string& name, const std::string& version,
                                   const std::string& dest) const {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto found = m_versions.find(TargetKey(name, dest));
        if (found == m_versions.end() || found->second != version)
            return false;
    }
    struct stat info {};
    // Checked after the lock is released, so disk access does not hold up the other thread; a
    // folder of that name does not count.
    return stat(DownloadedCopyPath(name, dest).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::vector<UpdateTarget> CUpdaterApp::InstallTargets() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_targets;
}

void CUpdaterApp::StartAppIfGone(const fs::path& program) {
    if (!CAppProcess::FindAppProcesses(program).empty())
        return;
    if (CAppProcess::StartApp(program))
        m_log.Info("Started " + program.string());
    else
        m_log.Error("Cannot start " + program.string());
}

int CUpdaterApp::ApplyUpdateFiles() {
    std::vector<UpdateTarget> targets = InstallTargets();
    if (targets.empty())
        return 0;
    std::string program;
    if (!ProgramOfAppName(GetValue("APPNAME"), program)) {
        m_log.Error("Update refused: APPNAME '" + GetValue("APPNAME") + "' is not a plain program name");
        return 0;
    }
    fs::path programPath = m_app / program;
    CUpdateTransaction transaction(m_app, *m_ops, m_log);
    std::string why;
    // Checked while the application may still be running, so a refused update does not end it.
    // Discard removes the lists, so the same set is not tried at the next start.
    if (!transaction.Check(targets, why)) {
        m_log.Error("Update refused: " + why);
        transaction.Discard(targets);
        StartAppIfGone(programPath);
        return 0;
    }
    if (!CAppProcess::EndAppProcesses(programPath, m_graceMs)) {
        m_log.Error("Update stopped: " + programPath.string() + " cannot be ended; the lists are kept");
        return 0;
    }
    // Replace runs only after Prepare succeeded; RollBack covers a failure in either, and why
    // names it.
    if (!transaction.Prepare(why) || !transaction.Replace(why)) {
        m_log.Error("Update rolled back: " + why);
        transaction.RollBack();
        StartAppIfGone(programPath);
        return 0;
    }
    transaction.Finish();
    m_log.Info("Update applied: " + std::to_string(targets.size()) + " files");
    StartAppIfGone(programPath);
    return 1;
}

int CUpdaterApp::SavePendingUpdate() {
    std::vector<std::string> lines;
    for (const UpdateTarget& target : InstallTargets())
        lines.push_back(target.name + ";" + target.dest + ";");
    if (!WriteListFile(UpdateFolder() / "toupdatefiles.txt", lines)) {
        m_log.Error("Cannot write " + (UpdateFolder() / "toupdatefiles.txt").string());
        return 0;
    }
    std::error_code ec;
    // Deleted only after the new list is written, so a kill in between loses no target. If both
    // lists remain, AddTarget merges their duplicates.
    fs::remove(UpdateFolder() / "downloadfiles.txt", ec);
    return 1;
}

bool CUpdaterApp::RecoverInterruptedApply() {
    // This transaction takes its files from the journal, not from m_targets, so it can run before
    // any list is loaded.
    CUpdateTransaction transaction(m_app, *m_ops, m_log);
    return transaction.Recover();
}
