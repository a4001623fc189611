// The updater's application object, made for one application folder: its command line, its two
// list files, the start-up road and the apply or deferral of a downloaded update.
// Thread safety: the download thread records files while the dialog thread reads; the lists and
// maps are guarded by one mutex, the texts are set before any thread starts.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvoUpdater/UpdateTransaction.h"
#include "OrvoUpdater/UpdaterLog.h"

class IUpdaterFileOps;

class CUpdaterApp {
public:
    explicit CUpdaterApp(const std::filesystem::path& appFolder);
    ~CUpdaterApp();
    CUpdaterApp(const CUpdaterApp&) = delete;
    CUpdaterApp& operator=(const CUpdaterApp&) = delete;

    // The folder of this program (/proc/self/exe), or ORVO_APP_DIR when it is set.
    static std::filesystem::path DefaultAppFolder();

    // The whole run: recovery of a journal, then the start-up road. The command text is the
    // program's one argument, unchanged. Answers the exit code (0; 1 when the dialog was needed
    // and could not be shown).
    int Run(const std::string& commandText);

    void ParseCommandLine(const std::string& commandText);
    void ApplyDefaults();
    // The text of one of the eleven keys (any case); empty for an unknown key.
    std::string GetValue(const std::string& key) const;
    const std::vector<std::string>& GetUpdateEntries() const { return m_entries; }

    void LoadDownloadedList();
    // Applies "update/toupdatefiles.txt" (with the files already downloaded) when it names
    // files; true when it took that road.
    bool ApplyPendingUpdate();
    // Records a downloaded file and rewrites "update/downloadfiles.txt"; false when the list
    // cannot be written.
    bool RecordDownloadedFile(const std::string& name, const std::string& version, const std::string& dest);
    // True when name and destination are recorded with this version and the copy exists.
    bool IsFileDownloaded(const std::string& name, const std::string& version, const std::string& dest) const;
    // Ends the application, replaces the files as one transaction and starts the application
    // again. 1 when the new version is in place; 0 when it was refused or rolled back (the
    // application is then started again too), or when the application could not be ended.
    int ApplyUpdateFiles();
    // Writes "update/toupdatefiles.txt" ("name;dest;" per target), then deletes
    // "update/downloadfiles.txt". 1 on success.
    int SavePendingUpdate();
    // Finishes or undoes an apply that was stopped halfway; true when a journal was found.
    bool RecoverInterruptedApply();

    // The install targets in the order they were recorded.
    std::vector<UpdateTarget> InstallTargets() const;

    // Where a downloaded copy lies: "update/<name>" or "update/<dest>/<name>".
    std::filesystem::path DownloadedCopyPath(const std::string& name, const std::string& dest) const;
    const std::filesystem::path& AppFolder() const { return m_app; }
    std::filesystem::path UpdateFolder() const { return m_app / "update"; }
    CUpdaterLog& Log() { return m_log; }

    // The window of the download, run when the command line names files; answers the exit code.
    void SetDialogRunner(std::function<int(CUpdaterApp&)> runner) { m_dialogRunner = std::move(runner); }
    // Tests only: the file operations of the replacement (default: the real ones) and the time
    // the application gets to end after SIGTERM.
    void SetFileOps(IUpdaterFileOps* ops);
    void SetGraceMs(int graceMs) { m_graceMs = graceMs; }

private:
    void AddTarget(const std::string& name, const std::string& dest);
    // Starts the application unless it already runs.
    void StartAppIfGone(const std::filesystem::path& program);

    std::filesystem::path m_app;
    CUpdaterLog m_log;
    std::unique_ptr<IUpdaterFileOps> m_ownOps;
    IUpdaterFileOps* m_ops;
    int m_graceMs = 10000;
    std::function<int(CUpdaterApp&)> m_dialogRunner;

    std::map<std::string, std::string> m_texts;  // key upper-cased
    std::vector<std::string> m_entries;

    mutable std::mutex m_lock;
    std::vector<std::string> m_downloadedLines;     // GUARDED_BY(m_lock)
    std::map<std::string, std::string> m_versions;  // GUARDED_BY(m_lock), by TargetKey
    std::vector<UpdateTarget> m_targets;            // GUARDED_BY(m_lock)
    bool m_pendingUnreadable = false;
};
