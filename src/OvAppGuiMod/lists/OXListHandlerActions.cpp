// COXListHandler: the action table and the record actions (add, save, delete, remove, update,
// move, select, field values).
#include <algorithm>
#include <map>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace GridListCtrl {

namespace {

CString ListText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"APPGUIDBLIST");
}

// True only when both lists hold something and are of equal length, so a caller may use an index
// of the first for the second. Two resource ids with two instance ids pass; one with two, or two
// empty lists, do not.
bool SplitPairs(const CString& first, const CString& second, CStringArray& a, CStringArray& b) {
    COXStringHelper::Split(first, L",", a);
    COXStringHelper::Split(second, L",", b);
    return a.GetSize() > 0 && a.GetSize() == b.GetSize();
}

}  // namespace

// Ties each action name to a fixed number and to the member that carries it out. The numbers are
// written out rather than counted, so a new entry can be added without shifting the others; 13 is
// absent from the table because the entry set after the loop holds it.
void COXListHandler::InitActionTable() {
    using Member = CString (COXListHandler::*)(const wchar_t*);
    struct Entry {
        int index;
        const wchar_t* name;
        Member member;
    };
    static const Entry kTable[] = {
        {0, L"CallReloadDBGridList", &COXListHandler::CallReloadDBGridList},
        {1, L"CallAddDBGridListItem", &COXListHandler::CallAddDBGridListItem},
        {2, L"CallSaveDBGridListItem", &COXListHandler::CallSaveDBGridListItem},
        {3, L"CallFilterDBGridRecords", &COXListHandler::CallFilterDBGridRecords},
        {4, L"CallDeleteGridListItem", &COXListHandler::CallDeleteGridListItem},
        {5, L"CallUpdateGridListItem", &COXListHandler::CallUpdateGridListItem},
        {6, L"CallMoveGridListFirstPage", &COXListHandler::CallMoveGridListFirstPage},
        {7, L"CallMoveGridListPrevPage", &COXListHandler::CallMoveGridListPrevPage},
        {8, L"CallMoveGridListNextPage", &COXListHandler::CallMoveGridListNextPage},
        {9, L"CallMoveGridListLastPage", &COXListHandler::CallMoveGridListLastPage},
        {10, L"CallGoToGridListPage", &COXListHandler::CallGoToGridListPage},
        {11, L"CallRemoveGridListItem", &COXListHandler::CallRemoveGridListItem},
        {12, L"CallLoadAndLocateRecords", &COXListHandler::CallLoadAndLocateRecords},
        {14, L"CallMoveUpGridListItem", &COXListHandler::CallMoveUpGridListItem},
        {15, L"CallMoveDownGridListItem", &COXListHandler::CallMoveDownGridListItem},
        {16, L"CallSelectListAllItems", &COXListHandler::CallSelectListAllItems},
        {17, L"CallUnSelectListAllItems", &COXListHandler::CallUnSelectListAllItems},
        {18, L"CallAddGridListEmptyRecord", &COXListHandler::CallAddGridListEmptyRecord},
        {19, L"CallEditGridListRecordField", &COXListHandler::CallEditGridListRecordField},
        {20, L"CallSetContextPresetValue", &COXListHandler::CallSetContextPresetValue},
        {21, L"CallSetMiniToolCaption", &COXListHandler::CallSetMiniToolCaption},
        {22, L"CallClearGridListItem", &COXListHandler::CallClearGridListItem},
        {23, L"CallRefreshDBGridRecords", &COXListHandler::CallRefreshDBGridRecordsAsked},
        {24, L"CallSetDBGridListFieldData", &COXListHandler::CallSetDBGridListFieldData},
        {25, L"CallHandleMultiActInsIDs", &COXListHandler::CallHandleMultiActInsIDs},
        {26, L"CallMoveGridListSelectedItem", &COXListHandler::CallMoveGridListSelectedItem},
        {27, L"CallInvokeMiniToolElementAct", &COXListHandler::CallInvokeMiniToolElementAct},
        {28, L"CallSetDBGridListRowsBold", &COXListHandler::CallSetDBGridListRowsBold},
        {29, L"CallSetDBGridListRowsColor", &COXListHandler::CallSetDBGridListRowsColor},
        {30, L"CallSetDBGridListDBAccessor", &COXListHandler::CallSetDBGridListDBAccessor},
        {31, L"CallCreateGridFromSQLQuery", &COXListHandler::CallCreateGridFromSQLQuery},
        {32, L"CallListAllGridRecords", &COXListHandler::CallListAllGridRecords},
        {33, L"CallMoveTopGridListItem", &COXListHandler::CallMoveTopGridListItem},
        {34, L"CallMoveBottomGridListItem", &COXListHandler::CallMoveBottomGridListItem},
        {35, L"CallAdvanceSearchRecordDlg", &COXListHandler::CallAdvanceSearchRecordDlg},
        {36, L"CallSetDBGridListStyle", &COXListHandler::CallSetDBGridListStyle},
        {37, L"CallSetGridListColumnCheck", &COXListHandler::CallSetGridListColumnCheck},
        {38, L"CallShowGridListCellText", &COXListHandler::CallShowGridListCellText},
        {39, L"CallSetGridListSQLExePos", &COXListHandler::CallSetGridListSQLExePos},
    };
    for (const Entry& entry : kTable) {
        // The lambda captures a copy of the member pointer together with this, so a registered
        // action is valid only as long as the handler lives.
        Member member = entry.member;
        SetAction(entry.index, entry.name,
                  [this, member](const wchar_t* xml) { return (this->*member)(xml); });
    }
    // The row image action of the decorations keeps its place in the table.
    m_names.SetAt(L"CallUpdateGridListItemImage", L"13");
}

// An unknown name is logged and answered with an empty string. Many actions also answer that when
// they succeed, so the caller learns of a misspelt name from the log and not from the result.
CString COXListHandler::ActInvoke(const wchar_t* name, const wchar_t* paramsXml) {
    if (!HasAction(name)) {
        g_AppLogger.LogDebug(L"GridList Handler cannot find function name:%s", name ? name : L"");
        return CString();
    }
    return COXHandlerBase::ActInvoke(name, paramsXml);
}

// The mark is keyed by the address of the row object, not by its record id, so it must be taken
// away when the row object goes. Marking a row twice is harmless and still answers 1; only a null
// row answers 0.
int COXListHandler::SetRecordModify(COXObject* row) {
    if (!row)
        return 0;
    m_modifiedRows[row] = 1;
    return 1;
}

// Keeps the values a row had before its first edit, for the save to send along with an update. The
// first copy wins, since try_emplace leaves an existing one alone, and a row already marked as
// modified is not copied because its values are no longer those read. It therefore has to be
// called before SetRecordModify.
void COXListHandler::KeepRowAsRead(COXObject* row) {
    if (row && !m_modifiedRows.count(row))
        m_readRows.try_emplace(row, *row);
}

// Adds a row built from a property text. Without PAM_ADDTREELISTITEM it becomes a plain list row;
// with it, the row is bound to a navigation node and placed under a parent found in one of three
// ways. A text that is empty, cannot be parsed or holds no property adds nothing.
CString COXListHandler::CallAddDBGridListItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_grid)
        return CString();
    CString props = p.Text(L"PAM_RESINSTPROPS");
    COXObject bag;
    if (props.IsEmpty() || !COXStringHelper::ParseProperty(props, &bag, 1) || bag.GetCount() == 0)
        return CString();
    if (!p.Int(L"PAM_ADDTREELISTITEM")) {
        CreateListItemRecordRow(bag, 1, 0);
        return CString();
    }
    ISysNavTree* tree = m_navTree;
    ISysNavTreeNode* node = tree ? tree->GetNodeByID(p.Int(L"PAM_NAVNODEID")) : nullptr;
    if (!node || !m_view)
        return CString();
    COXObject* parent = nullptr;
    // The method chooses how the parent is named: 0 by its navigation node, 1 and 2 by the
    // resource and instance id of a row in the list. In case 0 an unknown parent node ends the
    // action, while the other cases go on with a null parent when no row is found.
    switch (p.Int(L"PAM_GETNODEMETHOD")) {
        case 0: {
            int parentId = p.Int(L"PAM_PARENTNODEID");
            ISysNavTreeNode* parentNode = parentId >= 1 ? tree->GetNodeByID(parentId) : nullptr;
            if (!parentNode)
                return CString();
            // The map leads from item to node, so finding the item of a node means walking it. The
            // first match is taken; when the node has no item in the list, parent stays null.
            for (auto& [item, itemNode] : m_nodeItems)
                if (itemNode == parentNode) {
                    parent = item;
                    break;
                }
            break;
        }
        case 1: {
            int resId = p.Int(L"PAM_NODERESID"), insId = p.Int(L"PAM_NODEINSID");
            if (resId >= 1 && insId >= 1)
                parent = m_view->GetGridListRowData(resId, insId);
            break;
        }
        case 2: {
            int resId = COXStringHelper::ParseINT(p.Text(L"PAM_GETNODERESIDSQL"));
            int insId = COXStringHelper::ParseINT(p.Text(L"PAM_GETNODEINSIDSQL"));
            // Neither failure here ends the action: it is logged, and the item is still created
            // with a null parent.
            if (resId < 1 || insId < 1) {
                g_AppLogger.LogError(
                    L"When CallAddDBGridListItem cannot locate res inst node,RESID=%d INSID=%d", resId,
                    insId);
            } else {
                parent = m_view->GetGridListRowData(resId, insId);
                if (!parent)
                    g_AppLogger.LogError(
                        L"When CallAddDBGridListItem find locate res inst node,RESID=%d INSID=%d", resId,
                        insId);
            }
            break;
        }
        default:
            break;
    }
    COXObject* item = m_view->CreateTreeListNodeRecord(parent, bag);
    if (item) {
        // The item is tied to its node and parent only once it exists; a failed creation leaves
        // the handler's links as they were.
        LinkItem(item, parent, node);
        SetupTreeListNodeRecords(item, node->GetNodeID(), 0);
    }
    return CString();
}

// Remembers whether the rows were already held, which lets holds nest. The outermost one finds
// false and an inner one finds true, and each puts back what it found.
COXListHandler::RowsHold::RowsHold(COXListHandler& handler)
    : m_handler(&handler), m_outer(handler.m_rowsHeld) {
    handler.m_rowsHeld = true;
}

// Releasing runs reads that may throw, and an exception leaving a destructor would end the
// program. Code that needs to see such an exception calls Release itself beforehand.
COXListHandler::RowsHold::~RowsHold() {
    try {
        Release();
    } catch (...) {
    }
}

// Works once: the handler pointer is cleared first, so the destructor after an explicit call does
// nothing. The flag is put back before the waiting work runs, otherwise that work would find the
// rows still held. With two nested holds, the inner release sets the flag to true again and
// returns; the outer one sets it to false and runs what waited.
void COXListHandler::RowsHold::Release() {
    if (!m_handler)
        return;
    COXListHandler* handler = m_handler;
    m_handler = nullptr;
    handler->m_rowsHeld = m_outer;
    if (m_outer)
        return;
    handler->ReleaseHeldResult();
    handler->RunHeldRefresh();
}

// Saves new and modified rows in separate steps: look whether there is work, copy what is to be
// written, write the copies, then carry the results back into the rows on this thread. Errors are
// shown after the results are in, and the hold ends before the question about records changed
// meanwhile.
CString COXListHandler::CallSaveDBGridListItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_grid || !m_view)
        return CString();
    CArray<COXObject*> rows;
    m_view->GetListAllRowData(rows);
    if (rows.GetSize() == 0)
        return CString();
    // A first look that stops at the first row needing a save: one marked as modified, or one
    // whose record id is below 1 and so not stored yet. With none found, the action ends before
    // any row is touched or held.
    bool work = false;
    for (INT_PTR i = 0; i < rows.GetSize() && !work; ++i) {
        COXObject* row = rows[i];
        if (!row)
            continue;
        int resId = 0, resPos = 0, exePos = 0;
        bool known = RowResource(row, resId, resPos, exePos, true);
        work = m_modifiedRows.count(row) || (known && RowRecordId(row, resId, resPos, nullptr) <= 0);
    }
    if (!work)
        return CString();
    // For a list that belongs to a parent record, this becomes the name of the parent's key field.
    // It stays empty when an id is missing or the resource has no table dictionary, and then no
    // parent value is put in the rows.
    CString parentKey;
    int parentResId = p.Int(L"PAM_PARENT_RESID"), parentInstId = p.Int(L"PAM_PARENT_RESINSTID");
    IComClientObject* metadata = GetClientObject();
    if (parentResId > 0 && parentInstId > 0 && metadata) {
        IResObject* parentRes = metadata->GetResObject(parentResId, 0, nullptr);
        ISysTableDict* dict = parentRes ? parentRes->GetTableDict() : nullptr;
        parentKey = dict ? dict->GetKeyFieldName() : CString();
    }
    // The rows stay as they are until the save is over: a read again, a worker's rows or a grid
    // made again wait for it (its window lets timers and posted calls in).
    RowsHold held(*this);
    // What each row writes, taken here: the writes never read a row, so they may run on a worker.
    struct Write {
        COXObject* row;
        int resId, resPos, exePos, recordId;
        CString keyField;
        COXObject record;
        int ok = 0, newId = 0, code = 0;
        CString error;
    };
    std::vector<Write> writes;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        COXObject* row = rows[i];
        if (!row)
            continue;
        // Set before the row is copied below, so that the record written already carries the link
        // to its parent.
        if (!parentKey.IsEmpty())
            row->SetAt(parentKey, COXStringHelper::toString(parentInstId));
        int resId = 0, resPos = 0, exePos = 0;
        if (!RowResource(row, resId, resPos, exePos, true))
            continue;
        if (!metadata || !metadata->GetResObject(resId, resPos, nullptr))
            continue;
        CString keyField;
        int recordId = RowRecordId(row, resId, resPos, &keyField);
        // A stored record without a mark has nothing to write, while a new one is written with or
        // without a mark. Id 0 leads to an insert, id 12 with a mark to an update, and id 12
        // without a mark is passed over.
        if (recordId >= 1 && !m_modifiedRows.count(row))
            continue;
        Write write{row, resId, resPos, exePos, recordId, keyField, COXObject(*row), 0, 0, 0, CString()};
        // An update is sent with the row as read; the key never stays in the row.
        auto read = m_readRows.find(row);
        // Only an update through the SQL client takes the values as read along. The handler's own
        // accessor gets the plain record, and so does an update of a row for which no copy was
        // kept.
        if (recordId >= 1 && !(m_accessor && m_ownsAccessor) && read != m_readRows.end())
            write.record.SetAt(kReadValuesKey, read->second.ToXML());
        writes.push_back(std::move(write));
    }
    ISQLClient* sql = GetSQLClient();
    // The accessor is used only when the handler owns it; otherwise the SQL client writes. With
    // neither, ok stays 0 and the row is reported as a failed save.
    IDataAccessor* accessor = m_accessor && m_ownsAccessor ? m_accessor : nullptr;
    // Counts the writes completed, and lives outside the lambda because the code below needs it.
    // When 120 rows are stopped before the 71st, done is 70: entries 0 to 69 have a result, and
    // the remaining 50 are not looked at again.
    size_t done = 0;
    const CString step = ListText(L"ID_DBGRIDLIST_SAVESTEP", L"正在保存记录（%d/%d）");
    // Holds references to local variables of this method, so the run has to be over before the
    // results are read or the method returns. It touches only the copies in writes, not the rows.
    auto writeRows = [&](const IGuiHost::ProgressSay& say, const IGuiHost::ProgressStop& stop) {
        for (; done < writes.size(); ++done) {
            if (stop())
                return;
            say(FormatText(step, static_cast<int>(done) + 1, static_cast<int>(writes.size())).c_str());
            Write& write = writes[done];
            if (write.recordId < 1)
                write.ok =
                    accessor ? accessor->AddResRecord(write.resId, &write.newId, &write.record, &write.error)
                    : sql ? sql->AddNewResTableRecord(write.resId, &write.newId, &write.record, write.exePos,
                                                      write.resPos, &write.error, nullptr)
                          : 0;
            else
                write.ok =
                    accessor
                        ? accessor->UpdateResRecord(write.resId, write.recordId, &write.record, &write.error)
                    : sql ? sql->UpdateResTableRecord(write.resId, write.recordId, &write.record,
                                                      write.exePos, write.resPos, &write.error, &write.code)
                          : 0;
            // On success the record is appended to its row further down, so the helper key has to
            // be gone by then.
            write.record.RemoveKey(kReadValuesKey);
        }
    };
    // Many rows are written on a worker in a window that says how far it is and can stop: the
    // rows not reached keep their marks. Work on this thread would hold the window until its end.
    constexpr size_t kSaveInWindowFrom = 50;
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    // Below 50 rows, or without a host, the same lambda runs directly on this thread with a stop
    // that answers false, so it goes through to the last row.
    if (host && writes.size() >= kSaveInWindowFrom)
        host->RunStoppableWithProgress(ListText(L"ID_DBGRIDLIST_SAVERECORD", L"正在保存修改记录..."),
                                       writeRows);
    else
        writeRows([](const CString&) {}, [] { return false; });
    ILanguagePackage* language = GetLanguagePackage();
    CString firstError;
    CString changedError;  // the refusal of rows another user changed since they were read
    // What was written, told to the other windows showing these records.
    std::map<std::pair<int, int>, std::vector<int>> saved;
    std::vector<CString> errors;
    for (size_t i = 0; i < done; ++i) {
        Write& write = writes[i];
        COXObject* row = write.row;
        // An insert counts as done only with a new id. Success reported with an id of 0 falls to
        // the last branch and is treated as a failure, because the row could not be found again
        // under such an id.
        if (write.recordId < 1 && write.ok && write.newId > 0) {
            row->Append(write.record);
            row->SetAt(L"PAM_RESINSTID", COXStringHelper::toString(write.newId));
            if (!write.keyField.IsEmpty())
                row->SetAt(write.keyField, COXStringHelper::toString(write.newId));
            saved[{write.resId, write.resPos}].push_back(write.newId);
        } else if (write.recordId >= 1 && write.ok) {
            row->Append(write.record);
            saved[{write.resId, write.resPos}].push_back(write.recordId);
        } else if (write.recordId >= 1 && write.code == kChangedSinceRead) {
            // Only the first message is kept, since one question covers all rows refused in this
            // way. These rows keep their mark and their copy as read, so the user's edits are
            // still there if the question is declined.
            if (changedError.IsEmpty())
                changedError = write.error;
            continue;
        } else {
            CString error = write.error.IsEmpty() ? CString(L"save failed") : write.error;
            if (firstError.IsEmpty())
                firstError = error;
            errors.push_back(error);
            continue;
        }
        // Reached only by rows that were written. The copy as read goes with the mark, because it
        // describes the record before this save and the next edit needs a fresh one.
        m_modifiedRows.erase(row);
        m_readRows.erase(row);
    }
    for (const CString& error : errors) {
        if (language)
            language->ShowErrorBox(GetHandlerWnd(), L"%s", error);
        else
            g_AppLogger.LogError(L"%s", error.GetString());
    }
    // One message goes out for each resource and position, carrying all its ids. Passing this
    // names the handler the change came from.
    for (const auto& [resource, ids] : saved)
        PublishRecordChange({RecordChange::Kind::Changed, resource.first, resource.second, ids}, this);
    if (!saved.empty() && (m_heldResult || m_busy)) {
        // A read held or under way meanwhile shows the rows as they were before the save.
        m_refreshHeld = true;
        ++m_readSerial;
    }
    // Has to come before the question: a refresh agreed to there would otherwise be held back in
    // turn.
    held.Release();
    if (!changedError.IsEmpty()) {
        OfferReadAgain(changedError);
        // The question said it: the chain stops without a second box.
        if (firstError.IsEmpty()) {
            COXXMLResult stopped;
            stopped.AddRootParam(L"PAM_RESULT", L"0");
            return stopped.GetDoc();
        }
    }
    // An ordinary failure decides the answer even when there were refused rows as well; only
    // refusals alone end in the quiet stop above.
    return firstError.IsEmpty() ? CString() : FailureAnswer(firstError);
}

// Agreeing drops the marks and copies of all rows, so edits to rows that were not refused are
// given up too. They are cleared before the refresh, as they are keyed by row objects the read may
// replace. Any other answer, or no language package to ask with, changes nothing.
void COXListHandler::OfferReadAgain(const CString& error) {
    const CString question =
        error + L"\n" +
        ListText(L"ID_DBGRIDLIST_RELOADCHANGED", L"是否重新读取列表中的记录？（您的修改将放弃）");
    ILanguagePackage* language = GetLanguagePackage();
    if (!language || language->ShowQuestionBox(GetHandlerWnd(), L"%s", question) != IDYES)
        return;
    m_modifiedRows.clear();
    m_readRows.clear();
    CallRefreshDBGridRecords(L"");
}

// Deletes the selected records: it notes their ids, asks if wanted, deletes in the database, then
// tidies the handler's maps, the view, the counts and the other windows. Rows leave the view only
// after the database work, so a stop or an error part way leaves a list that can be read again.
CString COXListHandler::CallDeleteGridListItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_grid || !m_view)
        return CString();
    ILanguagePackage* language = GetLanguagePackage();
    CArray<COXObject*> rows;
    m_view->GetSelectedRowData(rows);
    // The page read again while the question is open (a remote client's refresh timer) freed the
    // rows chosen, and the delete then read them: the read waits for the answer and the delete.
    // Held from here, also without a question: an on-delete act or an error box lets the timer in.
    RowsHold held(*this);
    // The records asked about, by id: the work below never reads a row object.
    struct Chosen {
        COXObject* row;
        int resId, resPos, exePos, recordId;
    };
    std::vector<Chosen> chosen;
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        COXObject* row = rows[i];
        if (!row)
            continue;
        int resId = 0, resPos = 0, exePos = 0;
        if (!RowResource(row, resId, resPos, exePos, false))
            continue;
        CString keyField;
        int recordId = RowRecordId(row, resId, resPos, &keyField);
        // A row with neither a positive instance id nor a key field offers no way to tell which
        // record it stands for.
        if (COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID")) <= 0 && keyField.IsEmpty())
            continue;
        chosen.push_back({row, resId, resPos, exePos, recordId});
    }
    if (p.Int(L"DELETETIP")) {
        CString code = p.Text(L"PAM_DELETETIPMSGCODE");
        CString question = code.IsEmpty()
                               ? ListText(L"ID_DBGRIDLIST_DELETERECORD", L"您确实想要删除所有选中的记录吗？")
                               : ListText(code, p.Text(L"PAM_DELETETIPMSGTEXT"));
        // The question says how many rows go.
        CString count;
        count.Format(ListText(L"ID_DBGRIDLIST_DELETECOUNT", L"选中的记录：%d 条"),
                     static_cast<int>(rows.GetSize()));
        question += L"\n" + count;
        // Without a language package nobody can be asked, and that counts as a no.
        if (!language || language->ShowQuestionBox(GetHandlerWnd(), L"%s", question) != IDYES)
            return CString();
    }
    CString onDelete = p.Text(L"PAM_ONDELETEACTINSIDS");
    ISQLClient* sql = GetSQLClient();
    // The records deleted leave the count (and the page count) the list shows; the other windows
    // showing them are told.
    int deleted = 0;
    std::map<std::pair<int, int>, std::vector<int>> gone;
    auto tellDeleted = [&] {
        for (const auto& [resource, ids] : gone)
            PublishRecordChange({RecordChange::Kind::Deleted, resource.first, resource.second, ids}, this);
    };
    // Corrects the count and the pages without a new read. With 101 records, 20 to a page and page
    // 6 shown, one delete leaves 100 records, (100 + 19) / 20 = 5 pages, and the current page
    // falls back to 5. A page size of 0 or less leaves the page count as it was.
    auto countDeleted = [&] {
        if (deleted < 1)
            return;
        m_recordCount = std::max(0, m_recordCount - deleted);
        if (m_pageRead) {
            int size = EvaluatePageSize();
            m_pageCount = size > 0 ? (m_recordCount + size - 1) / size : m_pageCount;
            if (m_pageNo > m_pageCount)
                m_pageNo = m_pageCount;
        }
        UpdateGridListMiniToolContextData();
    };
    // Rows never saved leave the list only.
    std::vector<const Chosen*> stored;
    for (const Chosen& one : chosen) {
        if (one.recordId >= 1) {
            // The pointers lead into chosen, so nothing may be added to that vector from here on.
            stored.push_back(&one);
            continue;
        }
        m_view->RemoveListItemKeyMap(one.resId, one.recordId);
        ForgetRow(one.row);
    }
    // Many records are deleted on a worker in a window that says how far it is and can stop it;
    // the records not reached stay.
    size_t done = 0;
    // Tells a stop by the user from a failed delete, since both leave done short of the end.
    bool stopped = false;
    CString error;
    const CString step = ListText(L"ID_DBGRIDLIST_DELETESTEP", L"正在删除记录（%d/%d）");
    auto work = [&](const IGuiHost::ProgressSay& say, const IGuiHost::ProgressStop& stop) {
        for (; done < stored.size(); ++done) {
            if (stop()) {
                stopped = true;
                return;
            }
            say(FormatText(step, static_cast<int>(done) + 1, static_cast<int>(stored.size())).c_str());
            const Chosen& one = *stored[done];
            int ok = m_accessor && m_ownsAccessor
                         ? m_accessor->DeleteResRecord(one.resId, one.recordId, &error)
                         : (sql ? sql->DeleteResTableRecord(one.resId, one.recordId, one.exePos, one.resPos,
                                                            &error)
                                : 0);
            // Returning before done is raised leaves it at the record that failed: the entries
            // below it are deleted, and stored[done] is the one to name in the log.
            if (!ok) {
                if (error.IsEmpty())
                    error = L"delete failed";
                return;
            }
        }
    };
    constexpr size_t kDeleteInWindowFrom = 50;
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    if (host && stored.size() >= kDeleteInWindowFrom)
        host->RunStoppableWithProgress(ListText(L"ID_DBGRIDLIST_DELETETITLE", L"正在删除记录"), work);
    else
        work([](const CString&) {}, [] { return false; });
    for (size_t i = 0; i < done; ++i) {
        const Chosen& one = *stored[i];
        ++deleted;
        gone[{one.resId, one.resPos}].push_back(one.recordId);
        // The on-delete acts get a copy of the row's values with both ids added. This must come
        // before the row is forgotten here and removed from the view below, as the values are read
        // from the row object itself.
        if (!onDelete.IsEmpty()) {
            COXObject values(*one.row);
            values.SetAt(L"PAM_RESID", COXStringHelper::toString(one.resId));
            values.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(one.recordId));
            values.SetAt(L"PAM_RESINSTPROPS", one.row->ToXML());
            HandleGridListActInsIDs(onDelete, &values);
        }
        m_view->RemoveListItemKeyMap(one.resId, one.recordId);
        ForgetRow(one.row);
    }
    if (done < stored.size()) {
        // Stopped or failed part way: the list reads its page again once the delete is over, so
        // that it shows the records left, and says how many went.
        countDeleted();
        tellDeleted();
        if (deleted > 0) {
            // A read held meanwhile shows the deleted records: it is stale.
            m_refreshHeld = true;
            ++m_readSerial;
        }
        const int left = static_cast<int>(stored.size() - done);
        if (stopped) {
            CString said = FormatText(ListText(L"ID_DBGRIDLIST_DELETESTOPPED",
                                               L"删除已停止：已删除 %d 条记录，%d 条记录未删除"),
                                      deleted, left)
                               .c_str();
            if (language)
                language->ShowMessageBox(GetHandlerWnd(), L"%s", said);
            g_AppLogger.LogInfo(L"%s", said.GetString());
            // A stop the user asked for is answered like a success, whereas a failed delete gives
            // the caller a failure answer.
            return CString();
        }
        if (language)
            language->ShowErrorBox(GetHandlerWnd(), L"%s", error);
        g_AppLogger.LogError(L"When CallDeleteGridListItem Failed,ResID=%d InsID=%d Error=%s",
                             stored[done]->resId, stored[done]->recordId, error.GetString());
        return FailureAnswer(error);
    }
    // Taken before the rows leave the view, as the position could not be known afterwards.
    const int current = m_view->GetGridListSelectedItem();
    m_view->DeleteSelectedListItem();
    countDeleted();
    tellDeleted();
    // A page the delete emptied shows the records that fall on it now (the last page when it was
    // the last), not an empty list over records that are left.
    if (deleted > 0 && m_pageRead && m_recordCount > 0 && m_view->GetGridListItemCount() == 0)
        ReadingGridListRecords(0, 1, 0);
    else if (deleted > 0 && m_busy.load())
        // The rows a running read brings were read before the delete: read again after it.
        ReadingAskedRecords(1, 0);
    // The row that takes the deleted one's place is chosen, as a click chooses it, so that the
    // windows following the list (the read view) leave a record that is gone.
    const int count = m_view->GetGridListItemCount();
    // With five rows and the last one (index 4) deleted, min(4, 3) picks index 3, the new last
    // row. With index 1 deleted, min(1, 3) stays at 1, where the following row has moved up.
    if (current >= 0 && count > 0 && m_view->SetGridListSelectedItem(std::min(current, count - 1))) {
        HandlerOnItemSelectChange();
    } else if (current >= 0 && count == 0) {
        // No row is left to choose: the click acts run for no record, so the read view empties.
        HandlerOnItemSelectChange();
        RunClickActsForNoRecord();
    }
    return CString();
}

// Takes the selected rows out of the list without a delete call to the database. The key map and
// the handler's records of each row are cleaned first, because this reads the row objects that
// DeleteSelectedListItem then removes.
CString COXListHandler::CallRemoveGridListItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_grid || !m_view)
        return CString();
    CArray<COXObject*> rows;
    m_view->GetSelectedRowData(rows);
    for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
        COXObject* row = rows[i];
        if (!row)
            continue;
        int resId = m_grid->GetSysResID();
        // In a tree built on navigation nodes the rows may belong to different resources, so the
        // id comes from each row's node and not from the grid.
        if (IsNavNodeTreeList()) {
            ISysNavTreeNode* node = GetRowDataTreeNode(row);
            if (!node)
                continue;
            resId = node->GetResID();
        }
        m_view->RemoveListItemKeyMap(resId, COXStringHelper::ParseINT(row->GetValue(L"PAM_RESINSTID")));
        ForgetRow(row);
    }
    m_view->DeleteSelectedListItem();
    return CString();
}

// Puts new values into a row already listed. A missing resource id or a property text that yields
// nothing leaves the list as it is.
CString COXListHandler::CallUpdateGridListItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok)
        return CString();
    int resId = p.Int(L"PAM_RESID"), instId = p.Int(L"PAM_RESINSTID");
    CString props = p.Text(L"PAM_RESINSTPROPS", 0);
    COXObject bag;
    if (props.IsEmpty() || resId < 1 || !COXStringHelper::ParseProperty(props, &bag, 1) ||
        bag.GetCount() == 0 || !m_view)
        return CString();
    m_view->UpdateListItemRecordRow(bag, resId, instId);
    return CString();
}

CString COXListHandler::CallAddGridListEmptyRecord(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    COXObject bag;
    ParseElements(p.Text(L"PAM_PRESETVALUE"), bag);
    // The old selection is cleared whatever the flag says, so a new row that is to be selected
    // does not join rows chosen earlier.
    m_view->UnSelectListCtrlAllItems();
    CreateListItemRecordRow(bag, 1, p.Int(L"PAM_SELECTEDFLAG"));
    return CString();
}

CString COXListHandler::CallEditGridListRecordField(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    CString field = p.Text(L"PAM_EDITFIELDNAME");
    COXObject* row = m_view->GetSelectedRowData();
    if (!field.IsEmpty() && row)
        m_view->EditSelItemRecordField(row, field);
    return CString();
}

CString COXListHandler::CallClearGridListItem(const wchar_t*) {
    if (m_view)
        m_view->DeleteListAllRecords();
    return CString();
}

// The view answers 0 when nothing moved, for instance when there was nothing to move; the
// selection handling then does not run for no change.
void COXListHandler::MoveAndNotify(int moved) {
    if (moved)
        HandlerOnItemSelectChange();
}

CString COXListHandler::CallMoveUpGridListItem(const wchar_t*) {
    // The argument gives the direction: 1 is up here, and the move down passes 0.
    if (m_view)
        MoveAndNotify(m_view->MoveSelectedListItem(1));
    return CString();
}

CString COXListHandler::CallMoveDownGridListItem(const wchar_t*) {
    if (m_view)
        MoveAndNotify(m_view->MoveSelectedListItem(0));
    return CString();
}

CString COXListHandler::CallMoveTopGridListItem(const wchar_t*) {
    if (m_view)
        MoveAndNotify(m_view->MoveSelListItemToTop());
    return CString();
}

CString COXListHandler::CallMoveBottomGridListItem(const wchar_t*) {
    if (m_view)
        MoveAndNotify(m_view->MoveSelListItemToBottom());
    return CString();
}

CString COXListHandler::CallSelectListAllItems(const wchar_t*) {
    if (m_view)
        m_view->SelectListCtrlAllItems();
    return CString();
}

CString COXListHandler::CallUnSelectListAllItems(const wchar_t*) {
    if (m_view)
        m_view->UnSelectListCtrlAllItems();
    return CString();
}

// Moves the selection by row, by page or to a numbered record, reading another page where the
// target lies outside the one shown. Each selection goes through MoveAndNotify, so a move has the
// same effects as a click on the row.
CString COXListHandler::CallMoveGridListSelectedItem(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    auto select = [this](int index) { MoveAndNotify(m_view->SetGridListSelectedItem(index)); };
    // A page read here is followed by the row the move chooses, as a click: the read does not
    // click first.
    struct Choosing {
        // The destructor puts the flag back on every way out, exceptions included. It restores the
        // value found on entry and not plain false, so a move started inside another does not end
        // the outer one's state.
        bool& flag;
        bool outer;
        ~Choosing() { flag = outer; }
    } choosing{m_choosingAfterRead, m_choosingAfterRead};
    m_choosingAfterRead = true;
    // Both values describe the page shown on entry. A branch that turns the page must ask for the
    // count again.
    int count = m_view->GetGridListItemCount();
    int current = m_view->GetGridListSelectedCount() > 0 ? m_view->GetGridListSelectedItem() : -1;
    switch (p.Int(L"PAM_MOVETOWARD")) {
        case 0:
            if (m_pageRead) {
                m_pageNo = 1;
                DoReadingGridListRecordsThread(1, 0);
            }
            select(0);
            break;
        case 1:
            select(0);
            break;
        case 2:
            if (current < 0)
                select(0);
            else if (current > 0)
                select(current - 1);
            else if (m_pageRead && m_pageNo > 1) {
                // Going up from the first row continues on the last row of the previous page. On
                // page 1, or in a list not read by pages, the selection stays where it is.
                ShowGridListPrevPage();
                int rows = m_view->GetGridListItemCount();
                if (rows > 0)
                    select(rows - 1);
            }
            break;
        case 3:
            if (current < 0)
                select(0);
            else if (current >= count - 1) {
                // Going down from the last row continues on the first row of the next page; on the
                // last page nothing happens.
                if (m_pageRead && m_pageNo < m_pageCount) {
                    ShowGridListNextPage();
                    select(0);
                }
            } else {
                select(current + 1);
            }
            break;
        case 4:
            if (count > 0)
                select(count - 1);
            break;
        case 5: {
            ShowGridListLastPage();
            int rows = m_view->GetGridListItemCount();
            if (rows > 0)
                select(rows - 1);
            break;
        }
        case 6: {
            int number = p.Int(L"PAM_GOTORECORDNO");
            if (number < 1)
                break;
            if (!m_pageRead) {
                // A list not read by pages holds its records in one run, so the 1-based number
                // only has to become a 0-based index.
                select(number - 1);
                break;
            }
            // The page holding the 1-based number, that row selected.
            int size = EvaluatePageSize();
            if (size < 1)
                break;
            // Record 45 with 20 to a page: 44 / 20 + 1 gives page 3, and 44 % 20 gives index 4,
            // the fifth row there. Subtracting 1 first keeps record 20 on page 1 instead of moving
            // it to page 2.
            int page = (number - 1) / size + 1;
            if (page != m_pageNo)
                ShowGridListPageNo(page);
            select((number - 1) % size);
            break;
        }
        default:
            break;
    }
    // A page read on a worker comes in after the move chose its row: it does not choose again.
    if (m_busy)
        m_moveReadPending = true;
    return CString();
}

// Sets the given fields in several rows, with values taken as they are, calculated from the row or
// read by a query. The rows are named by two matching id lists or are the selected ones; both ways
// end in the same pair of arrays, and the loop below finds each row again by its ids and skips one
// that is not there.
CString COXListHandler::CallSetDBGridListFieldData(const wchar_t* xml) {
    ActionParams p(xml);
    if (!p.ok || !m_view)
        return CString();
    CString data = p.Text(L"PAM_ROWFIELDDATA");
    if (data.IsEmpty())
        return CString();
    COXObject fields;
    ParseElements(data, fields);
    CStringArray resIds, instIds;
    if (p.Int(L"PAM_WHICHLISTROW")) {
        if (!SplitPairs(p.Text(L"PAM_LISTROWRESIDS"), p.Text(L"PAM_LISTROWINSIDS"), resIds, instIds))
            return CString();
    } else {
        CArray<COXObject*> rows;
        m_view->GetSelectedRowData(rows);
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
            if (!rows[i])
                continue;
            resIds.Add(rows[i]->GetValue(L"PAM_RESID"));
            instIds.Add(rows[i]->GetValue(L"PAM_RESINSTID"));
        }
        if (resIds.GetSize() == 0)
            return CString();
    }
    int method = p.Int(L"PAM_CALCFIELDATA");
    ISQLClient* sql = GetSQLClient();
    for (INT_PTR i = 0; i < resIds.GetSize(); ++i) {
        int resId = COXStringHelper::ParseINT(resIds[i]), instId = COXStringHelper::ParseINT(instIds[i]);
        COXObject* row = m_view->GetGridListRowData(resId, instId);
        if (!row)
            continue;
        // The new values are gathered apart and applied in one go after the last field. A field
        // calculated from another one in the same request thus sees its old value, whatever order
        // the map gives the fields in.
        COXObject values;
        POSITION pos = fields.GetStartPosition();
        while (pos) {
            CString key, value;
            fields.GetNextAssoc(pos, key, value);
            // Method 1 treats the text as an expression over the row's values and method 2 as a
            // query; with any other number the text itself is the new value.
            if (method == 1) {
                value = COXStringHelper::toString(COXStringHelper::CalcExpressValue(value, row));
            } else if (method == 2) {
                // Row values are bound, never pasted into the query.
                CStringArray bound;
                // A copy, as the replacing of parameters changes the query text while it fills the
                // bound values from the row. Without an SQL client the field becomes empty.
                CString query = value;
                COXStringHelper::ReplaceSQLParam(query, bound, row, CString());
                CString error;
                value = sql ? sql->ReadStringField(query, bound, key, 1, &error) : CString();
            }
            values.SetAt(key, value);
        }
        m_view->UpdateListItemRecordRow(values, resId, instId);
    }
    return CString();
}

}  // namespace GridListCtrl
