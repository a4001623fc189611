// COXConfigCheck: the dead-entry check of a configuration database.
#include "OrvoAppLib/OXConfigCheck.h"

#include <dlfcn.h>
#include <sqlite3.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/IniFile.h"
#include "OrvoPlatform/core/Path.h"

// Walks a configuration database read only and collects one fault for each entry that points at
// something absent, such as an act instance, a menu, a module export or a language text. Run opens
// the database and hands it to Checker, which loads the sets of defined ids first and then tests
// rows against them. The table scan, the parameters and the scripts also fill one shared set of
// reached act instances, so the search for unreached ones has to come last. FindActionsWithoutActs
// goes the other way and compares the actions that registered objects list with those the act rows
// run.
CString COXConfigFault::Line() const {
    return CString(FormatText(L"%s %s: %s", table, id, fault));
}

namespace {

using Row = std::map<CString, CString>;  // upper-cased column name -> text

CString Upper(CString text) {
    text.MakeUpper();
    return text;
}

// The comparison is case-sensitive, so callers pass text that is already upper case.
bool EndsWith(const CString& text, const wchar_t* tail) {
    CString end(tail);
    return text.GetLength() >= end.GetLength() && text.Right(end.GetLength()) == end;
}

// Table names come out of sqlite_master and may hold any character, so the name is quoted and
// inner quotes are doubled: a"b becomes "a""b".
CString QuoteName(const CString& name) {
    CString quoted = name;
    quoted.Replace(L"\"", L"\"\"");
    return L"\"" + quoted + L"\"";
}

// The rows of a query with their column names in the database's order; false when the statement
// does not prepare (a missing table or column).
bool Query(sqlite3* db, const CString& sql, std::vector<Row>& rows, std::vector<CString>* columns = nullptr) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.ToUtf8().GetString(), -1, &statement, nullptr) != SQLITE_OK) {
        // A failed prepare leaves the statement null, which sqlite3_finalize accepts.
        sqlite3_finalize(statement);
        return false;
    }
    int count = sqlite3_column_count(statement);
    std::vector<CString> names;
    for (int i = 0; i < count; ++i)
        names.push_back(Upper(CString::FromUtf8(sqlite3_column_name(statement, i))));
    while (sqlite3_step(statement) == SQLITE_ROW) {
        Row row;
        for (int i = 0; i < count; ++i) {
            const unsigned char* text = sqlite3_column_text(statement, i);
            // SQL NULL arrives as a null pointer and is stored as an empty string, so callers
            // cannot tell the two apart.
            row[names[i]] = text ? CString::FromUtf8(reinterpret_cast<const char*>(text)) : CString();
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    // Row is a map sorted by name, so this vector is the only place where the table's own column
    // order survives; ScanTable takes the row id from its first entry.
    if (columns)
        *columns = names;
    return true;
}

// The ids of one column of a table; empty when the table is missing.
std::set<int> IdSet(sqlite3* db, const wchar_t* table, const wchar_t* column) {
    // Both names are pasted into the SQL unquoted, which is what lets callers pass "DISTINCT
    // MENUID" as a column. With the table missing the set stays empty, and each positive id tested
    // against it then counts as absent.
    std::set<int> ids;
    std::vector<Row> rows;
    Query(db, CString(FormatText(L"SELECT %s FROM %s", column, table)), rows);
    // One column was selected, so the first map entry is its value under whatever name the
    // database gave it.
    for (const Row& row : rows)
        ids.insert(COXStringHelper::ParseINT(row.begin()->second.GetString()));
    return ids;
}

// The pieces of an id list ("1,2" or "1;2"); false when a piece is no whole number.
bool SplitIds(const CString& text, std::vector<int>& ids) {
    // Ids are appended as they are read, so after a false result the earlier ones are still in the
    // vector: "1;2,,x" adds 1 and 2, skips the empty piece and fails at x. Callers drop the vector
    // in that case.
    CString list = text;
    list.Replace(L";", L",");
    CStringArray pieces;
    COXStringHelper::Split(list, L",", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (piece.IsEmpty())
            continue;
        if (!COXStringHelper::IsDigit(piece.GetString(), 1, 0))
            return false;
        ids.push_back(COXStringHelper::ParseINT(piece.GetString()));
    }
    return true;
}

// The children of a parameter or property document as (upper-cased tag, text); false when the
// text is not a document (the act instance's loader reads it the same way).
bool ReadDocument(const CString& text, std::vector<std::pair<CString, CString>>& children) {
    COXMarkup xml;
    if (!xml.SetDoc(text) || !xml.FindElem())
        return false;
    // Only the direct children of the root are read; deeper elements are not visited. A tag that
    // occurs twice gives two pairs.
    xml.IntoElem();
    while (xml.FindElem())
        children.emplace_back(Upper(xml.GetTagName()), xml.GetData());
    return true;
}

// The key has to be upper case. Matching by tail accepts prefixed names, so INITACTINSTIDS counts
// through ACTINSTIDS; the singular and plural forms need separate entries because only the end is
// compared.
bool IsActInstKey(const CString& key) {
    for (const wchar_t* tail : {L"ACTINSID", L"ACTINSIDS", L"ACTINSTID", L"ACTINSTIDS", L"ACTINSIDSTR"}) {
        if (EndsWith(key, tail))
            return true;
    }
    return key.Find(L"PAM_ONSPIDER_") == 0;
}

// A control event of a card or bar property document ("BN_CLICKED", "CBN_SELCHANGE", ...),
// whose value lists the act instances the event runs.
bool IsEventKey(const CString& key) {
    // Each prefix has to stand at the very start. In CBN_SELCHANGE the text BN_ sits at position
    // 1, so CBN_ and LBN_ need entries of their own.
    for (const wchar_t* head : {L"BN_", L"CBN_", L"EN_", L"LBN_", L"WM_"}) {
        if (key.Find(head) == 0)
            return true;
    }
    return false;
}

// Serves one run over one open database. It keeps the application and database pointers and a
// reference to the caller's fault list, so these must outlive it. The reached set and the
// interface cache are not cleared between runs.
class Checker {
public:
    using ModuleLoader = std::function<void*(const CString& dllName)>;

    Checker(COXAppBase* app, ModuleLoader loader, sqlite3* db, const CString& languageFolder,
            std::vector<COXConfigFault>& faults)
        : m_app(app), m_loader(std::move(loader)), m_db(db), m_faults(faults) {
        m_acts = IdSet(db, L"SYSACT", L"SYSACTID");
        m_actInsts = IdSet(db, L"SYSACTINST", L"ACTINSID");
        // The keys are the kinds ReferenceKind returns, and CheckValue looks them up with at(),
        // which throws on an unknown one; a new kind has to be added in both places.
        m_references = {
            {L"LEGEND", {L"SYSLEGEND", L"legend", IdSet(db, L"SysLegend", L"LegendID")}},
            {L"GRID", {L"SYSDBGRID", L"grid", IdSet(db, L"SYSDBGRID", L"DBGRIDID")}},
            {L"CARD", {L"SYSCARD", L"card", IdSet(db, L"SysCard", L"SysCardID")}},
            {L"MPAGE", {L"SYSMPAGE", L"multi-page", IdSet(db, L"SysMPage", L"MPageID")}},
            {L"TEMPLATE", {L"SYSRESTEMPL", L"template", IdSet(db, L"SYSRESTEMPL", L"SYSRESID")}},
            {L"MENU", {L"SYSMENUNODE", L"menu", IdSet(db, L"SYSMENUNODE", L"DISTINCT MENUID")}},
            {L"TOOLBAR", {L"SYSTOOLBAR", L"tool bar", IdSet(db, L"SYSTOOLBAR", L"TOOLBARID")}},
            {L"TREE", {L"SYSNAVTREE", L"navigation tree", IdSet(db, L"SysNavTree", L"NavTreeID")}},
        };
        // For an application file name Foo the files are Foo_chs.ini and Foo_enu.ini, while the
        // menu sections inside them use the upper-cased FOO.
        CString name = app ? app->GetAppFileName() : CString();
        for (const wchar_t* language : {L"chs", L"enu"})
            m_languageFiles.push_back(
                PathCombine(languageFolder, CString(FormatText(L"%s_%s.ini", name, language))));
        m_appName = Upper(name);
    }

    void Run() {
        std::vector<Row> tables;
        // Sorting without regard to case keeps the order of the faults independent of how the
        // tables were created.
        Query(m_db, L"SELECT name FROM sqlite_master WHERE type='table' ORDER BY name COLLATE NOCASE",
              tables);
        for (const Row& table : tables)
            ScanTable(table.begin()->second);
        CheckActs();
        CheckMenus();
        CheckParameters();
        CheckScripts();
        CheckReached();
    }

private:
    struct Reference {
        const wchar_t* ownTable;  // the table that defines the ids (upper case)
        // Goes into the fault text, as in "names grid 7, which does not exist".
        const wchar_t* word;
        std::set<int> ids;
    };

    void Add(const CString& table, const CString& id, const CString& fault) {
        m_faults.push_back(COXConfigFault{table, id, fault});
    }

    // The kind of id a column or document key names; empty for none.
    static CString ReferenceKind(const CString& key) {
        // Legend keys are matched by tail, so a prefixed name such as PAM_LEGENDID counts as well;
        // the other kinds need one of the exact names below.
        if (EndsWith(key, L"LEGENDID"))
            return L"LEGEND";
        if (key == L"DBGRIDID" || key == L"PAM_DBGRIDID")
            return L"GRID";
        if (key == L"SYSCARDID" || key == L"PAM_SYSCARDID")
            return L"CARD";
        if (key == L"MPAGEID" || key == L"PAM_MPAGEID")
            return L"MPAGE";
        if (key == L"SYSRESID" || key == L"PAM_SYSRESID")
            return L"TEMPLATE";
        // Popup menus of grids, trees and buttons; the main menu is a system parameter.
        if (key == L"RMENUID" || key == L"PAM_RMENUID" || key == L"BUTTONMENUID" ||
            key == L"PAM_POPUPMENUBARID")
            return L"MENU";
        if (key == L"MINITOOLBARID" || key == L"PAM_MINITOOLBARID")
            return L"TOOLBAR";
        if (key == L"NAVTREEID" || key == L"NAVETREEID" || key == L"PAM_NAVTREEID")
            return L"TREE";
        return CString();
    }

    // Checks one value named by key; where says which column or key held it.
    void CheckValue(const CString& table, const CString& id, const CString& key, const CString& value,
                    const CString& where) {
        // One macro exempts the whole value: with "12,@X@" neither piece is checked, and 12 is not
        // marked as reached from here.
        if (value.Find(L'@') >= 0)
            return;
        // ScanTable puts a slash into where for keys found inside a document. Event names count
        // only there, so a plain column that happens to start with WM_ is not read as an event.
        if (IsActInstKey(key) || (where.Find(L'/') >= 0 && IsEventKey(key))) {
            // This column defines the instance. Taken as a reference, it would mark each instance
            // as reached by its own row, and CheckReached would have nothing left to report.
            if (Upper(table) == L"SYSACTINST" && key == L"ACTINSID")
                return;
            std::vector<int> ids;
            if (!SplitIds(value, ids)) {
                Add(table, id, CString(FormatText(L"%s \"%s\" is not an id list", where, value)));
                return;
            }
            for (int target : ids) {
                // Ids enter the set before the existence test, so it may hold 0 or unknown
                // numbers; CheckReached walks the existing instances and never meets those.
                m_reached.insert(target);
                if (target > 0 && !m_actInsts.count(target))
                    Add(table, id,
                        CString(
                            FormatText(L"%s names act instance %d, which does not exist", where, target)));
            }
            return;
        }
        CString kind = ReferenceKind(key);
        if (kind.IsEmpty())
            return;
        // A status item's SYSRESID is the value it stands for, not a template.
        if (kind == L"TEMPLATE" && Upper(table) == L"SYSSTATUSDICT" && where == key)
            return;
        const Reference& reference = m_references.at(kind);
        // Rows of the table that defines the ids are not checked against that same table.
        if (Upper(table) == reference.ownTable)
            return;
        std::vector<int> ids;
        // A value that is no id list is passed over here without a fault, unlike an act instance
        // list above.
        if (!SplitIds(value, ids))
            return;
        for (int target : ids) {
            if (target > 0 && !reference.ids.count(target))
                Add(table, id,
                    CString(
                        FormatText(L"%s names %s %d, which does not exist", where, reference.word, target)));
        }
    }

    // Every column of every row, and the keys of its ParamStr and property documents.
    void ScanTable(const CString& table) {
        std::vector<Row> rows;
        std::vector<CString> columns;
        // The test for no columns also protects columns[0] below.
        if (!Query(m_db, L"SELECT * FROM " + QuoteName(table), rows, &columns) || columns.empty())
            return;
        // Menu nodes are told apart by menu and node together, so node 12 of menu 3 is reported as
        // "3/12"; other tables use their first column as the row id.
        bool menu = Upper(table) == L"SYSMENUNODE";
        for (const Row& row : rows) {
            CString id =
                menu ? RowValue(row, L"MENUID") + L"/" + RowValue(row, L"NODEID") : row.at(columns[0]);
            for (const CString& column : columns) {
                const CString& value = row.at(column);
                if (value.IsEmpty())
                    continue;
                if (column == L"PARAMSTR" || EndsWith(column, L"PROP")) {
                    std::vector<std::pair<CString, CString>> children;
                    // ParamStr has to parse, while another column whose name ends in PROP is
                    // skipped quietly when it holds something else.
                    if (!ReadDocument(value, children)) {
                        if (column == L"PARAMSTR")
                            Add(table, id, L"ParamStr is not a parameter document");
                        continue;
                    }
                    // A child PAM_DBGRIDID of ParamStr is checked under its own key, and where
                    // becomes "PARAMSTR/PAM_DBGRIDID" so that the fault tells its place.
                    for (const auto& [key, text] : children)
                        CheckValue(table, id, key, text, column + L"/" + key);
                    continue;
                }
                CheckValue(table, id, column, value, column);
            }
        }
    }

    // Gives an empty string for an absent column where at() would throw, and returns a copy, so a
    // Trim by the caller leaves the row unchanged.
    static CString RowValue(const Row& row, const wchar_t* column) {
        auto found = row.find(column);
        return found == row.end() ? CString() : found->second;
    }

    void CheckActs() {
        std::vector<Row> rows;
        Query(m_db, L"SELECT ACTINSID, SYSACTID FROM SYSACTINST ORDER BY ACTINSID", rows);
        for (const Row& row : rows) {
            int act = COXStringHelper::ParseINT(RowValue(row, L"SYSACTID").GetString());
            // Act 0 is not excused as it is in id lists, because an act instance without an act
            // has nothing to run.
            if (!m_acts.count(act))
                Add(L"SYSACTINST", RowValue(row, L"ACTINSID"),
                    CString(FormatText(L"act %d does not exist", act)));
        }
        // Query appends to the vector, so the act instances must be dropped before the acts are
        // read.
        rows.clear();
        Query(m_db, L"SELECT SYSACTID, DLLNAME, INTERFACENAME, FUNNAME FROM SYSACT ORDER BY SYSACTID", rows);
        for (const Row& row : rows) {
            CString fault = ActFault(RowValue(row, L"INTERFACENAME").Trim(), RowValue(row, L"DLLNAME").Trim(),
                                     RowValue(row, L"FUNNAME").Trim());
            if (!fault.IsEmpty())
                Add(L"SYSACT", RowValue(row, L"SYSACTID"), fault);
        }
    }

    // Returns an empty string for a good act, otherwise the first fault found. An act with an
    // InterfaceName is judged by the registered object alone; its DLLName is then not loaded.
    CString ActFault(const CString& interfaceName, const CString& dllName, const CString& function) {
        if (function.IsEmpty())
            return L"no FunName";
        if (interfaceName.IsEmpty()) {
            if (dllName.IsEmpty())
                return L"neither InterfaceName nor DLLName";
            void* library = m_loader(dllName);
            if (!library)
                return CString(FormatText(L"module %s does not load", dllName));
            // Exported symbols are compared with their exact case, whereas action names of an
            // interface are compared in upper case further down.
            if (!dlsym(library, function.ToAnsi().GetString()))
                return CString(FormatText(L"module %s does not export %s", dllName, function));
            return CString();
        }
        CString key = Upper(interfaceName);
        // The answer is cached per upper-cased interface name, failures included, so many acts on
        // one object ask the application only once.
        auto known = m_names.find(key);
        if (known == m_names.end()) {
            CObject* object = m_app ? m_app->QueryInterface(interfaceName.GetString()) : nullptr;
            Names names;
            names.registered = object != nullptr;
            // The cast of a null object gives null, so an unregistered name stays unlisted too.
            // The separate registered flag lets the tests below give the more exact fault first.
            if (auto* list = dynamic_cast<IActNameList*>(object)) {
                names.listed = true;
                CStringArray all;
                list->GetActionNames(all);
                for (INT_PTR i = 0; i < all.GetSize(); ++i)
                    names.names.insert(Upper(all[i]));
            }
            known = m_names.emplace(key, std::move(names)).first;
        }
        if (!known->second.registered)
            return CString(FormatText(L"interface %s is not registered", interfaceName));
        if (!known->second.listed)
            return CString(FormatText(L"%s cannot list actions", interfaceName));
        if (!known->second.names.count(Upper(function)))
            return CString(FormatText(L"%s has no action %s", interfaceName, function));
        return CString();
    }

    void CheckMenus() {
        std::vector<Row> rows;
        if (!Query(m_db,
                   L"SELECT MENUID, NODEID, PARENTID, NODECODE FROM SYSMENUNODE ORDER BY MENUID, NODEID",
                   rows))
            return;
        // Maps (menu, node) to the parent node. It is filled completely before any test because a
        // child may come before its parent in the query order.
        std::map<std::pair<int, int>, int> parents;
        for (const Row& row : rows) {
            parents[{COXStringHelper::ParseINT(RowValue(row, L"MENUID").GetString()),
                     COXStringHelper::ParseINT(RowValue(row, L"NODEID").GetString())}] =
                COXStringHelper::ParseINT(RowValue(row, L"PARENTID").GetString());
        }
        for (const Row& row : rows) {
            int menu = COXStringHelper::ParseINT(RowValue(row, L"MENUID").GetString());
            int node = COXStringHelper::ParseINT(RowValue(row, L"NODEID").GetString());
            CString id(FormatText(L"%d/%d", menu, node));
            // The first pass inserted this key, so the lookup adds nothing to the map.
            int parent = parents[{menu, node}];
            if (parent != 0 && !parents.count({menu, parent})) {
                Add(L"SYSMENUNODE", id, CString(FormatText(L"parent %d is not in menu %d", parent, menu)));
            } else {
                // Walk up at most as many steps as the menu has nodes.
                int at = parent;
                // The limit matters when the loop above a node does not contain the node itself.
                // With 5 under 6, 6 under 7 and 7 under 6, the walk from 5 goes 6, 7, 6 and so on
                // without meeting 5, and only the step count ends it. The walks from 6 and 7 do
                // return to their start, so the fault falls on those two.
                for (size_t steps = 0; at != 0 && steps <= parents.size(); ++steps) {
                    if (at == node) {
                        Add(L"SYSMENUNODE", id, L"the node is its own ancestor");
                        break;
                    }
                    auto up = parents.find({menu, at});
                    // A missing ancestor just ends the walk; the row that names it gets the fault
                    // for it.
                    at = up == parents.end() ? 0 : up->second;
                }
            }
            CString code = RowValue(row, L"NODECODE").Trim();
            if (!code.IsEmpty())
                CheckLanguageText(id, code, CString(FormatText(L"%s_MENUBAR%03d", m_appName, menu)));
        }
    }

    void CheckLanguageText(const CString& id, const CString& code, const CString& section) {
        for (const CString& file : m_languageFiles) {
            // Only whether a text exists matters, so a short buffer is enough: a longer text is
            // cut off but still gives a count above 0. A missing file, section or key yields the
            // empty default and so a count of 0.
            wchar_t buffer[8] = {};
            DWORD count = GetPrivateProfileString(section.GetString(), code.GetString(), L"", buffer, 8,
                                                  file.GetString());
            if (count == 0)
                Add(L"SYSMENUNODE", id,
                    CString(FormatText(L"NodeCode %s has no text in %s", code, PathFileName(file))));
        }
    }

    // The system parameters that name act instances or the main window's menus and bars.
    void CheckParameters() {
        std::vector<Row> rows;
        Query(m_db, L"SELECT PARAMID, PARAMNAME, PARAMVALUE FROM SYSAPPPARAM ORDER BY PARAMID", rows);
        std::set<int> menus = IdSet(m_db, L"SYSMENUNODE", L"DISTINCT MENUID");
        std::set<int> toolBars = IdSet(m_db, L"SYSTOOLBAR", L"TOOLBARID");
        std::set<int> statusBars = IdSet(m_db, L"SysStatusBar", L"StatusBarID");
        for (const Row& row : rows) {
            CString name = Upper(RowValue(row, L"PARAMNAME"));
            CString value = RowValue(row, L"PARAMVALUE").Trim();
            CString id(FormatText(L"%s (%s)", RowValue(row, L"PARAMID"), RowValue(row, L"PARAMNAME")));
            if (value.IsEmpty() || value.Find(L'@') >= 0)
                continue;
            // These two names have none of the tails that mark act instance keys, so ACTINSID is
            // passed as the key to have their values checked and marked as reached.
            if (name == L"LOGONDIALOG" || name == L"APPSPLASHWND") {
                CheckValue(L"SYSAPPPARAM", id, L"ACTINSID", value, L"PARAMVALUE");
            } else if (IsActInstKey(name)) {
                CheckValue(L"SYSAPPPARAM", id, name, value, L"PARAMVALUE");
            } else if (name == L"MAINMENUID" || name == L"TRAYMENUID") {
                // The menu and bar parameters hold a single id and not a list, which is why they
                // go through CheckOne.
                CheckOne(id, value, menus, L"menu");
            } else if (name == L"MAINTOOLBARID") {
                CheckOne(id, value, toolBars, L"tool bar");
            } else if (name == L"MAINSTATUSBARID") {
                CheckOne(id, value, statusBars, L"status bar");
            }
        }
    }

    // A stored script runs act instances by number: "ActInvoke(10631, ...)".
    void CheckScripts() {
        std::vector<Row> rows;
        Query(m_db, L"SELECT SCRIPTID, SCRIPT FROM SYSAPPSCRIPT ORDER BY SCRIPTID", rows);
        const CString call = L"ActInvoke(";
        for (const Row& row : rows) {
            const CString script = RowValue(row, L"SCRIPT");
            // The search resumes one character after each hit, so a script with several calls has
            // each of them checked.
            for (int at = script.Find(call); at >= 0; at = script.Find(call, at + 1)) {
                int end = at + call.GetLength();
                // For "ActInvoke( 10631, x)" this passes the blank, start is then set on the first
                // digit, and the next loop stops at the comma, which leaves 10631.
                while (end < script.GetLength() && script[end] == L' ')
                    ++end;
                const int start = end;
                while (end < script.GetLength() && script[end] >= L'0' && script[end] <= L'9')
                    ++end;
                // A call whose argument does not start with a digit, such as a variable, gives no
                // number to check.
                if (end == start)
                    continue;
                const int target = COXStringHelper::ParseINT(script.Mid(start, end - start).GetString());
                m_reached.insert(target);
                // Unlike in id lists, 0 is not taken as "none" here and is reported when no such
                // instance exists.
                if (!m_actInsts.count(target))
                    Add(L"SYSAPPSCRIPT", RowValue(row, L"SCRIPTID"),
                        CString(
                            FormatText(L"ActInvoke names act instance %d, which does not exist", target)));
            }
        }
    }

    // Act instances nothing names: no menu, bar, tree, page, card, grid, dealer, act instance,
    // parameter or script runs them.
    void CheckReached() {
        // Being named once is enough, even by an instance that nothing names itself; this is no
        // walk from a starting point. The ordered set gives the faults by ascending id.
        for (int actInst : m_actInsts) {
            if (!m_reached.count(actInst))
                Add(L"SYSACTINST", CString(FormatText(L"%d", actInst)), L"no row or parameter names it");
        }
    }

    void CheckOne(const CString& id, const CString& value, const std::set<int>& ids, const wchar_t* word) {
        int target = COXStringHelper::ParseINT(value.GetString());
        if (target > 0 && !ids.count(target))
            Add(L"SYSAPPPARAM", id,
                CString(FormatText(L"PARAMVALUE names %s %d, which does not exist", word, target)));
    }

    struct Names {
        // False when the application knows no object of this name, or when there is no
        // application.
        bool registered = false;
        bool listed = false;
        std::set<CString> names;
    };

    // May be null; interfaces then count as unregistered and modules as not loading.
    COXAppBase* m_app;
    ModuleLoader m_loader;
    sqlite3* m_db;
    // The caller's list; faults are appended and earlier entries are kept.
    std::vector<COXConfigFault>& m_faults;
    std::set<int> m_acts;
    std::set<int> m_actInsts;
    std::set<int> m_reached;  // act instances some row or parameter names
    std::map<CString, Reference> m_references;
    std::vector<CString> m_languageFiles;
    CString m_appName;
    // Keyed by upper-cased interface name and filled on demand by ActFault.
    std::map<CString, Names> m_names;
};

}  // namespace

int COXConfigCheck::Run(const wchar_t* dbPath, const wchar_t* languageFolder,
                        std::vector<COXConfigFault>& faults, CString* error) {
    CString path(dbPath ? dbPath : L"");
    sqlite3* db = nullptr;
    // The tests run left to right, so an empty or missing path never reaches SQLite and leaves db
    // null.
    if (path.IsEmpty() || !PathExists(path) ||
        sqlite3_open_v2(path.ToUtf8().GetString(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error)
            *error = CString(FormatText(L"cannot open the configuration database %s", path));
        // SQLite may hand out a handle even when opening fails, and it must be closed; closing
        // null does nothing.
        sqlite3_close(db);
        return 0;
    }
    COXAppBase* app = m_app;
    auto loader = [app](const CString& dllName) {
        return app ? app->LoadModuleLibrary(dllName, nullptr) : nullptr;
    };
    Checker(m_app, loader, db, CString(languageFolder ? languageFolder : L""), faults).Run();
    sqlite3_close(db);
    return 1;
}

namespace {

// Actions that need no act: the main frame's test entry and the entries that do nothing (an act
// for them would be a click without effect).
const wchar_t* const kActionsWithoutAct[][2] = {
    {L"GUID_MAINFRAMEWND", L"TestActInvoke"},
    {L"GUID_OVSPIDERMODULE", L"CallCreateTrackerLogList"},
    {L"GUID_OVSPIDERMODULE", L"CallSpiderModuleUnitTest"},
    {L"GUID_ORVOSPIDERAPP", L"CallSubscribeNewsSiteWizSheet"},
};

// The object name must be upper case already, as the caller's name set is; the action may come in
// any case.
bool NeedsNoAct(const CString& object, const CString& action) {
    for (const auto& entry : kActionsWithoutAct) {
        if (object == Upper(entry[0]) && Upper(action) == Upper(entry[1]))
            return true;
    }
    return false;
}

}  // namespace

int COXConfigCheck::FindActionsWithoutActs(const wchar_t* dbPath, std::vector<COXConfigFault>& faults,
                                           CString* error) {
    CString path(dbPath ? dbPath : L"");
    sqlite3* db = nullptr;
    // The action names come from the application, so unlike the database check this one cannot run
    // without it.
    if (!m_app || path.IsEmpty() || !PathExists(path) ||
        sqlite3_open_v2(path.ToUtf8().GetString(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error)
            *error = CString(FormatText(L"cannot open the configuration database %s", path));
        sqlite3_close(db);
        return 0;
    }
    // The (object, upper-cased action) pairs some act runs; an object may be registered twice.
    std::set<std::pair<CObject*, CString>> acted;
    std::vector<Row> rows;
    Query(db, L"SELECT INTERFACENAME, FUNNAME FROM SYSACT", rows);
    for (Row& row : rows) {
        CString name = row[L"INTERFACENAME"].Trim();
        // Acts without an InterfaceName run a module export and belong to no object. Keying by the
        // object pointer lets an act under one registered name cover the same object under
        // another.
        if (CObject* object = name.IsEmpty() ? nullptr : m_app->QueryInterface(name.GetString()))
            acted.emplace(object, Upper(row[L"FUNNAME"].Trim()));
    }
    rows.clear();
    Query(db, L"SELECT PARAMVALUE FROM SYSAPPPARAM WHERE PARAMNAME='RMTSERVICES' AND PARAMTYPE=0", rows);
    // The rest works on the rows already read and on the application, so the database can be
    // closed here.
    sqlite3_close(db);

    std::set<CString> services;
    CStringArray serviceNames;
    if (!rows.empty())
        COXStringHelper::Split(rows.front()[L"PARAMVALUE"], L",", serviceNames);
    for (INT_PTR i = 0; i < serviceNames.GetSize(); ++i)
        services.insert(Upper(serviceNames[i].Trim()));
    CStringArray registered;
    m_app->GetInterfaceNames(registered);
    std::set<CString> names;
    // Upper-casing merges names that differ only in case, and the set sorts them, which gives the
    // faults their order.
    for (INT_PTR i = 0; i < registered.GetSize(); ++i)
        names.insert(Upper(registered[i]));
    // Objects already handled. The insertion stands last in the condition below so that a skipped
    // name does not use up its object: one registered as service A and also as B is still examined
    // under B.
    std::set<CObject*> seen;
    for (const CString& name : names) {
        CObject* object = m_app->QueryInterface(name.GetString());
        auto* list = dynamic_cast<IActNameList*>(object);
        // A window kind's names (no IActInvokeBase) are run by its windows, each only where wanted.
        if (!list || !dynamic_cast<IActInvokeBase*>(object) || services.count(name) ||
            !seen.insert(object).second)
            continue;
        CStringArray actions;
        list->GetActionNames(actions);
        for (INT_PTR i = 0; i < actions.GetSize(); ++i) {
            if (!acted.count({object, Upper(actions[i])}) && !NeedsNoAct(name, actions[i]))
                faults.push_back(
                    COXConfigFault{L"SYSACT", name + L"/" + actions[i], L"no act runs this action"});
        }
    }
    return 1;
}

int COXConfigCheck::Run(std::vector<COXConfigFault>& faults, CString* error) {
    // The database path and the language folder both come from the application, so this form needs
    // one, while the form that takes paths accepts none.
    if (!m_app) {
        if (error)
            *error = L"no application";
        return 0;
    }
    CString folder = PathCombine(m_app->GetAppFilePath(), L"applan");
    return Run(m_app->GetAppRunTimeParam(L"CfgDBFilePath").GetString(), folder.GetString(), faults, error);
}
