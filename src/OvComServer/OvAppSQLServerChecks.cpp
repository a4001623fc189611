// COvAppSQLServer: the values a new record's fields take by their dictionary rows, the not-null and
// duplicate checks, and the display texts of referring fields.
#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/ThreadLocal.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/ResWritePlan.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/OvAppSQLServer.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvServerSupport.h"

using OvServer::Fail;

namespace OvServer {

namespace {
// The engine kind a scope read for its service, one thread-local for both.
struct KindOfThread {
    ISQLServer* service = nullptr;
    int kind = -1;
};
thread_local KindOfThread t_kindOf;

int ReadEngineKind(ISQLServer* service) {
    if (ISQLClient* client = GetSQLClient())
        return client->GetConnDatabaseType(1);
    return service ? service->GetConnDatabaseType(0) : -1;
}
}  // namespace

int EngineKind(ISQLServer* service) {
    if (const KindOfThread& scoped = ThreadOwn(t_kindOf); service && service == scoped.service)
        return scoped.kind;
    return ReadEngineKind(service);
}

EngineKindScope::EngineKindScope(ISQLServer* service)
    : m_outerService(t_kindOf.service), m_outerKind(t_kindOf.kind) {
    const int kind = ReadEngineKind(service);
    KindOfThread& scoped = ThreadOwn(t_kindOf);
    scoped.kind = kind;
    scoped.service = service;
}

EngineKindScope::~EngineKindScope() {
    KindOfThread& scoped = ThreadOwn(t_kindOf);
    scoped.service = m_outerService;
    scoped.kind = m_outerKind;
}

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

CString ResultDoc(int result) {
    COXXMLResult doc;
    doc.AddRootParam(L"PAM_RESULT", COXStringHelper::toString(result));
    return doc.GetDoc();
}

namespace {
// The plan a scope holds for its template, one thread-local for both.
struct PlanOfThread {
    IResObject* res = nullptr;
    std::shared_ptr<const CResWritePlan> plan;
};
thread_local PlanOfThread t_planOf;
}  // namespace

const CResWritePlan& WritePlanOf(IResObject* res, std::shared_ptr<const CResWritePlan>& holder) {
    if (const PlanOfThread& scoped = ThreadOwn(t_planOf); scoped.plan && res == scoped.res)
        return *scoped.plan;
    holder = res->GetWritePlan();
    return *holder;
}

std::shared_ptr<const CResWritePlan> SharedWritePlanOf(IResObject* res) {
    if (const PlanOfThread& scoped = ThreadOwn(t_planOf); scoped.plan && res == scoped.res)
        return scoped.plan;
    return res->GetWritePlan();
}

WritePlanScope::WritePlanScope(IResObject* res, std::shared_ptr<const CResWritePlan> plan) {
    PlanOfThread& scoped = ThreadOwn(t_planOf);
    m_outerRes = scoped.res;
    m_outerPlan = std::move(scoped.plan);
    scoped.res = res;
    scoped.plan = std::move(plan);
}

WritePlanScope::~WritePlanScope() {
    PlanOfThread& scoped = ThreadOwn(t_planOf);
    scoped.res = m_outerRes;
    scoped.plan = std::move(m_outerPlan);
}

}  // namespace OvServer

namespace {

CString NoDictionaryText() {
    return LoadModuleString(L"IDS_SQLSERVER_NORESTABLEDICT", L"资源未定义数据字典");
}

// The span of count units: 0 seconds, 1 minutes, 2 hours, 3 days, 4 months of 30 days, 5 years
// of 360 days; none for another unit.
COleDateTimeSpan SpanOf(int count, int unit) {
    switch (unit) {
        case 0:
            return COleDateTimeSpan(0, 0, 0, count);
        case 1:
            return COleDateTimeSpan(0, 0, count, 0);
        case 2:
            return COleDateTimeSpan(0, count, 0, 0);
        case 3:
            return COleDateTimeSpan(count, 0, 0, 0);
        case 4:
            return COleDateTimeSpan(30L * count, 0, 0, 0);
        case 5:
            return COleDateTimeSpan(360L * count, 0, 0, 0);
        default:
            return COleDateTimeSpan(0.0);
    }
}

// A code template read once: its "@" macros, and for one second the text its date codes give with
// the places of its sequence codes. A record that fills none of its macros takes that text with
// fresh sequence codes; any other record takes the general helpers (CodeValueOf). Used by one
// thread (CodeTemplateOf keeps one set a thread).
class CodeTemplate {
public:
    explicit CodeTemplate(const CString& text) : m_text(text) {
        // The macros as ReplaceParam reads them: an "@", a name, the next "@" at least two further.
        const std::wstring& chars = m_text.str();
        for (size_t at = chars.find(L'@'); at != std::wstring::npos;) {
            const size_t end = chars.find(L'@', at + 2);
            if (end == std::wstring::npos)
                break;
            m_macros.emplace_back(chars.substr(at + 1, end - at - 1));
            m_macroKeys.emplace_back(m_macros.back().GetString());
            // A run-time parameter may fill it whatever the record holds.
            if (COXObject::MakeKey(m_macros.back()).Find(L"RUNTIME.") >= 0)
                m_general = true;
            at = chars.find(L'@', end + 1);
        }
    }

    const CString& Text() const { return m_text; }

    // The code of a record: true with it in out, false when the record fills a macro (the general
    // helpers make its code then).
    bool Make(COXObject* record, CString& out) {
        if (m_general)
            return false;
        for (const COXObject::MadeKey& key : m_macroKeys) {
            if (record && std::as_const(*record).Find(key))
                return false;
        }
        // Each macro left as it is, as ReplaceParam tells.
        for (const CString& name : m_macros)
            g_AppLogger.LogDebug(L"Cannot find param name:%s in string:%s", name, m_text);
        const std::time_t second = std::chrono::system_clock::to_time_t(
            std::chrono::floor<std::chrono::seconds>(Clock::CurrentTime()));
        if (!m_read || second != m_second)
            Read(second);
        // The codes' strings stay from record to record, so that each is written in its room.
        std::vector<CString>& codes = m_codes;
        if (codes.size() < m_slots.size())
            codes.resize(m_slots.size());
        size_t length = m_formatted.size();
        for (size_t i = 0; i < m_slots.size(); ++i) {
            COXStringHelper::MakeDateTimeSequenceCode(codes[i]);
            length += static_cast<size_t>(codes[i].GetLength());
        }
        // Written once into room made for all of it.
        out.Empty();
        out.Preallocate(static_cast<int>(length));
        size_t done = 0;
        for (const auto& [at, order] : m_slots) {
            out.Append(m_formatted.data() + done, static_cast<int>(at - done));
            out += codes[order];
            done = at + 1;
        }
        out.Append(m_formatted.data() + done, static_cast<int>(m_formatted.size() - done));
        return true;
    }

private:
    // The template formatted for the second, and its sequence codes found as MakeCodeValue finds
    // them, each standing as one digit while the later ones are looked for (a code is digits).
    void Read(std::time_t second) {
        const CString formatted = COleDateTime(second).Format(m_text);
        std::wstring text = formatted.str();
        std::vector<std::pair<size_t, size_t>> slots;  // place, order of making
        CStringArray blocks;
        COXStringHelper::ExtractStringBlock(formatted, L"@", L"@", blocks, L"");
        for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
            if (blocks[i].CompareNoCase(L"SEQCODE") != 0)
                continue;
            const std::wstring macro = L"@" + blocks[i].str() + L"@";
            const size_t at = text.find(macro);
            if (at == std::wstring::npos)
                continue;
            text.replace(at, macro.size(), L"0");
            for (auto& slot : slots) {
                if (slot.first > at)
                    slot.first = slot.first + 1 - macro.size();
            }
            slots.emplace_back(at, slots.size());
        }
        std::sort(slots.begin(), slots.end());
        m_formatted = std::move(text);
        m_slots = std::move(slots);
        m_second = second;
        m_read = true;
    }

    CString m_text;
    std::vector<CString> m_macros;
    std::vector<COXObject::MadeKey> m_macroKeys;  // the macros as a record's bag keys them, with their hashes
    bool m_general = false;
    bool m_read = false;
    std::time_t m_second = 0;
    std::wstring m_formatted;
    std::vector<std::pair<size_t, size_t>> m_slots;
    std::vector<CString> m_codes;  // room for a record's sequence codes, kept between records
};

// This thread's read form of a code template: the few used last are kept.
CodeTemplate& CodeTemplateOf(const CString& text) {
    constexpr size_t kKept = 8;
    thread_local std::vector<std::unique_ptr<CodeTemplate>> kept;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (kept[i]->Text() == text) {
            std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                        kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            return *kept.front();
        }
    }
    if (kept.size() == kKept)
        kept.pop_back();
    kept.insert(kept.begin(), std::make_unique<CodeTemplate>(text));
    return *kept.front();
}

// The code of a record by the template: its macros filled from the record, its date codes from
// now, and each "@SEQCODE@" block (any case) a new sequence code.
CString CodeValueOf(const CString& templ, COXObject* record) {
    CString code;
    if (CodeTemplateOf(templ).Make(record, code))
        return code;
    code = templ;
    COXStringHelper::ReplaceParam(code, record, L"");
    code = COleDateTime::GetCurrentTime().Format(code);
    CStringArray blocks;
    COXStringHelper::ExtractStringBlock(code, L"@", L"@", blocks, L"");
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i) {
        if (blocks[i].CompareNoCase(L"SEQCODE") != 0)
            continue;
        const CString macro = L"@" + blocks[i] + L"@";
        int at = code.Find(macro);
        if (at >= 0)
            code = code.Left(at) + COXStringHelper::MakeDateTimeSequenceCode() +
                   code.Mid(at + macro.GetLength());
    }
    return code;
}

// The code of a field with its template: TRUE, or FALSE with the message when it has none.
BOOL MakeCode(const CString& templ, ISysTableField* field, COXObject* record, CString* value,
              CString* error) {
    if (templ.IsEmpty()) {
        CString text;
        text.Format(LoadModuleString(L"IDS_SQLSERVER_NONECODETEMPL", L"未定义字段:%s编码模板"),
                    field->GetFieldChnName().GetString());
        value->Empty();
        return Fail(error, text);
    }
    *value = CodeValueOf(templ, record);
    return TRUE;
}

}  // namespace

// ---- Field values

BOOL COvAppSQLServer::MakeAutoValues(IResObject* res, COXObject* record, CString* error) {
    if (!res || !record)
        return Fail(error, NoDictionaryText());
    std::shared_ptr<const CResWritePlan> holder;
    const CResWritePlan& plan = OvServer::WritePlanOf(res, holder);
    if (plan.fields.empty())
        return Fail(error, NoDictionaryText());
    for (const size_t at : plan.autoValued) {
        const CResWritePlan::Field& planned = plan.fields[at];
        const int method = planned.autoValueMethod;
        if (method == 0)
            continue;
        ISysTableField* field = planned.field;
        const CString& name = planned.name;
        // Only the code template overwrites a value the caller gave.
        if (method != 4) {
            const CString* given = record->Find(planned.key);
            if (given && !given->IsEmpty())
                continue;
        }
        CString value;
        switch (method) {
            case 1:
                value = planned.defaultValue;
                break;
            case 2: {
                CString text;
                int id = GetNextRecordID(plan.tableName, name, &text, 0);
                if (id < 1) {
                    if (text.IsEmpty())
                        text.Format(LoadModuleString(L"ID_APPDBACCESSOR_NONEWFIELDID",
                                                     L"无法取得表 %s 字段 %s 的新编号")
                                        .GetString(),
                                    plan.tableName.GetString(), name.GetString());
                    return Fail(error, text);
                }
                value = COXStringHelper::toString(id);
                break;
            }
            case 3:
                value = COXStringHelper::MakeDateTimeSequenceCode();
                break;
            case 4:
                if (!field || !MakeCode(planned.autoCodeTemplate, field, record, &value, error))
                    return FALSE;
                break;
            case 5: {
                CString sql = field->GetFieldAutoSQL();
                sql.Trim();
                if (sql.IsEmpty())
                    break;
                // Record values are bound, never pasted into the statement.
                CStringArray values;
                COXStringHelper::ReplaceSQLParam(sql, values, record, L"");
                sql.Trim();
                if (sql.IsEmpty())
                    break;
                COXObject row;
                if (ReadQueryRecord(sql, values, &row, -1, error))
                    value = row.GetValue(name);
                break;
            }
            case 7: {
                CString from = field->GetRefFieldName();
                if (!from.IsEmpty())
                    value = record->GetValue(from);
                break;
            }
            case 8:
                if (!MakeDateTimeValue(res, field, record, &value, error))
                    return FALSE;
                break;
            default:
                break;
        }
        if (!value.IsEmpty())
            (*record)[planned.key] = std::move(value);
    }
    return TRUE;
}

BOOL COvAppSQLServer::MakeCodeValue(IResObject* res, ISysTableField* field, COXObject* record, CString* value,
                                    CString* error) {
    if (!res || !field || !value)
        return FALSE;
    return MakeCode(field->GetAutoCodeTempl(), field, record, value, error);
}

BOOL COvAppSQLServer::MakeDateTimeValue(IResObject* res, ISysTableField* field, COXObject* record,
                                        CString* value, CString* error) {
    if (value)
        value->Empty();
    if (!res || !field || !value)
        return FALSE;
    COleDateTime base = COleDateTime::GetCurrentTime();
    const CString refField = field->GetDTChangeRefField();
    if (field->GetDateTimeRefType() == 1 && !refField.IsEmpty() && record) {
        CString refValue = record->GetValue(refField);
        COleDateTime parsed;
        if (!refValue.IsEmpty() && parsed.ParseDateTime(refValue))
            base = parsed;
    }
    int method = field->GetDTChangeMethod();
    if (method != 1) {
        COleDateTimeSpan span = SpanOf(field->GetDTChangeCount(), field->GetDTChangeUnit());
        base = method == 0 ? base - span : base + span;
    }
    const CString format = field->GetDateTimeFormat();
    if (format.IsEmpty()) {
        CString text;
        text.Format(LoadModuleString(L"IDS_PUBSERVER_UNSETDATEFMTVAL", L"字段[%s]未设置日期时间格式"),
                    field->GetFieldChnName().GetString());
        return Fail(error, text);
    }
    *value = base.Format(format);
    return TRUE;
}

// ---- Checks

BOOL COvAppSQLServer::CheckNotNullFields(IResObject* res, COXObject* record, CString* error) {
    if (!res || !record)
        return FALSE;
    try {
        std::shared_ptr<const CResWritePlan> holder;
        const CResWritePlan& plan = OvServer::WritePlanOf(res, holder);
        for (const size_t at : plan.notNullChecked) {
            const CResWritePlan::Field& field = plan.fields[at];
            const CString* value = record->Find(field.name);
            if (!value || value->IsEmpty()) {
                CString text;
                text.Format(
                    LoadModuleString(L"ID_APPDBACCESSOR_FIELDNOTNULL", L"字段[%s]不允许为空").GetString(),
                    field.field->GetFieldChnName().GetString());
                return Fail(error, text);
            }
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

namespace {
// The statement of this thread's last new record's duplicate check on SQLite whose every condition
// binds its value as the record holds it (strings and long texts): the same plan gives the same
// text, so that only the values are taken from the next record.
struct SteadyCheck {
    std::shared_ptr<const CResWritePlan> plan;
    std::shared_ptr<const CString> sql;
};
thread_local SteadyCheck t_steadyCheck;
}  // namespace

const CString& COvAppSQLServer::DuplicateCheck::Key() const {
    return plan ? plan->keyField : key;
}

bool COvAppSQLServer::PrepareDuplicateCheck(IResObject* res, COXObject* record, BOOL addNew, bool lockRead,
                                            DuplicateCheck& check, int* foundId, CString* error) {
    check = DuplicateCheck{};
    if (!res || !record)
        return false;
    try {
        const std::shared_ptr<const CResWritePlan> held = OvServer::SharedWritePlanOf(res);
        const CResWritePlan& plan = *held;
        const CString& table = plan.tableName;
        auto emptyValue = [&](ISysTableField* field) {
            CString text;
            text.Format(LoadModuleString(L"IDS_SQLCLIENT_EMPTYFIELDVALUE",
                                         addNew ? L"表 %s 字段: %s 为查重字段不允为空"
                                                : L"表:%s 字段: %s 为查重字段不允为空"),
                        table.GetString(), field->GetFieldChnName().GetString());
            Fail(error, text);
            check.refused = true;
            return false;
        };
        // Each checked field with its value; a bag of them is made only for the builder's
        // literal conditions, where a value is not bound.
        struct Checked {
            ISysTableField* field;
            int type;
            const CString* name;
            CString value;
            const CString* held;  // the record's own value, when it is the value checked
        };
        // Room kept for the thread: a check is made for every record.
        thread_local std::vector<Checked> t_checked;
        std::vector<Checked>& checked = ThreadOwn(t_checked);
        checked.clear();
        ISysTableField* skipped = nullptr;
        for (const size_t at : plan.duplicateChecked) {
            const CResWritePlan::Field& planned = plan.fields[at];
            ISysTableField* field = planned.field;
            const CString& name = planned.name;
            const int type = planned.type;
            const CString* found = record->Find(planned.key);
            const bool present = found != nullptr;
            if (addNew && present && !found->IsEmpty()) {
                checked.push_back({field, type, &name, CString(), found});
                continue;
            }
            CString value = present ? *found : CString();
            if (addNew) {
                if (value.IsEmpty())
                    value = planned.defaultValue;
                if (value.IsEmpty() && type == 2)
                    value = L"0";
                if (value.IsEmpty())
                    return emptyValue(field);
            } else {
                if (!present && type == 2) {
                    value = L"0";
                } else if (!present) {
                    if (!skipped)
                        skipped = field;
                    continue;
                }
                if (value.IsEmpty())
                    return emptyValue(field);
                if (skipped)
                    return emptyValue(skipped);
            }
            checked.push_back({field, type, &name, std::move(value), nullptr});
        }
        const CString& key = plan.keyField;
        if (checked.empty() || key.IsEmpty())
            return false;
        ISQLBuilder* builder = GetSQLBuilder();
        if (!builder)
            return false;
        const int kind = OvServer::EngineKind(this);
        CStringArray& bound = check.bound;
        // A new record's texts on SQLite: the builder binds each as it is, in a statement that
        // depends on the plan alone.
        bool steady = addNew && kind == 4;
        for (const Checked& one : checked)
            steady = steady && (one.type == 0 || one.type == 4);
        SteadyCheck& kept = ThreadOwn(t_steadyCheck);
        if (steady && kept.plan == held && kept.sql) {
            check.keptSql = kept.sql;
            check.plan = held;
            check.steady = true;
            // The record's own values are bound as they are, without a copy.
            thread_local std::vector<std::wstring_view> t_views;
            std::vector<std::wstring_view>& views = ThreadOwn(t_views);
            views.clear();
            for (const Checked& one : checked) {
                if (!one.held)
                    break;
                views.push_back(one.held->view());
            }
            if (views.size() == checked.size()) {
                check.views = views;
                return true;
            }
            bound.SetSize(static_cast<INT_PTR>(checked.size()));
            for (size_t i = 0; i < checked.size(); ++i)
                bound[static_cast<INT_PTR>(i)] =
                    checked[i].held ? *checked[i].held : std::move(checked[i].value);
            return true;
        }
        // Texts (and integers on SQLite, whose comparison converts them as it does literals) are
        // compared as bound values, so that the check's statement is the same from record to
        // record; other values are written in by the builder.
        CString where;
        for (size_t i = 0; i < checked.size(); ++i) {
            const int type = checked[i].type;
            CString condition;
            if ((type != 0 && type != 4 && (type != 2 || kind != 4)) ||
                !builder->BuildWhere(checked[i].field, kind,
                                     checked[i].held ? *checked[i].held : checked[i].value, 0, &condition,
                                     &bound, nullptr)) {
                where.Empty();
                bound.RemoveAll();
                break;
            }
            if (i)
                where += L" AND ";
            where += condition;
        }
        if (bound.IsEmpty()) {
            COXObject values;
            for (const Checked& one : checked)
                values.SetAt(*one.name, one.held ? *one.held : one.value);
            where = builder->JoinWhere(res, kind, &values);
        }
        if (where.IsEmpty())
            return false;
        CString& sql = check.sql;
        if (addNew) {
            sql.Preallocate(key.GetLength() + table.GetLength() + where.GetLength() + 32);
            sql += L"SELECT ";
            sql += key;
            sql += L" FROM ";
            sql += table;
            sql += L" WHERE ";
            sql += where;
            // Inside a write unit on MariaDB the check locks what it read (and the gap where a
            // match would be) until the insert commits.
            if (lockRead && kind == 3)
                sql += L" FOR UPDATE";
            if (steady && !bound.IsEmpty()) {
                kept.plan = held;
                kept.sql = std::make_shared<const CString>(sql);
                check.steady = true;
            }
        } else {
            CString own = record->GetValue(key);
            if (own.IsEmpty()) {
                bound.RemoveAll();
                return false;
            }
            int ownId = COXStringHelper::ParseINT(own);
            if (foundId)
                *foundId = ownId;
            sql.Format(L"SELECT %s FROM %s WHERE (%s) AND (%s<>%d)", key.GetString(), table.GetString(),
                       where.GetString(), key.GetString(), ownId);
        }
        check.key = key;
        return true;
    } catch (...) {
        check = DuplicateCheck{};
        return false;
    }
}

BOOL COvAppSQLServer::RunDuplicateCheck(const DuplicateCheck& check, int* foundId, CString* error) {
    if (check.refused)
        return TRUE;
    const CString& sql = check.Sql();
    if (sql.IsEmpty())
        return FALSE;
    try {
        // Inside a unit on SQLite a steady check runs as a statement kept for the unit's connection.
        if (IDbStatement* statement = check.steady ? UnitStatement(sql) : nullptr) {
            long long read = 0;
            if (!check.utf8.empty()) {
                if (!statement->ReadIntegerUtf8(check.utf8, &read, error))
                    return FALSE;
            } else if (check.views.empty()) {
                thread_local std::vector<std::wstring_view> t_values;
                std::vector<std::wstring_view>& values = ThreadOwn(t_values);
                values.clear();
                for (INT_PTR i = 0; i < check.bound.GetSize(); ++i)
                    values.push_back(check.bound[i].view());
                if (!statement->ReadInteger(values, &read, error))
                    return FALSE;
            } else if (!statement->ReadInteger(check.views, &read, error)) {
                return FALSE;
            }
            const int found = static_cast<int>(std::clamp<long long>(read, INT_MIN, INT_MAX));
            if (foundId)
                *foundId = found;
            if (found <= 0)
                return FALSE;
            Fail(error, LoadModuleString(L"IDS_APPCOMLIB_FINDSAMERECORD", L"数据库中存在有相同的记录"));
            return TRUE;
        }
        COXObject row;
        if (!check.views.empty()) {
            CStringArray values;
            for (std::wstring_view view : check.views)
                values.Add(CString(view));
            if (!ReadQueryRecord(sql, values, &row, -1, error))
                return FALSE;
        } else if (!(check.bound.IsEmpty() ? ReadQueryRecord(sql, &row, -1, error)
                                           : ReadQueryRecord(sql, check.bound, &row, -1, error))) {
            return FALSE;
        }
        int found = COXStringHelper::ParseINT(row.GetValue(check.Key()));
        if (foundId)
            *foundId = found;
        if (found <= 0)
            return FALSE;
        Fail(error, LoadModuleString(L"IDS_APPCOMLIB_FINDSAMERECORD", L"数据库中存在有相同的记录"));
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL COvAppSQLServer::CheckDuplicateFields(IResObject* res, COXObject* record, BOOL addNew, int* foundId,
                                           CString* error) {
    DuplicateCheck check;
    PrepareDuplicateCheck(res, record, addNew, InWriteUnit() != 0, check, foundId, error);
    return RunDuplicateCheck(check, foundId, error);
}

int COvAppSQLServer::CheckIsHasRecord(int resId, int resPosition, COXObject* record, BOOL addNew,
                                      int* foundId, CString* error) {
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(resId, resPosition, error) : nullptr;
    return res ? CheckDuplicateFields(res, record, addNew, foundId, error) : 0;
}

int COvAppSQLServer::CheckRecordIsValid(int resId, int resPosition, COXObject* record, CString* error) {
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(resId, resPosition, error) : nullptr;
    return res ? CheckNotNullFields(res, record, error) : 0;
}

// ---- Reference texts and names

BOOL COvAppSQLServer::FillNewRecordRefTexts(IResObject* res, COXObject* record, CString* error) {
    if (!res || !record)
        return Fail(error, NoDictionaryText());
    std::shared_ptr<const CResWritePlan> holder;
    const CResWritePlan& plan = OvServer::WritePlanOf(res, holder);
    if (plan.fields.empty())
        return Fail(error, NoDictionaryText());
    try {
        for (const size_t at : plan.referencing) {
            const CResWritePlan::Field& planned = plan.fields[at];
            ISysTableField* field = planned.field;
            const CString& name = planned.name;
            const CString* found = record->Find(planned.key);
            if (!found)
                continue;
            const CString value = *found;
            const CString textKey = name + L"_T";
            CString existing;
            if (record->Lookup(textKey, existing))
                continue;
            if (planned.refType == 1) {
                IComClientObject* metadata = GetClientObject();
                ISysStatusDict* dict = metadata ? metadata->GetSysStatusDict(planned.refId) : nullptr;
                if (dict) {
                    CString text;
                    dict->GetItemExprValue(text, COXStringHelper::ParseINT(value));
                    record->SetAt(textKey, text);
                }
            } else if (planned.refType == 2) {
                if (ISQLClient* client = GetSQLClient())
                    record->SetAt(textKey,
                                  client->GetResInstName(planned.refId, COXStringHelper::ParseINT(value),
                                                         field->GetRefSQLExePos(), error));
            }
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL COvAppSQLServer::FillUpdatedRecordRefTexts(IResObject* res, COXObject* record, CString* error) {
    return FillNewRecordRefTexts(res, record, error);
}

CString COvAppSQLServer::GetResInstName(IResObject* res, int instId) {
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    if (!dict)
        return CString();
    const CString nameField = dict->GetNameFieldName();
    const CString keyField = dict->GetKeyFieldName();
    if (nameField.IsEmpty() || keyField.IsEmpty())
        return CString();
    CString sql;
    sql.Format(L"SELECT %s FROM %s WHERE %s=%d", nameField.GetString(), res->GetTableName().GetString(),
               keyField.GetString(), instId);
    COXObject row;
    if (!ReadQueryRecord(sql, &row, -1, nullptr))
        return CString();
    return row.GetValue(nameField);
}
