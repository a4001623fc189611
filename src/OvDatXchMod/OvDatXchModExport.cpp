// The Excel export: the action on the calling thread and the job on its own thread.
#include <algorithm>
#include <climits>
#include <cwchar>
#include <memory>
#include <unordered_map>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXExportFileName.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvAppDBAMod/IDbRowSink.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvDatXchMod/ExchangeSupport.h"
#include "OvDatXchMod/IExchangeUi.h"
#include "OvDatXchMod/IExportWriter.h"
#include "OvDatXchMod/OXExpExcelCfgModel.h"
#include "OvDatXchMod/OvDatXchModExp.h"

using namespace DATAEXCHANGE;

namespace {

constexpr int kPageSize = 20;
// The rows of one statement when the rows after the first page are streamed to the workbook.
constexpr int kStreamRows = 1000;

// A statement batch that frees its items.
struct ItemBatch {
    CArray<EXESQLITEM*> items;
    ~ItemBatch() {
        for (int i = 0; i < items.GetCount(); ++i)
            delete items[i];
    }
};

// The text a value of kept page markup shows, as a cell holds it; false for a plain text.
bool ShownText(const CString& value, CString& text) {
    if (value.Find(L'<') < 0 || value.Find(L'>') < 0)
        return false;
    COXShownTextParser parser;
    if (parser.Parse(value, L"", L"") != 1 || !HoldsHtmlMarkup(parser.Root()))
        return false;
    text = parser.GetShownText();
    text.Trim();
    return true;
}

// The text a cell holds for a text value as its field rule stored it (COXRecordMarkup's kinds): a
// plain text stays as it is, kept markup becomes the text it shows, and a long text no rule speaks
// for is read as markup only when it holds some. False: the value stays.
bool CellText(int markup, bool longText, const CString& value, CString& text) {
    if (markup == COXRecordMarkup::kPlain || (markup == COXRecordMarkup::kUnknown && !longText))
        return false;
    if (markup != COXRecordMarkup::kMarkup)
        return ShownText(value, text);
    COXShownTextParser parser;
    if (parser.Parse(value, L"", L"") != 1)
        return false;
    text = parser.GetShownText();
    text.Trim();
    return true;
}

// One export run: the template, the exported names, the file and the follow-up lists.
class ExportRun {
public:
    ExportRun(COvDatXchModExp& service, ISysActInstContext& context)
        : m_service(service), m_context(context) {}

    int Run(const wchar_t* properties);
    int GetWritten() const { return m_written; }
    // How many values the file holds cut to a cell's limit.
    int GetCut() const { return m_writer ? m_writer->CutValues() : 0; }
    bool WasStopped() const { return m_stopped; }
    // Why the export failed, when it did for its file or its records; empty otherwise.
    const CString& GetFailureText() const { return m_failureText; }

private:
    // How one exported name is translated, settled once per run: the field's reference kind
    // (0 none, 1 status dictionary, 2 another template's record name), the keys as the record
    // bag stores them, and the texts looked up so far by code.
    struct Translation {
        CString key;
        CString textKey;
        int kind = 0;
        int refId = 0;
        int position = 0;
        std::unordered_map<int, CString> texts;
    };
    void PlanTranslations();
    void Translate(COXObject& record);
    const CString& CachedLookup(Translation& translation, int value);
    class RowStream;
    // Streams the rows after the key in lastKey (pages from pageNo to pageCount's end) from the
    // connection to the writer; see RowStream. 1 done, 2 stopped, 0 when the pages go on by record
    // from *lastKeyText after *rows rows (failed, or the read cannot be streamed: -1 on return).
    int StreamRows(const CString& query, int engine, CString lastKeyText, int cap, JobProgress& progress,
                   int& rows, CString& endKeyText);
    // Writes one record with its follow-up acts; true when it was written.
    bool WriteRecord(COXObject& record, int recordId);
    // Each answers false when the run cannot go on (logged).
    bool RunMethodQuery(const CString& title);
    void RunMethodIds(const CString& title);
    // Steps the progress; false once the job is stopped or the user cancelled.
    bool Step(JobProgress& progress);
    // Logs the failed export and tells the user; answers 0.
    int ReportFailure(const CString& path);
    COXObject RecordBag(COXObject& record);

    COvDatXchModExp& m_service;
    ISysActInstContext& m_context;
    IResObject* m_res = nullptr;
    ISysTableFields* m_fields = nullptr;
    int m_resId = 0, m_position = 0, m_sqlExePos = 0;
    CString m_keyField;
    // The key field as the record bags store it.
    CString m_keyKey;
    CStringArray m_names;
    // The exported text columns as the record bags store their keys: a value its field rule kept
    // as page markup (or a long text of markup no rule speaks for, a gathered body) is written as
    // the text it shows; any other stays as stored. Whether each is a long text.
    std::vector<CString> m_textKeys;
    std::vector<bool> m_longText;
    CString m_before, m_after;
    std::unique_ptr<DATAEXCHANGE::IExportWriter> m_writer;
    int m_written = 0;
    int m_failed = 0;
    CString m_failureText;
    // Every record of the template, or of the grid's search, when the user chose them over the
    // chosen rows; the search's values bound to its placeholders.
    CString m_allQuery;
    CStringArray m_allValues;
    bool m_stopped = false;
    bool m_cancelled = false;
    std::vector<Translation> m_translations;
    // The exported columns' names as the record bags store them, in the writer's order.
    std::vector<CString> m_columnKeys;
    // Which text values the site's field rules kept as page markup.
    COXRecordMarkup m_markup;
};

// The rows of a keyed read handed from the connection to the writer as cells, with no record bag
// a row: where each column's value would be in the bag (the result's last column of its key, or a
// translated text) is settled once from the result's names, and each row's values go to the
// writer as SQLite holds them (integers, UTF-8), the record bag's wide text made only where the
// writer or a translation needs it.
class ExportRun::RowStream : public IDbRowSink {
public:
    RowStream(ExportRun& run, JobProgress& progress, int cap)
        : m_run(run), m_progress(progress), m_cap(cap) {}

    int Columns(const std::vector<CString>& names) override {
        std::vector<CString> keys;
        keys.reserve(names.size());
        for (const CString& name : names)
            keys.push_back(COXObject::MakeKey(name));
        auto place = [&](const CString& key) {
            for (size_t i = keys.size(); i-- > 0;)
                if (keys[i] == key)
                    return static_cast<int>(i);
            return -1;
        };
        m_keyIndex = place(m_run.m_keyKey);
        if (m_keyIndex < 0) {
            unusable = true;
            return 0;
        }
        // A source: a column's index, -1 nothing, or -2 - t the text of translation t.
        const std::vector<Translation>& translations = m_run.m_translations;
        m_translationFrom.assign(translations.size(), -1);
        for (size_t t = 0; t < translations.size(); ++t) {
            m_translationFrom[t] = place(translations[t].key);
            for (size_t u = 0; u < t; ++u)
                if (translations[u].textKey == translations[t].key)
                    m_translationFrom[t] = -2 - static_cast<int>(u);
        }
        const size_t columns = m_run.m_columnKeys.size();
        m_cellFrom.assign(columns, -1);
        m_shownColumn.assign(columns, false);
        m_longColumn.assign(columns, false);
        for (size_t c = 0; c < columns; ++c) {
            const CString& key = m_run.m_columnKeys[c];
            m_cellFrom[c] = place(key);
            for (size_t t = 0; t < translations.size(); ++t)
                if (translations[t].textKey == key)
                    m_cellFrom[c] = -2 - static_cast<int>(t);
            for (size_t k = 0; k < m_run.m_textKeys.size(); ++k) {
                if (m_run.m_textKeys[k] == key) {
                    m_shownColumn[c] = true;
                    m_longColumn[c] = m_run.m_longText[k];
                }
            }
        }
        m_siteFrom = place(COXObject::MakeKey(L"SITEID"));
        m_sheetFrom = place(COXObject::MakeKey(L"SHEETID"));
        m_texts.assign(translations.size(), nullptr);
        m_raw.assign(names.size(), RawSlot());
        m_cells.assign(columns, DATAEXCHANGE::ExportCell());
        m_values.assign(columns, CString());
        m_shown.assign(columns, CString());
        return 1;
    }

    int Row(IDbRow& row) override {
        if (rows >= m_cap)
            return 0;
        if (!m_run.Step(m_progress)) {
            stopped = true;
            return 0;
        }
        ++m_serial;
        std::vector<Translation>& translations = m_run.m_translations;
        for (size_t t = 0; t < translations.size(); ++t) {
            const int from = m_translationFrom[t];
            int code = 0;
            if (from <= -2) {
                code = COXStringHelper::ParseINT(*m_texts[static_cast<size_t>(-2 - from)]);
            } else {
                DbRawValue raw;
                const bool held = from >= 0 && RawOf(row, from, raw);
                if (held && raw.kind == 1 && raw.integer >= INT_MIN && raw.integer <= INT_MAX) {
                    code = static_cast<int>(raw.integer);
                } else if (from < 0 || (held && raw.kind == 0)) {
                    code = COXStringHelper::ParseINT(L"");
                } else {
                    row.Text(from, m_text);
                    code = COXStringHelper::ParseINT(m_text);
                }
            }
            m_texts[t] = &m_run.CachedLookup(translations[t], code);
        }
        // The row's site and sheet, read at its first text cell.
        bool placed = false;
        int siteId = 0;
        int sheetId = 0;
        for (size_t c = 0; c < m_cells.size(); ++c) {
            DATAEXCHANGE::ExportCell& cell = m_cells[c];
            cell = DATAEXCHANGE::ExportCell();
            const int from = m_cellFrom[c];
            if (from <= -2) {
                cell.kind = 3;
                cell.wide = m_texts[static_cast<size_t>(-2 - from)];
                cell.kept = true;  // the translation's cache keeps it as it is
            } else if (from >= 0) {
                DbRawValue raw;
                // A real number of a column that may show page markup goes as its text.
                if (RawOf(row, from, raw) && (raw.kind != 3 || !m_shownColumn[c])) {
                    cell.kind = raw.kind == 3 ? 4 : raw.kind;
                    cell.integer = raw.integer;
                    cell.real = raw.real;
                    cell.utf8 = raw.text;
                    cell.row = &row;
                    cell.index = from;
                } else {
                    row.Text(from, m_values[c]);
                    cell.kind = 3;
                    cell.wide = &m_values[c];
                }
            }
            // A text of page markup is written as the text it shows; a plain one as it is.
            if (m_shownColumn[c] && (cell.kind == 2 || cell.kind == 3)) {
                if (!placed) {
                    siteId = IntegerAt(row, m_siteFrom);
                    sheetId = IntegerAt(row, m_sheetFrom);
                    placed = true;
                }
                const int markup = m_run.m_markup.FieldMarkup(siteId, sheetId, m_run.m_columnKeys[c]);
                const bool tags = markup == COXRecordMarkup::kMarkup ||
                                  (markup == COXRecordMarkup::kUnknown && m_longColumn[c] &&
                                   (cell.kind == 3 || (cell.utf8.find('<') != std::string_view::npos &&
                                                       cell.utf8.find('>') != std::string_view::npos)));
                if (tags) {
                    if (cell.kind == 2)
                        row.Text(from, m_values[c]);
                    const CString& value = cell.kind == 2 ? m_values[c] : *cell.wide;
                    if (CellText(markup, m_longColumn[c], value, m_shown[c])) {
                        cell.kind = 3;
                        cell.wide = &m_shown[c];
                        cell.kept = false;
                    }
                }
            }
        }
        DbRawValue key;
        if (RawOf(row, m_keyIndex, key) && key.kind == 1) {
            m_lastInteger = key.integer;
            m_lastIsInteger = true;
        } else {
            m_lastIsInteger = false;
            row.Text(m_keyIndex, m_lastText);
        }
        if (m_run.m_writer->WriteCells(m_cells.data()))
            ++m_run.m_written;
        else
            ++m_run.m_failed;
        ++rows;
        return 1;
    }

    // The integer of a column (0 for none, or for a value that is no number).
    int IntegerAt(IDbRow& row, int from) {
        if (from < 0)
            return 0;
        DbRawValue raw;
        if (RawOf(row, from, raw) && raw.kind == 1)
            return raw.integer >= INT_MIN && raw.integer <= INT_MAX ? static_cast<int>(raw.integer) : 0;
        row.Text(from, m_text);
        return COXStringHelper::ParseINT(m_text);
    }

    // The value at index as the row hands it (Raw), asked of the row once a row.
    bool RawOf(IDbRow& row, int index, DbRawValue& out) {
        RawSlot& slot = m_raw[static_cast<size_t>(index)];
        if (slot.serial != m_serial) {
            slot.serial = m_serial;
            slot.held = row.Raw(index, slot.value) != 0;
        }
        out = slot.value;
        return slot.held;
    }

    // The last row's key as the record bag holds it.
    CString LastKeyText() const {
        if (!m_lastIsInteger)
            return m_lastText;
        wchar_t digits[24];
        std::swprintf(digits, 24, L"%lld", m_lastInteger);
        return CString(digits);
    }

    int rows = 0;
    bool stopped = false;
    bool unusable = false;

private:
    ExportRun& m_run;
    JobProgress& m_progress;
    int m_cap;
    int m_keyIndex = -1;
    // The columns of the record's site and sheet; -1 without them.
    int m_siteFrom = -1;
    int m_sheetFrom = -1;
    std::vector<int> m_translationFrom;
    std::vector<int> m_cellFrom;
    std::vector<bool> m_shownColumn;
    std::vector<bool> m_longColumn;
    std::vector<const CString*> m_texts;
    // The row's raw values read so far: a slot a result column, current when its serial is the row's.
    struct RawSlot {
        unsigned long long serial = 0;
        bool held = false;
        DbRawValue value;
    };
    std::vector<RawSlot> m_raw;
    unsigned long long m_serial = 0;
    std::vector<DATAEXCHANGE::ExportCell> m_cells;
    std::vector<CString> m_values;
    std::vector<CString> m_shown;
    CString m_text;
    CString m_lastText;
    long long m_lastInteger = 0;
    bool m_lastIsInteger = false;
};

COXObject ExportRun::RecordBag(COXObject& record) {
    COXObject bag;
    bag.SetAt(L"PAM_EXPORTRESID", COXStringHelper::toString(m_resId));
    bag.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(m_position));
    CString address;
    address.Format(L"%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&record)));
    bag.SetAt(L"PAM_CARDRUNTIMEPROP", address);
    bag.SetAt(L"PAM_RESINSTPROPS", record.ToXML());
    return bag;
}

void ExportRun::PlanTranslations() {
    m_translations.clear();
    IComClientObject* client = GetClientObject();
    for (int i = 0; i < m_names.GetCount(); ++i) {
        ISysTableField* field = m_fields->GetFieldByName(m_names[i]);
        if (!field)
            continue;
        Translation translation;
        translation.key = COXObject::MakeKey(m_names[i]);
        translation.textKey = COXObject::MakeKey(TextKey(field->GetFieldName()));
        translation.refId = field->GetRefID();
        const int refType = field->GetRefType();
        if (refType == 1 && client && client->GetSysStatusDict(translation.refId)) {
            translation.kind = 1;
        } else if (refType == 2 && translation.refId > 0) {
            translation.kind = 2;
            translation.position = field->GetRefSQLExePos();
        }
        if (translation.kind != 0)
            m_translations.push_back(std::move(translation));
    }
}

const CString& ExportRun::CachedLookup(Translation& translation, int value) {
    auto found = translation.texts.find(value);
    if (found != translation.texts.end())
        return found->second;
    CString text;
    if (translation.kind == 1) {
        IComClientObject* client = GetClientObject();
        ISysStatusDict* dict = client ? client->GetSysStatusDict(translation.refId) : nullptr;
        if (dict)
            dict->GetStatusNameByValue(text, value);
    } else if (ISQLClient* sql = GetSQLClient()) {
        text = sql->GetResInstName(translation.refId, value, translation.position, nullptr);
    }
    return translation.texts.emplace(value, std::move(text)).first->second;
}

void ExportRun::Translate(COXObject& record) {
    for (Translation& translation : m_translations) {
        const CString* value = record.PLookup(translation.key);
        const int code = COXStringHelper::ParseINT(value ? value->GetString() : L"");
        record.CMapStringToString::SetAt(translation.textKey, CachedLookup(translation, code));
    }
}

bool ExportRun::WriteRecord(COXObject& record, int recordId) {
    Translate(record);
    if (!m_before.IsEmpty()) {
        COXObject bag = RecordBag(record);
        m_service.RunActInstIDs(m_before, &bag, &m_context);
    }
    // The cells take the text a body of kept markup shows, not its tags; the acts keep the record.
    COXObject shown;
    COXObject* written = &record;
    bool placed = false;
    int siteId = 0;
    int sheetId = 0;
    for (size_t k = 0; k < m_textKeys.size(); ++k) {
        const CString& key = m_textKeys[k];
        const CString* value = record.PLookup(key);
        if (!value)
            continue;
        if (!placed) {
            siteId = COXStringHelper::ParseINT(record.GetValue(L"SITEID"));
            sheetId = COXStringHelper::ParseINT(record.GetValue(L"SHEETID"));
            placed = true;
        }
        CString text;
        if (!CellText(m_markup.FieldMarkup(siteId, sheetId, key), m_longText[k], *value, text))
            continue;
        if (written == &record) {
            shown = record;
            written = &shown;
        }
        shown.CMapStringToString::SetAt(key, text);
    }
    if (!m_writer->WriteRecord(written)) {
        ++m_failed;
        return false;
    }
    if (!m_after.IsEmpty()) {
        COXObject bag = RecordBag(record);
        if (recordId >= 0)
            bag.SetAt(L"PAM_RESINSTID", COXStringHelper::toString(recordId));
        m_service.RunActInstIDs(m_after, &bag, &m_context);
    }
    ++m_written;
    return true;
}

bool ExportRun::Step(JobProgress& progress) {
    if (IsExchangeJobStopping()) {
        m_stopped = true;
        return false;
    }
    if (!progress.Step()) {
        g_AppLogger.LogDebug(L"用户取消导出列表记录到EXCEL文件");
        m_cancelled = true;
        return false;
    }
    return true;
}

// The statement of the page after a key when the query is ordered by the template's key alone
// and the engine takes LIMIT (MySQL, SQLite): "SELECT * FROM (<query>) p WHERE p.<key> >
// CAST(? AS <integer>) ORDER BY p.<key> LIMIT <page size>", the last key bound to its one
// placeholder, so that the engine prepares it once for every page. Empty otherwise.
CString KeyedPageStatement(const CString& query, const CString& keyField, int engine, int rows = kPageSize,
                           bool boundQuery = false) {
    if ((engine != 3 && engine != 4) || !COXStringHelper::IsSQLName(keyField) || keyField.Find(L'.') >= 0)
        return CString();
    CString upper = query;
    upper.Trim();
    upper.TrimRight(L';');
    upper.MakeUpper();
    CString key = keyField;
    key.MakeUpper();
    for (const CString& tail : {L" ORDER BY " + key, L" ORDER BY " + key + L" ASC"}) {
        if (upper.GetLength() > tail.GetLength() && upper.Right(tail.GetLength()) == tail) {
            CString inner = query;
            inner.Trim();
            inner.TrimRight(L';');
            inner = inner.Left(upper.GetLength() - tail.GetLength());
            // A question mark in the query would take the key's place, unless the query's own
            // values are bound before the key.
            if (!boundQuery && inner.Find(L'?') >= 0)
                return CString();
            CString statement;
            statement.Format(L"SELECT * FROM (%s) p WHERE p.%s > CAST(? AS %s) ORDER BY p.%s LIMIT %d",
                             inner.GetString(), keyField.GetString(), engine == 3 ? L"SIGNED" : L"INTEGER",
                             keyField.GetString(), rows);
            return statement;
        }
    }
    return CString();
}

bool ExportRun::RunMethodQuery(const CString& title) {
    PlanTranslations();
    ISQLClient* sql = GetSQLClient();
    CString query = m_allQuery.IsEmpty() ? m_context.GetParam(L"PAM_EXPORTSQLQUERY", 1) : m_allQuery;
    COXRecordSet records;
    int page = 1, pageCount = 0, recordCount = 0;
    CString error;
    const CStringArray& bound = m_allValues;
    const bool hasValues = !m_allQuery.IsEmpty() && !bound.IsEmpty();
    auto readPage = [&](int* asked, int* pages, int* count) {
        return hasValues
                   ? sql->ReadQueryPageRecords(query, bound, &records, 1, asked, kPageSize, pages, count,
                                               &error)
                   : sql->ReadQueryPageRecords(query, &records, 1, asked, kPageSize, pages, count, &error);
    };
    if (!sql || !readPage(&page, &pageCount, &recordCount)) {
        g_AppLogger.LogError(L"导出列表记录到EXCEL文件读取分页记录总数错误:%s", error.GetString());
        return false;
    }
    JobProgress progress(title, recordCount);
    // Pages after the first are read by key when the query allows it, so that each page costs
    // the same however far the export has come; else by number.
    const int engine = sql->GetConnDatabaseType(1);
    CString keyed = KeyedPageStatement(query, m_keyField, engine, kPageSize, hasValues);
    // The query's values, then the last key.
    CStringArray lastKey;
    if (hasValues)
        lastKey.Append(bound);
    lastKey.SetSize(lastKey.GetSize() + 1);
    const INT_PTR keyAt = lastKey.GetSize() - 1;
    bool firstPageRead = !keyed.IsEmpty();
    // The rows after the first page go from the reader to the workbook without a bag each where no
    // act is given the record; else, or once that fails, page by page.
    bool stream = !keyed.IsEmpty() && m_writer->TakesCells() && m_before.IsEmpty() && m_after.IsEmpty();
    for (const Translation& translation : m_translations)
        stream = stream && translation.textKey != m_keyKey;
    CString streamedKey;
    bool streamed = false;
    for (int pageNo = 1; pageNo <= pageCount; ++pageNo) {
        if (pageNo > 1 || !firstPageRead) {
            const CString* last =
                streamed ? &streamedKey
                         : (records.GetCount() > 0 ? records.GetAt(records.GetCount() - 1)->PLookup(m_keyKey)
                                                   : nullptr);
            const bool byKey = !keyed.IsEmpty() && pageNo > 1 && last && !last->IsEmpty();
            if (byKey)
                lastKey[keyAt] = COXStringHelper::toString(COXStringHelper::ParseINT(*last));
            if (byKey && stream) {
                int rows = 0;
                const int ran = StreamRows(query, engine, lastKey[keyAt],
                                           (pageCount - pageNo + 1) * kPageSize, progress, rows, streamedKey);
                if (ran != 0)
                    return true;
                stream = false;
                if (rows > 0) {
                    // The pages go on by key after the last row streamed.
                    streamed = true;
                    pageNo += (rows - 1) / kPageSize;
                    continue;
                }
            }
            streamed = false;
            records.RemoveAll();
            error.Empty();
            int read = 0;
            if (byKey) {
                read = sql->ReadQueryRecords(keyed, lastKey, &records, 1, &error);
            } else {
                int asked = pageNo;
                read = readPage(&asked, nullptr, nullptr);
            }
            if (!read) {
                g_AppLogger.LogError(L"导出列表记录到EXCEL文件读取分页:%d记录错误:%s", pageNo,
                                     error.GetString());
                continue;
            }
        }
        for (int i = 0; i < records.GetCount(); ++i) {
            if (!Step(progress))
                return true;
            if (COXObject* record = records.GetAt(i))
                WriteRecord(*record, -1);
        }
    }
    return true;
}

int ExportRun::StreamRows(const CString& query, int engine, CString lastKeyText, int cap,
                          JobProgress& progress, int& rows, CString& endKeyText) {
    ISQLClient* sql = GetSQLClient();
    const bool hasValues = !m_allQuery.IsEmpty() && !m_allValues.IsEmpty();
    CStringArray values;
    if (hasValues)
        values.Append(m_allValues);
    values.SetSize(values.GetSize() + 1);
    rows = 0;
    while (rows < cap) {
        const int asked = std::min(kStreamRows, cap - rows);
        const CString statement = KeyedPageStatement(query, m_keyField, engine, asked, hasValues);
        values[values.GetSize() - 1] = lastKeyText;
        RowStream stream(*this, progress, asked);
        CString error;
        const int ran = sql ? sql->ReadQueryRows(statement, values, stream, 1, &error) : -1;
        rows += stream.rows;
        if (stream.rows > 0)
            endKeyText = stream.LastKeyText();
        if (stream.stopped)
            return 2;
        if (ran < 0 || stream.unusable)
            return 0;
        if (ran == 0) {
            g_AppLogger.LogError(L"导出列表记录到EXCEL文件读取记录错误:%s", error.GetString());
            return 0;
        }
        if (stream.rows < asked)
            return 1;
        if (endKeyText.IsEmpty())
            return 0;
        lastKeyText = COXStringHelper::toString(COXStringHelper::ParseINT(endKeyText));
    }
    return 1;
}

void ExportRun::RunMethodIds(const CString& title) {
    CUIntArray ids;
    COXStringHelper::Split(m_context.GetParam(L"PAM_EXPORTINSIDS", 1), L",", ids);
    m_names.Add(m_keyField);
    PlanTranslations();
    ISQLClient* sql = GetSQLClient();
    ISQLBuilder* builder = GetSQLBuilder();
    JobProgress progress(title, static_cast<int>(ids.GetCount()));
    for (int i = 0; i < ids.GetCount(); ++i) {
        if (!Step(progress))
            return;
        int id = static_cast<int>(ids[i]);
        // An id of no record (a macro left unexpanded reads as 0) writes no empty row.
        if (id <= 0 || !sql || !builder)
            continue;
        CString where;
        where.Format(L"%s = %d", m_keyField.GetString(), id);
        ItemBatch batch;
        if (!builder->BuildSelectSQL(m_res, sql->GetConnDatabaseType(1), 1, &batch.items, where, &m_names))
            continue;
        COXObject record;
        CString error;
        if (!sql->ReadBatchQuery(&batch.items, &record, m_sqlExePos, &error))
            continue;
        WriteRecord(record, id);
    }
}

int ExportRun::ReportFailure(const CString& path) {
    CString text = m_service.GetModuleText(L"ID_DATXCHMODULE_EXPORTFAIL", L"导出到Excel文件失败:%s");
    text.Replace(L"%s", path);
    if (m_failed > 0) {
        CString rows = m_service.GetModuleText(L"ID_DATXCHMODULE_EXPORTRECORDFAIL", L"%d条记录未能写入");
        rows.Replace(L"%d", COXStringHelper::toString(m_failed));
        text += L"\n" + rows;
    }
    g_AppLogger.LogError(L"%s", text.GetString());
    m_failureText = text;  // told once, at the export's end
    return 0;
}

int ExportRun::Run(const wchar_t* properties) {
    COXObject props;
    props.FromXML(properties);
    CString path = props.GetValue(L"PAM_EXPORTFILEPATH");
    CString mapText = props.GetValue(L"PAM_EXPORTFIELDMAP");
    m_resId = COXStringHelper::ParseINT(props.GetValue(L"PAM_RESID"));
    m_position = COXStringHelper::ParseINT(props.GetValue(L"PAM_RESPOSITION"));
    m_sqlExePos = COXStringHelper::ParseINT(props.GetValue(L"PAM_SQLEXEPOS"));
    m_allQuery = props.GetValue(L"PAM_EXPORTALLQUERY");
    const int valueCount = COXStringHelper::ParseINT(props.GetValue(L"PAM_EXPORTALLVALUECOUNT"));
    for (int i = 1; i <= valueCount; ++i)
        m_allValues.Add(props.GetValue(CString(FormatText(L"PAM_EXPORTALLVALUE%d", i))));
    m_before = m_context.GetParam(L"PAM_BEFOREEXPORTACTINSIDS", 1);
    m_after = m_context.GetParam(L"PAM_AFTEREXPORTACTINSIDS", 1);
    CString doneList = m_context.GetParam(L"PAM_ONEXPORTDONEACTINSIDS", 1);
    int openFile = m_context.GetIntParam(L"PAM_ONEXPORTDONEOPENFILE", 1);

    IComClientObject* client = GetClientObject();
    m_res = client ? client->GetResObject(m_resId, m_position, nullptr) : nullptr;
    if (!m_res) {
        g_AppLogger.LogError(L"Cannot find res templ where resid=%d and resposition =%d", m_resId,
                             m_position);
        return 0;
    }
    m_keyField = m_res->GetTableDict() ? m_res->GetTableDict()->GetKeyFieldName() : CString();
    if (m_keyField.IsEmpty()) {
        g_AppLogger.LogError(L"Cannot find res templ where resid=%d has key field name", m_resId);
        return 0;
    }
    m_keyKey = COXObject::MakeKey(m_keyField);
    COXObject fieldMap;
    fieldMap.FromXML(mapText);
    if (fieldMap.GetCount() == 0) {
        g_AppLogger.LogError(L"When import data from csv file, there is not field map.");
        return 0;
    }
    m_fields = m_res->GetTableFields();
    CArray<ISysTableField*>* fields = m_fields ? m_fields->GetFields() : nullptr;
    if (!fields)
        return 0;
    std::vector<DATAEXCHANGE::ExportColumn> columns;
    for (int i = 0; i < fields->GetCount(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        if (!field || !COXStringHelper::ParseBOOL(fieldMap.GetValue(field->GetFieldName())))
            continue;
        DATAEXCHANGE::ExportColumn column;
        column.name = field->GetRefType() ? TextKey(field->GetFieldName()) : field->GetFieldName();
        column.caption = field->GetFieldChnName();
        column.fieldType = field->GetFieldType();
        if (!field->GetRefType() && (column.fieldType == 0 || column.fieldType == 4)) {
            m_textKeys.push_back(COXObject::MakeKey(column.name));
            m_longText.push_back(column.fieldType == 4);
        }
        m_columnKeys.push_back(COXObject::MakeKey(column.name));
        columns.push_back(column);
        m_names.Add(field->GetFieldName());
    }
    if (columns.empty())
        return 0;
    m_writer = DATAEXCHANGE::MakeExportWriter(path);
    if (!m_writer->Begin(path, columns))
        return ReportFailure(path);
    CString title = m_service.GetModuleText(L"ID_DATXCHMODULE_EXPPORTINGRECORD", L"正在导出表单数据记录...");
    bool ranToEnd = true;
    if (m_allQuery.IsEmpty() && m_context.GetIntParam(L"PAM_EXPORTQUERYMETHOD", 1) == 0)
        RunMethodIds(title);
    else
        ranToEnd = RunMethodQuery(title);
    // The file is complete before a done act or the user sees it; a file that is not whole gets
    // neither.
    const bool ended = m_writer->End() != 0;
    if (!ended || m_failed > 0)
        return ReportFailure(path);
    if (!ranToEnd)
        return 0;
    if (m_stopped) {
        g_AppLogger.LogInfo(L"The export to %s was stopped after %d records.", path.GetString(), m_written);
        return 0;
    }
    if (!doneList.IsEmpty()) {
        COXObject bag;
        bag.SetAt(L"PAM_IMPORTRESID", COXStringHelper::toString(m_resId));
        bag.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(m_position));
        bag.SetAt(L"PAM_ExPORTRECORDCOUNT", COXStringHelper::toString(m_written));
        m_service.RunActInstIDs(doneList, &bag, &m_context);
    }
    if (openFile)
        m_service.GetExchangeUi().OpenDocument(path, 0);
    return 1;
}

// "SELECT * FROM <table> ORDER BY <key>", or "SELECT * FROM <table> t WHERE (<search>) ORDER BY <key>", over
// the template's table (read by key, page after page); empty when its names are no plain SQL names. The
// search is the grid's own condition, as its rows were read with it (its values bound apart).
CString AllRecordsQuery(IResObject* res, const CString& search = CString()) {
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    if (!dict)
        return CString();
    const CString table = dict->GetTableName(), key = dict->GetKeyFieldName();
    if (!COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key) || key.Find(L'.') >= 0)
        return CString();
    CString query;
    if (search.IsEmpty())
        query.Format(L"SELECT * FROM %s ORDER BY %s", table.GetString(), key.GetString());
    else
        query.Format(L"SELECT * FROM %s t WHERE (%s) ORDER BY %s", table.GetString(), search.GetString(),
                     key.GetString());
    return query;
}

// The search of the grid the export was asked from ("PAM_EXPORTFILTERID", the id under which the
// grid keeps the condition its rows were read with): its text and values when the grid lists
// this template, else nothing (every record).
bool GridSearch(ISysActInstContext& context, int resId, CString& text, CStringArray& values) {
    COXObject* shown = COXObjectRegistry::Find(context.GetParam(L"PAM_EXPORTFILTERID", 1).GetString());
    if (!shown || COXStringHelper::ParseINT(shown->GetValue(L"PAM_RESID")) != resId)
        return false;
    text = shown->GetValue(L"PAM_SQLFILTER");
    const int count = COXStringHelper::ParseINT(shown->GetValue(L"PAM_SQLFILTERVALUECOUNT"));
    for (int i = 1; i <= count; ++i)
        values.Add(shown->GetValue(CString(FormatText(L"PAM_SQLFILTERVALUE%d", i))));
    return !text.IsEmpty();
}

// The file named without an extension gets the workbook's.
CString WithExportExtension(const CString& path) {
    const int slash = path.ReverseFind(L'/');
    return path.Mid(slash + 1).Find(L'.') >= 0 ? path : path + L".xlsx";
}

}  // namespace

int COvDatXchModExp::DoExportRecordsToExcel(const wchar_t* properties, const wchar_t* context) {
    int result = 0, written = 0, cut = 0;
    bool stopped = false;
    CString failure;
    RunActContextFrame(context, [&](ISysActInstContext& actContext) {
        ExportRun run(*this, actContext);
        result = run.Run(properties);
        written = run.GetWritten();
        cut = run.GetCut();
        stopped = run.WasStopped();
        failure = run.GetFailureText();
        return CString();
    });
    if (!stopped)
        ReportExportEnd(properties, result, written, cut, failure);
    return result;
}

void COvDatXchModExp::ReportExportEnd(const wchar_t* properties, int result, int written, int cut,
                                      const CString& failure) {
    COXObject props;
    props.FromXML(properties ? properties : L"");
    const CString path = props.GetValue(L"PAM_EXPORTFILEPATH");
    CString text;
    if (result) {
        text.Format(GetModuleText(L"ID_DATXCHMODULE_EXPORTDONE", L"已导出%d条记录到文件:%s"), written,
                    path.GetString());
        g_AppLogger.LogInfo(L"Exported %d records to %s.", written, path.GetString());
        // The file does not hold every text whole: the user is told, not only the log.
        if (cut > 0) {
            CString more;
            more.Format(GetModuleText(L"ID_DATXCHMODULE_EXPORTCUT",
                                      L"其中%d个文本超过单元格上限%d个字符,只导出了前面部分(以…结尾)"),
                        cut, COXSheetText::kMaxCellText);
            text += L"\n" + more;
        }
    } else if (!failure.IsEmpty()) {
        text = failure;
    } else {
        text.Format(GetModuleText(L"ID_DATXCHMODULE_EXPORTFAILED", L"导出到文件%s失败,原因见应用日志"),
                    path.GetString());
        g_AppLogger.LogError(L"The export to %s failed after %d records.", path.GetString(), written);
    }
    if (IGuiHost* host = GuiHost())
        host->MessageBox(host->GetMainWindow(), text,
                         GetModuleText(L"ID_DATXCHMODULE_EXPORTTITLE", L"导出到 Excel"),
                         MB_OK | (result ? MB_ICONINFORMATION : MB_ICONERROR));
}

CString COvDatXchModExp::CallExportRecordsToExcel(const wchar_t* contextXml) {
    return RunActContextFrame(contextXml, [this, contextXml](ISysActInstContext& context) -> CString {
        ActionTemplate target;
        CString answer;
        if (!ReadActionTemplate(context, L"PAM_EXPORT_RESID", L"PAM_EXPORT_DYNRESID", target, answer))
            return answer;
        const int resId = target.resId;
        const int position = target.position;
        const int sqlExePos = target.sqlExePos;
        CArray<ISysTableField*>* fields = target.fields;
        IGuiHost* host = GuiHost();
        // The workbook first: a name typed without an extension becomes one.
        CString filter = JoinFilters(
            GetModuleText(L"ID_DATXCHMODULE_XLSXFILTER", L"Excel工作簿(*.xlsx)|*.xlsx;"),
            GetModuleText(L"ID_DATXCHMODULE_EXCELFILTER", L"Excel文件(*.xls)|*.xls;|所有文件(*.*)|*.*;||"));
        CString path;
        if (!host ||
            !host->ChooseFileToSave(L"", filter, DatedExportFileName(ExportName(target.res), L".xlsx"),
                                    path) ||
            path.IsEmpty())
            return CString();
        path = WithExportExtension(path);
        int fieldFilter = context.GetIntParam(L"PAM_EXPORTFIELDFILTER", 1);
        CString expression = context.GetParam(L"PAM_EXPORTFIELDEXPR", 1);
        CStringArray names;
        COXStringHelper::Split(context.GetParam(L"PAM_EXPORTFIELDNAMES", 1), L",", names);
        DATAEXCHANGE::COXExpExcelCfgModel model;
        for (int i = 0; i < fields->GetCount(); ++i) {
            ISysTableField* field = fields->GetAt(i);
            if (field && IsFieldOffered(field, fieldFilter, expression, names))
                model.AddField(field);
        }
        model.Load();
        // Chosen ids: the dialog offers every record of the template instead, and proposes them
        // when no more than one row was chosen.
        const bool byIds = context.GetIntParam(L"PAM_EXPORTQUERYMETHOD", 1) == 0;
        CUIntArray ids;
        if (byIds)
            COXStringHelper::Split(context.GetParam(L"PAM_EXPORTINSIDS", 1), L",", ids);
        CString search;
        CStringArray searchValues;
        const bool searched = byIds && GridSearch(context, resId, search, searchValues);
        const CString allQuery =
            byIds ? AllRecordsQuery(target.res, searched ? search : CString()) : CString();
        int chosen = 0;
        for (INT_PTR i = 0; i < ids.GetCount(); ++i)
            chosen += static_cast<int>(ids[i]) > 0;
        model.SetRowChoice(chosen, !allQuery.IsEmpty(), searched);
        if (GetExchangeUi().RunExportConfig(model) != 1)
            return CString();
        COXObject props;
        props.SetAt(L"PAM_EXPORTFILEPATH", path);
        props.SetAt(L"PAM_EXPORTFIELDMAP", model.GetFieldMap().ToXML());
        props.SetAt(L"PAM_RESID", COXStringHelper::toString(resId));
        props.SetAt(L"PAM_RESPOSITION", COXStringHelper::toString(position));
        props.SetAt(L"PAM_SQLEXEPOS", COXStringHelper::toString(sqlExePos));
        if (model.GetExportAll()) {
            props.SetAt(L"PAM_EXPORTALLQUERY", allQuery);
            if (searched) {
                props.SetAt(L"PAM_EXPORTALLVALUECOUNT", COXStringHelper::toString(searchValues.GetSize()));
                for (INT_PTR i = 0; i < searchValues.GetSize(); ++i)
                    props.SetAt(CString(FormatText(L"PAM_EXPORTALLVALUE%d", static_cast<int>(i) + 1)),
                                searchValues[i]);
            }
        }
        if (!StartExchangeJob(1, props.ToXML(), contextXml))
            return COXXMLReturnError(0,
                                     GetModuleText(L"ID_DATXCHMODULE_STARTJOBFAIL", L"启动数据交换任务失败"))
                .GetDoc();
        return CString();
    });
}
