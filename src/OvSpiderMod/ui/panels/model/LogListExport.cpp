/*
 * Turns rows of cells into tab-separated lines and writes them to a file, and settles the file
 * name's extension for the save dialog.
 */
#include "OvSpiderMod/ui/panels/model/LogListExport.h"

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/ui/common/Opener.h"

namespace SpiderLogList {

CStringArray CLogListExport::ToTabLines(const Rows& rows) {
    CStringArray lines;
    for (const std::vector<CString>& row : rows) {
        CString line;
        for (const CString& cell : row) {
            line += cell;
            line += L"\t";
        }
        // The cells "a" and "b" give "a", tab, "b", tab; an empty row still adds an empty line.
        lines.Add(line);
    }
    return lines;
}

int CLogListExport::WriteTextFile(const CString& path, const Rows& rows) {
    if (!COXAppUtility::WriteLineToFile(path, ToTabLines(rows)))
        return 0;
    // Noted only after a successful write, so a failed save leaves nothing to open.
    SpiderUi::NoteWrittenFile(path);
    return 1;
}

CString CLogListExport::GetFileFilter() {
    return LookupLanguageText(L"ID_SPIDERTASKLIST_LOGFILEFILTER",
                              L"文本文件(*.txt)|*.txt;|Excel文件(*.xls)|*.xls;|所有文件(*.*)|*.*;||",
                              L"SPIDERCLIENT_SPIDERTASKLIST");
}

CString CLogListExport::NormaliseSavePath(CString& path) {
    const int slash = path.ReverseFind(L'/');
    const int dot = path.ReverseFind(L'.');
    // The dot has to stand behind at least one character of the name: "/logs/run" and "/logs/.run"
    // get ".txt" appended, while "/logs/a.XLS" answers "xls" and keeps its path.
    if (dot <= slash + 1) {
        path += L".txt";
        return L"txt";
    }
    CString extension = path.Mid(dot + 1);
    extension.MakeLower();
    return extension;
}

}  // namespace SpiderLogList
