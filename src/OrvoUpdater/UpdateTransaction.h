// The replacement of the application's files as one transaction with a journal,
// "update/apply.journal". The application folder is always the old version or the new one, also
// when the process is killed at any moment, once Recover has run:
//   Check    every target is a sound name and destination inside the folder with its copy
//   Prepare  journal PREPARE (targets, whether each old file exists, folders to make); folders
//            made; old files copied to "backup/<dest>/<name>"; copies staged beside the targets
//   Replace  journal REPLACE; each staged file renamed over its target; journal COMMITTED
//   Finish   downloaded copies, both lists and the journal deleted
// Every file operation goes through IUpdaterFileOps. Not thread-safe: one run at a time.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

class CUpdaterLog;
class IUpdaterFileOps;

// One file to put in place: its name and its destination sub-folder, as recorded.
struct UpdateTarget {
    std::string name;
    std::string dest;
};

class CUpdateTransaction {
public:
    CUpdateTransaction(const std::filesystem::path& appFolder, IUpdaterFileOps& ops, CUpdaterLog& log);

    // Step 1: true when every target may be replaced; nothing is changed. why tells the first fault.
    bool Check(const std::vector<UpdateTarget>& targets, std::string& why);
    // Steps 3 and 4 for the checked targets; false on the first failure (then RollBack).
    bool Prepare(std::string& why);
    // Step 5 and the COMMITTED journal; false on the first failure (then RollBack).
    bool Replace(std::string& why);
    // Step 6 without the start: copies, lists and journal deleted.
    void Finish();
    // Undoes a prepared or half-replaced run, then deletes the copies of this set, both lists
    // and the journal.
    void RollBack();
    // Deletes both lists and the copies of the targets that pass the path rules.
    void Discard(const std::vector<UpdateTarget>& targets);

    // Finishes or undoes the run that the journal names: PREPARE and REPLACE (and a journal
    // that cannot be read whole) are undone and the lists kept, COMMITTED is cleaned up. True
    // when there was a journal. Safe to repeat after a kill at any point.
    bool Recover();

    static std::filesystem::path JournalPath(const std::filesystem::path& appFolder);

private:
    enum class State { Prepare, Replace, Committed };
    struct Entry {
        std::string name;
        std::string dest;  // normalized
        bool hadOld = false;
    };

    std::filesystem::path Target(const Entry& entry) const;
    std::filesystem::path Staged(const Entry& entry) const;
    std::filesystem::path Backup(const Entry& entry) const;
    std::filesystem::path Copy(const Entry& entry) const;
    std::string JournalText(State state) const;
    bool WriteJournal(State state);
    bool ReadJournal(State& state);
    bool MakeFolders(const std::filesystem::path& root, const std::string& relative);
    void Undo(State state);
    void DeleteCopiesAndLists();
    void DeleteJournal();

    std::filesystem::path m_app;
    std::filesystem::path m_update;
    IUpdaterFileOps& m_ops;
    CUpdaterLog& m_log;
    std::vector<Entry> m_entries;
    std::vector<std::string> m_folders;  // relative to the application folder, parents first
    State m_state = State::Prepare;      // the state last written
    bool m_journaled = false;
};
