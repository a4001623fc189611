/*
 * Replaces a set of application files so that an interrupted run can be undone or finished. Check
 * lists the entries, Prepare backs up the old files and puts the new ones beside their targets,
 * and Replace renames them into place; then Finish clears up, or RollBack undoes. A journal names
 * the state, the folders and the targets before the step it covers begins, so Recover can read it
 * in a later run and call Undo, or only clear up once it says COMMITTED. Changes on disk go
 * through m_ops, and the journal is deleted last.
 */
#include "OrvoUpdater/UpdateTransaction.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "OrvoUpdater/UpdaterFileOps.h"
#include "OrvoUpdater/UpdaterLog.h"
#include "OrvoUpdater/UpdaterPaths.h"

namespace fs = std::filesystem;
using namespace UpdaterPaths;

namespace {

const char kJournalHead[] = "ORVORENEW-JOURNAL 1";
// Files with these suffixes lie beside their target or backup, so the rename stays in one folder.
// Recover finds the leftovers of an earlier run by the same names, so a changed suffix would
// strand them.
const char kStagedSuffix[] = ".renew-new";
const char kRestoreSuffix[] = ".renew-old";
const char kBackupSuffix[] = ".renew-tmp";

const char* StateName(int state) {
    static const char* const names[] = {"PREPARE", "REPLACE", "COMMITTED"};
    return names[state];
}

fs::path WithSuffix(const fs::path& path, const char* suffix) {
    fs::path result = path;
    result += suffix;
    return result;
}

bool Exists(const fs::path& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The mode of a new file: executable when it is a program or a script.
mode_t ModeOfNewFile(const fs::path& copy) {
    // A program is known by its first four bytes and a script by "#!"; got keeps a shorter or
    // empty file from being judged by bytes it does not have.
    char head[4] = {};
    std::ifstream in(copy, std::ios::binary);
    in.read(head, sizeof(head));
    std::streamsize got = in.gcount();
    bool elf = got == 4 && head[0] == '\x7f' && head[1] == 'E' && head[2] == 'L' && head[3] == 'F';
    bool script = got >= 2 && head[0] == '#' && head[1] == '!';
    return elf || script ? 0755 : 0644;
}

}  // namespace

CUpdateTransaction::CUpdateTransaction(const fs::path& appFolder, IUpdaterFileOps& ops, CUpdaterLog& log)
    : m_app(appFolder), m_update(appFolder / "update"), m_ops(ops), m_log(log) {}

fs::path CUpdateTransaction::JournalPath(const fs::path& appFolder) {
    return appFolder / "update" / "apply.journal";
}

fs::path CUpdateTransaction::Target(const Entry& entry) const {
    return PathIn(m_app, entry.dest, entry.name);
}
fs::path CUpdateTransaction::Staged(const Entry& entry) const {
    return WithSuffix(Target(entry), kStagedSuffix);
}
fs::path CUpdateTransaction::Backup(const Entry& entry) const {
    return PathIn(m_app / "backup", entry.dest, entry.name);
}
fs::path CUpdateTransaction::Copy(const Entry& entry) const {
    return PathIn(m_update, entry.dest, entry.name);
}

// Changes nothing on disk. It fills m_entries and m_folders, from which the journal and the later
// steps work, so it has to come before Prepare.
bool CUpdateTransaction::Check(const std::vector<UpdateTarget>& targets, std::string& why) {
    m_entries.clear();
    m_folders.clear();
    std::set<std::string> seen;
    std::set<std::string> folders;
    for (const UpdateTarget& target : targets) {
        Entry entry;
        entry.name = target.name;
        if (!CheckEntry(target.name, target.dest, entry.dest, why))
            return false;
        if (!seen.insert(entry.dest + '/' + entry.name).second)
            continue;
        struct stat info {};
        if (stat(Copy(entry).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            why = "the downloaded copy " + Copy(entry).string() + " is missing";
            return false;
        }
        if (!RealPathInside(m_app, Copy(entry).parent_path()) ||
            !RealPathInside(m_app, Target(entry).parent_path())) {
            why = "the destination '" + target.dest + "' leads out of the application folder";
            return false;
        }
        struct stat old {};
        // A link at the target counts as an old file. hadOld later decides whether Undo restores a
        // backup or removes the target.
        entry.hadOld = lstat(Target(entry).c_str(), &old) == 0 && !S_ISDIR(old.st_mode);
        // The folders that this run will make, parents first.
        std::string prefix;
        size_t start = 0;
        // For "a/b/c" the prefixes are "a", "a/b" and "a/b/c"; after the last, start is one past
        // the size and the loop ends. Only missing folders are kept, each once, since Undo removes
        // what is listed here.
        while (!entry.dest.empty() && start <= entry.dest.size()) {
            size_t slash = entry.dest.find('/', start);
            if (slash == std::string::npos)
                slash = entry.dest.size();
            prefix = entry.dest.substr(0, slash);
            start = slash + 1;
            if (!Exists(m_app / prefix) && folders.insert(prefix).second)
                m_folders.push_back(prefix);
        }
        m_entries.push_back(entry);
    }
    return true;
}

// One record a line with tabs between the fields; TARGET carries hadOld, destination and name. END
// comes last and shows ReadJournal that the text is whole.
std::string CUpdateTransaction::JournalText(State state) const {
    std::string text = std::string(kJournalHead) + "\nSTATE\t" + StateName(static_cast<int>(state)) + "\n";
    for (const std::string& folder : m_folders)
        text += "FOLDER\t" + folder + "\n";
    for (const Entry& entry : m_entries)
        text += std::string("TARGET\t") + (entry.hadOld ? "1" : "0") + "\t" + entry.dest + "\t" + entry.name +
                "\n";
    return text + "END\n";
}

// Written beside and renamed, so the journal on disk is either the former or the new one. m_state
// follows right after the rename, even if the flush then fails, because RollBack has to undo by
// what the disk now says.
bool CUpdateTransaction::WriteJournal(State state) {
    fs::path journal = JournalPath(m_app);
    fs::path beside = WithSuffix(journal, ".tmp");
    if (!m_ops.WriteFile(beside, JournalText(state)) || !m_ops.Rename(beside, journal))
        return false;
    m_state = state;
    m_journaled = true;
    return m_ops.SyncFolder(m_update);
}

// Gives true only when END is reached. Until then state stays Prepare, and the state read from the
// text waits in named; the entries read so far are kept.
bool CUpdateTransaction::ReadJournal(State& state) {
    std::ifstream in(JournalPath(m_app), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    m_entries.clear();
    m_folders.clear();
    state = State::Prepare;
    State named = State::Prepare;
    bool whole = false;
    std::istringstream lines(text);
    std::string line;
    bool first = true;
    // A line that is cut or unknown ends the reading; what came before it is undone.
    while (std::getline(lines, line)) {
        // getline meets the end of the text only when the last line has no line break, so that
        // line was cut and is not used, even if it looks valid.
        if (lines.eof() && !text.empty() && text.back() != '\n')
            break;
        if (first) {
            first = false;
            if (line != kJournalHead)
                break;
            continue;
        }
        std::vector<std::string> fields;
        size_t start = 0;
        for (;;) {
            size_t tab = line.find('\t', start);
            fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        std::string normalized, why;
        if (fields.size() == 2 && fields[0] == "STATE") {
            if (fields[1] == "REPLACE")
                named = State::Replace;
            else if (fields[1] == "COMMITTED")
                named = State::Committed;
            else if (fields[1] != "PREPARE")
                break;
        } else if (fields.size() == 2 && fields[0] == "FOLDER" &&
                   NormalizeDestination(fields[1], normalized) && normalized == fields[1] &&
                   !normalized.empty()) {
            // Check stores normalised destinations, so a path that normalising would change is not
            // one of its own and ends the reading.
            m_folders.push_back(normalized);
        } else if (fields.size() == 4 && fields[0] == "TARGET" && (fields[1] == "0" || fields[1] == "1") &&
                   CheckEntry(fields[3], fields[2], normalized, why) && normalized == fields[2]) {
            m_entries.push_back(Entry{fields[3], normalized, fields[1] == "1"});
        } else if (fields.size() == 1 && fields[0] == "END") {
            whole = true;
            break;
        } else {
            break;
        }
    }
    if (whole)
        state = named;
    return whole;
}

// Makes root and then each missing part of relative in turn. Prepare uses it for the backup
// folders; those are not in m_folders, so Undo leaves them in place.
bool CUpdateTransaction::MakeFolders(const fs::path& root, const std::string& relative) {
    fs::path path = root;
    if (!m_ops.MakeFolder(path))
        return false;
    size_t start = 0;
    while (!relative.empty() && start <= relative.size()) {
        size_t slash = relative.find('/', start);
        if (slash == std::string::npos)
            slash = relative.size();
        path /= relative.substr(start, slash - start);
        start = slash + 1;
        if (!Exists(path) && !m_ops.MakeFolder(path))
            return false;
    }
    return true;
}

bool CUpdateTransaction::Prepare(std::string& why) {
    if (!WriteJournal(State::Prepare)) {
        why = "cannot write the journal";
        return false;
    }
    for (const std::string& folder : m_folders) {
        if (!Exists(m_app / folder) && !m_ops.MakeFolder(m_app / folder)) {
            why = "cannot make the folder " + folder;
            return false;
        }
    }
    std::set<fs::path> synced;
    for (const Entry& entry : m_entries) {
        fs::path target = Target(entry);
        if (!RealPathInside(m_app, target.parent_path())) {
            why = "the folder of " + target.string() + " leads out of the application folder";
            return false;
        }
        mode_t mode = ModeOfNewFile(Copy(entry));
        if (entry.hadOld) {
            struct stat old {};
            fs::path backup = Backup(entry);
            fs::path beside = WithSuffix(backup, kBackupSuffix);
            // The folder is checked on both sides of MakeFolders: before, so that nothing is made
            // through a link leading outside, and after, on the path that now exists. The copy is
            // flushed before its rename, so a name in the backup folder stands for a whole file.
            if (stat(target.c_str(), &old) != 0 || !RealPathInside(m_app, backup.parent_path()) ||
                !MakeFolders(m_app / "backup", entry.dest) || !RealPathInside(m_app, backup.parent_path()) ||
                !m_ops.CopyFile(target, beside, old.st_mode) || !m_ops.SyncFile(beside) ||
                !m_ops.Rename(beside, backup)) {
                why = "cannot back up " + target.string();
                return false;
            }
            mode = old.st_mode & 07777;
            synced.insert(backup.parent_path());
        }
        if (!m_ops.CopyFile(Copy(entry), Staged(entry), mode) || !m_ops.SyncFile(Staged(entry))) {
            why = "cannot stage " + target.string();
            return false;
        }
        synced.insert(target.parent_path());
    }
    // A flushed file can still lose its name in a power cut until its folder is flushed too; the
    // set does each folder once.
    for (const fs::path& folder : synced) {
        if (!m_ops.SyncFolder(folder)) {
            why = "cannot flush " + folder.string();
            return false;
        }
    }
    return true;
}

// Once the REPLACE journal stands, a target may be old or new, and Undo tells which by whether the
// staged file is still there.
bool CUpdateTransaction::Replace(std::string& why) {
    if (!WriteJournal(State::Replace)) {
        why = "cannot write the journal";
        return false;
    }
    std::set<fs::path> folders;
    for (const Entry& entry : m_entries) {
        if (!m_ops.Rename(Staged(entry), Target(entry))) {
            why = "cannot put " + Target(entry).string() + " in place";
            return false;
        }
        folders.insert(Target(entry).parent_path());
    }
    // The renames must reach the disk before COMMITTED does, or after a power cut Recover would
    // merely clear up although old files were still in place.
    for (const fs::path& folder : folders) {
        if (!m_ops.SyncFolder(folder)) {
            why = "cannot flush " + folder.string();
            return false;
        }
    }
    if (!WriteJournal(State::Committed)) {
        why = "cannot write the journal";
        return false;
    }
    return true;
}

// In state Prepare no target has been renamed, so the staged and temporary files just go; in
// Replace each entry is judged by itself. An entry that fails is logged and the others go on. Run
// again after an interruption, it restores an entry whose staged file is already gone from its
// backup.
void CUpdateTransaction::Undo(State state) {
    for (const Entry& entry : m_entries) {
        fs::path target = Target(entry);
        if (state == State::Prepare || Exists(Staged(entry))) {
            if (!m_ops.Unlink(Staged(entry)))
                m_log.Error("Cannot remove " + Staged(entry).string());
            if (entry.hadOld)
                m_ops.Unlink(WithSuffix(Backup(entry), kBackupSuffix));
            continue;
        }
        // The staged file was renamed over the target: the old one comes back.
        if (!entry.hadOld) {
            if (!m_ops.Unlink(target))
                m_log.Error("Cannot remove " + target.string());
            continue;
        }
        struct stat info {};
        fs::path backup = Backup(entry);
        fs::path beside = WithSuffix(target, kRestoreSuffix);
        // The backup is copied, not moved, so it is still there if the undoing itself is cut off
        // and has to run again.
        if (stat(backup.c_str(), &info) != 0 || !m_ops.CopyFile(backup, beside, info.st_mode) ||
            !m_ops.SyncFile(beside) || !m_ops.Rename(beside, target)) {
            m_log.Error("Cannot put back " + target.string() + " from " + backup.string());
            continue;
        }
        m_ops.SyncFolder(target.parent_path());
    }
    for (auto folder = m_folders.rbegin(); folder != m_folders.rend(); ++folder) {
        if (!m_ops.RemoveFolder(m_app / *folder))
            m_log.Error("Cannot remove the folder " + (m_app / *folder).string());
    }
}

void CUpdateTransaction::DeleteCopiesAndLists() {
    std::set<std::string> copyFolders;
    for (const Entry& entry : m_entries) {
        m_ops.Unlink(Copy(entry));
        for (std::string dest = entry.dest; !dest.empty();) {
            copyFolders.insert(dest);
            size_t slash = dest.rfind('/');
            dest = slash == std::string::npos ? std::string() : dest.substr(0, slash);
        }
    }
    // Deepest first; a folder that still holds other files stays.
    for (auto folder = copyFolders.rbegin(); folder != copyFolders.rend(); ++folder) {
        std::error_code ec;
        if (fs::is_empty(m_update / *folder, ec) && !ec)
            m_ops.RemoveFolder(m_update / *folder);
    }
    m_ops.Unlink(m_update / "toupdatefiles.txt");
    m_ops.Unlink(m_update / "downloadfiles.txt");
}

// Has to come after all other clearing up: while the journal exists, a later Recover repeats that
// work.
void CUpdateTransaction::DeleteJournal() {
    m_ops.Unlink(JournalPath(m_app));
    m_ops.SyncFolder(m_update);
}

void CUpdateTransaction::Finish() {
    DeleteCopiesAndLists();
    DeleteJournal();
}

void CUpdateTransaction::RollBack() {
    if (m_journaled && m_state != State::Committed)
        Undo(m_state);
    DeleteCopiesAndLists();
    m_ops.Unlink(WithSuffix(JournalPath(m_app), ".tmp"));
    DeleteJournal();
}

// Clears away the downloaded copies and lists without a journal. Targets that CheckEntry refuses,
// or whose copy would lie outside the application folder, are left out, so nothing is deleted
// there.
void CUpdateTransaction::Discard(const std::vector<UpdateTarget>& targets) {
    m_entries.clear();
    for (const UpdateTarget& target : targets) {
        Entry entry;
        std::string why;
        entry.name = target.name;
        if (CheckEntry(target.name, target.dest, entry.dest, why) &&
            RealPathInside(m_app, Copy(entry).parent_path()))
            m_entries.push_back(entry);
    }
    DeleteCopiesAndLists();
}

bool CUpdateTransaction::Recover() {
    if (!Exists(JournalPath(m_app))) {
        // A .tmp without a journal means that WriteJournal ended before its first rename; as the
        // journal is Prepare's first step, nothing else had been changed yet.
        m_ops.Unlink(WithSuffix(JournalPath(m_app), ".tmp"));
        return false;
    }
    State state = State::Prepare;
    bool whole = ReadJournal(state);
    if (!whole)
        m_log.Error("The journal " + JournalPath(m_app).string() + " is cut short; what it names is undone");
    m_log.Info(std::string("Recovering an interrupted update in state ") +
               StateName(static_cast<int>(state)));
    // COMMITTED is written after the last rename, so only the clearing up is repeated. The result
    // is true whenever a journal was found, even if Undo logged errors.
    if (state == State::Committed) {
        DeleteCopiesAndLists();
    } else {
        Undo(state);
    }
    m_ops.Unlink(WithSuffix(JournalPath(m_app), ".tmp"));
    DeleteJournal();
    return true;
}
