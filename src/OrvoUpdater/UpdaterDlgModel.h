// What the update dialog decides, without a window: its rows, the texts and states of its two
// buttons, the positions of its two bars and what the end of the download leads to.
// Used on the dialog's thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class CUpdaterApp;

class CUpdaterDlgModel {
public:
    enum class State { Listed, Started, Finished, Closed };
    struct Row {
        std::string name, size, version;
        std::string entry;  // the UPDATEFILE value
    };

    explicit CUpdaterDlgModel(CUpdaterApp& app);

    // The rows of the update entries that are sound and not yet downloaded. False when there
    // is none: the dialog then closes as OK.
    bool FillUpdateList();
    const std::vector<Row>& Rows() const { return m_rows; }
    std::vector<std::string> RowEntries() const;

    State GetState() const { return m_state; }
    std::string StartText() const;
    bool StartEnabled() const { return m_state == State::Listed; }
    std::string StopText() const;
    bool StopEnabled() const { return m_state == State::Listed || m_state == State::Started; }
    // The tip of the notification icon: APPTITLE cut to 63 characters.
    std::string TipText() const;
    std::string Caption() const;

    void OnStart() { m_state = State::Started; }
    void OnClosed() { m_state = State::Closed; }
    // The current file's bar: back to 0 only for 0, else never backwards.
    int OnFileProgress(int percent);
    int FileBarPosition() const { return m_fileBar; }
    // One file done: its row is ticked and the files' bar steps. Answers the row's index.
    int OnFileDone(int row);
    int FilesBarPosition() const { return m_filesBar; }
    bool IsRowDone(int row) const;

    // The end of the download: with 1, the UPDATESUCCESS question; Yes applies (UPDATEFAIL
    // when that fails), No defers. With 0, UPDATEFAIL (the answer is not used). Then closed.
    void OnFinished(int value, const std::function<bool(const std::string& question)>& askYesNo,
                    const std::function<void(const std::string& message)>& showFailure);

private:
    CUpdaterApp& m_app;
    State m_state = State::Listed;
    std::vector<Row> m_rows;
    std::vector<bool> m_done;
    int m_fileBar = 0;
    int m_filesBar = 0;
};
