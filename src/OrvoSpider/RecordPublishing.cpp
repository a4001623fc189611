// Publishing news records by HTTP POST: the records of an id list or of a condition between two
// gathering dates, each posted once per run as a form and marked ("PUBRECDID" = its id) only when
// the endpoint answered with success and a body.
#include <algorithm>
#include <memory>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"

namespace SpiderClient {

namespace {

constexpr wchar_t kDefaultPublishUrl[] = L"http://127.0.0.1:8080/website-app/importManuscript.action";

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// The form's names and the record fields they carry, in the order they are sent.
constexpr const wchar_t* kFormFields[][2] = {
    {L"Title", L"NEWSTITLE"},       {L"Subtitle", L"SUBSTITLE"},  {L"WriterName", L"NEWSAUTHOR"},
    {L"Keywords", L"NEWSKEYWORDS"}, {L"Source", L"NEWSSOURCE"},   {L"CateName", L"ITEMID_T"},
    {L"Url", L"URLADDR"},           {L"PubDate", L"PUBDATETIME"}, {L"Abstract", L"NEWSABSTRACT"},
    {L"Content", L"NEWSCONTENT"},
};

// A client of the action's own for one run: one attempt per request.
class PublishClient : public CHttpClient {
public:
    explicit PublishClient(unsigned long timeoutMs) {
        SetRetryTimes(1);
        SetReqHtmlTimeOut(timeoutMs);
        SetTransferTimeOut(timeoutMs);
    }
    ~PublishClient() override { ShutdownHttpClient(); }
};

enum class Sent { Published, Skipped, Failed, NoAnswer };

// TRUE when the condition has no ";", "--" or "/*" outside quoted literals and its brackets pair.
bool IsPlainCondition(const CString& condition) {
    wchar_t quote = 0;
    int depth = 0;
    for (int i = 0; i < condition.GetLength(); ++i) {
        const wchar_t c = condition[i];
        const wchar_t next = i + 1 < condition.GetLength() ? condition[i + 1] : 0;
        if (quote) {
            if (c == quote)
                quote = 0;
            continue;
        }
        if (c == L'\'' || c == L'"' || c == L'`')
            quote = c;
        else if (c == L';' || (c == L'-' && next == L'-') || (c == L'/' && next == L'*'))
            return false;
        else if (c == L'(')
            ++depth;
        else if (c == L')' && --depth < 0)
            return false;
    }
    return quote == 0 && depth == 0;
}

}  // namespace

// The ids the publishing actions work on (method 0 the list, else the condition between the two
// gathering dates); an error document, or empty text with ids set.
static CString ChooseRecords(ISysActInstContext& context, int sheetId, CArray<int>& ids) {
    IComClientObject* metadata = GetClientObject();
    CString error;
    IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, &error) : nullptr;
    if (!sheet)
        return ErrorDoc(error.IsEmpty() ? CString(L"不存在采集表单") : error);
    CString list;
    if (context.GetIntParam(L"PAM_READRECORDMETHOD", 1) == 0) {
        list = context.GetParam(L"PAM_RECORDIDS", 1);
    } else {
        const CString where = context.GetParam(L"PAM_RECORDWHERE", 1);
        if (where.IsEmpty())
            return ErrorDoc(L"请输入查询条件");
        if (!IsPlainCondition(where))
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_BADRECORDWHERE", L"查询条件无效"));
        ISysTableField* added =
            sheet->GetTableFields() ? sheet->GetTableFields()->GetFieldByName(L"ADDDATETIME") : nullptr;
        if (!added)
            return ErrorDoc(L"不存在采集日期时间字段");
        ISQLClient* sql = GetSQLClient();
        ISQLBuilder* builder = GetSQLBuilder();
        const CString table = sheet->GetTableName();
        if (!sql || !builder || !COXStringHelper::IsSQLName(table))
            return ErrorDoc(L"GUID_OVAPPSQLCLIENT not found");
        const int kind = sql->GetConnDatabaseType(1);
        CString start, end;
        CStringArray values;
        if (!builder->BuildWhere(added, kind, context.GetParam(L"PAM_STARTDATE", 1), 4, &start, &values,
                                 &error) ||
            !builder->BuildWhere(added, kind, context.GetParam(L"PAM_ENDDATE", 1), 3, &end, &values, &error))
            return ErrorDoc(error);
        COXRecordSet rows;
        const CString query =
            FormatText(L"SELECT RECORDID FROM %s WHERE (%s) AND (%s) AND (%s)", table, start, end, where)
                .c_str();
        if (!sql->ReadQueryRecords(query, values, &rows, 1, &error))
            return ErrorDoc(error);
        CStringArray found;
        for (int i = 0; i < rows.GetCount(); ++i)
            found.Add(rows.GetAt(i)->GetValue(L"RECORDID"));
        list = COXStringHelper::Union(L",", found);
    }
    CStringArray pieces;
    COXStringHelper::Split(list, L",", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (!piece.IsEmpty())
            ids.Add(COXStringHelper::ParseINT(piece));
    }
    return CString();
}

// Posts the record once through the client; marks it when the post succeeded with a body.
static Sent PublishOne(CHttpClient& client, const CString& address, IResObject* sheet, int recordId,
                       COXObject* record, bool republish) {
    CString mark;
    if (!record->Lookup(L"PUBRECDID", mark) || mark.IsEmpty())
        return Sent::Skipped;
    if (!republish && COXStringHelper::ParseINT(mark) == recordId)
        return Sent::Skipped;
    CString body = L"id=" + COXStringHelper::toString(recordId);
    for (const auto& field : kFormFields)
        body += CString(L"&") + field[0] + L"=" + COXStringEncoder::UTF8URLEncode(record->GetValue(field[1]));
    CString url = address;
    CString html, headers, extra;
    const int sent = client.GetHtmlFromURL(
        url, html, headers, extra, L"Content-Type: application/x-www-form-urlencoded\r\n", body.ToUtf8());
    if (!sent || html.IsEmpty()) {
        g_AppLogger.LogDebug(L"PostPublishRecord: record %d was not published: %s", recordId, html);
        return headers.IsEmpty() ? Sent::NoAnswer : Sent::Failed;
    }
    ISQLClient* sql = GetSQLClient();
    const CString table = sheet ? sheet->GetTableName() : CString();
    CStringArray values;
    values.Add(COXStringHelper::toString(recordId));
    values.Add(COXStringHelper::toString(recordId));
    CString error;
    if (!sql || !COXStringHelper::IsSQLName(table) ||
        !sql->ExecuteSQL(FormatText(L"UPDATE %s SET PUBRECDID=? WHERE RECORDID=?", table).c_str(), values, 1,
                         &error, nullptr)) {
        g_AppLogger.LogError(L"PostPublishRecord: record %d was published but not marked: %s", recordId,
                             error);
        return Sent::Failed;
    }
    return Sent::Published;
}

// The publishing address and time-out of the user parameters.
static CString PublishAddress() {
    return GetAppUserParam(L"POSTPUBLISHURL", kDefaultPublishUrl);
}

static unsigned long PublishTimeout() {
    return static_cast<unsigned long>(
        std::clamp(GetAppUserParam(L"POSTPUBLISHTIMEOUT", 60000), 1000, 600000));
}

int CSpiderClientExp::PostPublishRecord(int sheetId, int recordId, COXObject* record) {
    const CString address = PublishAddress();
    if (address.IsEmpty() || !record)
        return 1;
    IComClientObject* metadata = GetClientObject();
    IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
    PublishClient client(PublishTimeout());
    const Sent sent = PublishOne(client, address, sheet, recordId, record, false);
    return sent == Sent::Published || sent == Sent::Skipped ? 1 : 0;
}

CString CSpiderClientExp::CallPostPublishRecord(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const int sheetId = context.GetIntParam(L"PAM_RECORDSHEETID", 1);
        CArray<int> ids;
        const CString refused = ChooseRecords(context, sheetId, ids);
        if (!refused.IsEmpty() || ids.GetSize() == 0)
            return refused;
        const CString address = PublishAddress();
        if (address.IsEmpty())
            return CString();
        const bool republish = context.GetIntParam(L"PAM_REPUBLISH", 1) == 1;
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        ISQLClient* sql = GetSQLClient();
        PublishClient client(PublishTimeout());
        int failed = 0;
        int silent = 0;
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            // Three records in a row without any answer: the endpoint is down, the rest fails.
            if (silent >= 3) {
                ++failed;
                continue;
            }
            COXObject record;
            CString error;
            if (!sql || !sql->ReadResTableRecord(sheetId, ids[i], 1, 1, &record, &error)) {
                g_AppLogger.LogError(L"CallPostPublishRecord: record %d cannot be read: %s", ids[i], error);
                ++failed;
                continue;
            }
            const Sent sent = PublishOne(client, address, sheet, ids[i], &record, republish);
            silent = sent == Sent::NoAnswer ? silent + 1 : 0;
            failed += sent == Sent::Failed || sent == Sent::NoAnswer ? 1 : 0;
        }
        if (failed == 0)
            return CString();
        return ErrorDoc(
            FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHFAILED", L"%d条记录发布失败").GetString(),
                       failed)
                .c_str());
    });
}

}  // namespace SpiderClient
