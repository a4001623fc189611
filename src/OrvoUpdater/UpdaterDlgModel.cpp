/*
 * Keeps the state of the download dialog apart from its window. Entries of the command text become
 * rows still to be fetched, progress events become bar values, and the end of the run leads to an
 * apply, a deferral or a failure message through CUpdaterApp. FillUpdateList comes first, because
 * it sizes the done marks that the row methods check against.
 */
#include "OrvoUpdater/UpdaterDlgModel.h"

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterListFile.h"
#include "OrvoUpdater/UpdaterPaths.h"

CUpdaterDlgModel::CUpdaterDlgModel(CUpdaterApp& app) : m_app(app) {}

// Skips entries with fewer than four fields and files already downloaded in the wanted version;
// false means nothing is left to fetch.
bool CUpdaterDlgModel::FillUpdateList() {
    m_rows.clear();
    for (const std::string& entry : m_app.GetUpdateEntries()) {
        std::vector<std::string> fields = SplitListLine(entry);
        if (fields.size() < 4 || fields[0].empty())
            continue;
        std::string name = UpdaterPaths::FileNameOfAddress(fields[0]);
        if (name.empty() || m_app.IsFileDownloaded(name, fields[2], fields[3]))
            continue;
        m_rows.push_back(Row{name, fields[1], fields[2], entry});
    }
    m_done.assign(m_rows.size(), false);
    return !m_rows.empty();
}

std::vector<std::string> CUpdaterDlgModel::RowEntries() const {
    std::vector<std::string> entries;
    for (const Row& row : m_rows)
        entries.push_back(row.entry);
    return entries;
}

std::string CUpdaterDlgModel::StartText() const {
    return m_app.GetValue("STARTUPDATE");
}

std::string CUpdaterDlgModel::StopText() const {
    return m_app.GetValue(m_state == State::Listed ? "CANCELUPDATE" : "STOPUPDATE");
}

std::string CUpdaterDlgModel::Caption() const {
    return m_app.GetValue("APPTITLE");
}

// Cuts after 63 characters, not bytes: 70 characters of three bytes each are cut at byte 189,
// where the 64th starts.
std::string CUpdaterDlgModel::TipText() const {
    std::string title = m_app.GetValue("APPTITLE");
    size_t characters = 0;
    for (size_t i = 0; i < title.size(); ++i) {
        // A character starts at every byte that is not a continuation byte.
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80 && ++characters > 63)
            return title.substr(0, i);
    }
    return title;
}

// The bar never moves back within a file: 40, 30, 120 give 40, 40, 100. Zero or less resets it.
int CUpdaterDlgModel::OnFileProgress(int percent) {
    if (percent <= 0)
        m_fileBar = 0;
    else if (percent > m_fileBar)
        m_fileBar = percent > 100 ? 100 : percent;
    return m_fileBar;
}

// A repeated or out-of-range row is not counted again.
int CUpdaterDlgModel::OnFileDone(int row) {
    if (row >= 0 && static_cast<size_t>(row) < m_done.size() && !m_done[row]) {
        m_done[row] = true;
        ++m_filesBar;
    }
    return row;
}

bool CUpdaterDlgModel::IsRowDone(int row) const {
    return row >= 0 && static_cast<size_t>(row) < m_done.size() && m_done[row];
}

void CUpdaterDlgModel::OnFinished(int value, const std::function<bool(const std::string&)>& askYesNo,
                                  const std::function<void(const std::string&)>& showFailure) {
    m_state = State::Finished;
    if (value == 1) {
        if (askYesNo(m_app.GetValue("UPDATESUCCESS"))) {
            // Zero covers a refused as well as a rolled-back update.
            if (!m_app.ApplyUpdateFiles())
                showFailure(m_app.GetValue("UPDATEFAIL"));
        } else {
            m_app.SavePendingUpdate();
        }
    } else {
        showFailure(m_app.GetValue("UPDATEFAIL"));
    }
    m_state = State::Closed;
}
