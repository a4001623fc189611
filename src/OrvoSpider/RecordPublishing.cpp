// Publishing news records by HTTP POST: the records of an id list or of a condition between two
// gathering dates, each posted once per run as a form and marked ("PUBRECDID" = its id) only when
// the endpoint answered with success and a body. The zip export packs the same records with
// their attachments into one package.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXExportFileName.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoCmnDll/markup/UrlAccount.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/StoredAttachment.h"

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

// A client of the action's own for one run: one attempt per request. The account of the address
// logs on to the receiver when it asks for one (basic or digest); the posts go to the address
// without it.
class PublishClient : public CHttpClient {
public:
    PublishClient(unsigned long timeoutMs, const UrlAccount& address) : m_target(address.target) {
        SetRetryTimes(1);
        SetReqHtmlTimeOut(timeoutMs);
        SetTransferTimeOut(timeoutMs);
        // "OK" or "1" is an answer.
        HttpClientSettings settings = GetSettings();
        settings.shortPagesKept = true;
        SetSettings(settings);
        if (address.hasAccount)
            SetServerLogon(m_target, address.user, address.password);
    }
    ~PublishClient() override { ShutdownHttpClient(); }
    // The address the posts go to.
    const CString& Target() const { return m_target; }

private:
    CString m_target;
};

// Skipped: published before; Unmarked: a record without a publish mark, never sent.
enum class Sent { Published, Skipped, Unmarked, Failed, NoAnswer };

// TRUE when a failed fetch was of a file stored by path that is no longer on disk: the fetch
// leaves the stored path in the request.
bool StoredFileIsMissing(const FILETRANSINFO& item) {
    if (item.SaveMode != 0 || item.LocalPath.IsEmpty() || item.LocalPath.Find(L"://") >= 0)
        return false;
    std::error_code code;
    return !std::filesystem::exists(ToFsPath(COXAppUtility::GetAbsoluteFilePath(item.LocalPath)), code) &&
           !code;
}

// The sheet's key column (the shipped news sheet keys by "RECID"); "RECORDID" when the template
// names none.
CString KeyField(IResObject* sheet) {
    ISysTableDict* dict = sheet ? sheet->GetTableDict() : nullptr;
    const CString key = dict ? dict->GetKeyFieldName() : CString();
    return key.IsEmpty() ? CString(L"RECORDID") : key;
}

// The channel names of a run's records by channel id, each read once: a sheet whose "ITEMID" is
// no reference (the shipped news sheet's) reads its records without "ITEMID_T".
class ChannelNames {
public:
    // Sets the record's "ITEMID_T" to its channel's name when the read left it empty.
    void Fill(COXObject& record) {
        CString name;
        if (record.Lookup(L"ITEMID_T", name) && !name.IsEmpty())
            return;
        CString item = record.GetValue(L"ITEMID");
        item.Trim();
        const int id = COXStringHelper::ParseINT(item);
        if (id <= 0)
            return;
        const auto known = m_names.find(id);
        if (known != m_names.end()) {
            record.SetAt(L"ITEMID_T", known->second);
            return;
        }
        ISQLClient* sql = GetSQLClient();
        CStringArray values;
        values.Add(COXStringHelper::toString(id));
        COXRecordSet rows;
        CString error;
        if (sql &&
            sql->ReadQueryRecords(L"SELECT ITEMNAME FROM SYSITEMINFO WHERE ITEMID=?", values, &rows, 1,
                                  &error) &&
            rows.GetCount() > 0)
            name = rows.GetAt(0)->GetValue(L"ITEMNAME");
        else if (!error.IsEmpty())
            g_AppLogger.LogWarn(L"The name of channel %d cannot be read: %s", id, error.GetString());
        m_names[id] = name;
        record.SetAt(L"ITEMID_T", name);
    }

private:
    std::map<int, CString> m_names;
};

}  // namespace

// The ids the publishing actions work on (method 0 the list, else the condition between the two
// gathering dates); an error document, or empty text with ids set.
static CString ChooseRecords(ISysActInstContext& context, int sheetId, CArray<int>& ids) {
    // The main window's menu takes the sheet of the records chosen last: none yet.
    if (sheetId <= 0)
        return ErrorDoc(
            CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_NORECORDCHOSEN", L"请先在记录列表中选中记录"));
    IComClientObject* metadata = GetClientObject();
    CString error;
    IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, &error) : nullptr;
    if (!sheet)
        return ErrorDoc(error.IsEmpty()
                            ? CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_NOSHEET", L"不存在采集表单")
                            : error);
    CString list;
    if (context.GetIntParam(L"PAM_READRECORDMETHOD", 1) == 0) {
        list = context.GetParam(L"PAM_RECORDIDS", 1);
    } else {
        const CString where = context.GetParam(L"PAM_RECORDWHERE", 1);
        if (where.IsEmpty())
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_NORECORDWHERE", L"请输入查询条件"));
        if (!COXStringHelper::IsOneSQLStatement(where))
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_BADRECORDWHERE", L"查询条件无效"));
        ISysTableField* added =
            sheet->GetTableFields() ? sheet->GetTableFields()->GetFieldByName(L"ADDDATETIME") : nullptr;
        if (!added)
            return ErrorDoc(
                CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_NOADDDATETIME", L"不存在采集日期时间字段"));
        ISQLClient* sql = GetSQLClient();
        ISQLBuilder* builder = GetSQLBuilder();
        const CString table = sheet->GetTableName();
        const CString key = KeyField(sheet);
        if (!sql || !builder || !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key))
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
            FormatText(L"SELECT %s FROM %s WHERE (%s) AND (%s) AND (%s)", key, table, start, end, where)
                .c_str();
        if (!sql->ReadQueryRecords(query, values, &rows, 1, &error))
            return ErrorDoc(error);
        CStringArray found;
        for (int i = 0; i < rows.GetCount(); ++i)
            found.Add(rows.GetAt(i)->GetValue(key));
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

// The address as a log may show it: no account before the host, no query after the path.
static CString ShownAddress(const CString& address) {
    return SplitUrlAccount(address).target.SpanExcluding(L"?#");
}

// TRUE for a status line of success ("HTTP/1.1 200 OK"): a request that failed with one was cut
// short in its answer.
static bool IsSuccessStatus(const CString& statusLine) {
    const int blank = statusLine.Find(L' ');
    const int code = blank < 0 ? 0 : COXStringHelper::ParseINT(statusLine.Mid(blank + 1, 3));
    return code >= 200 && code < 300;
}

// The address the answer came from when the post was sent on to another one (a redirect or a
// refresh), else empty: a receiver that sends a post to its log-on page answers with that page.
static CString RedirectedTo(CHttpClient& client, const CString& address, const CString& answeredFrom) {
    if (answeredFrom.CompareNoCase(address) == 0)
        return CString();
    // The client puts "/" after a bare host before it sends.
    CString sent = address;
    CString server, object;
    INTERNET_PORT port = 0;
    DWORD service = 0;
    client.ParseURL(sent, server, object, port, service);
    return answeredFrom.CompareNoCase(sent) == 0 ? CString() : answeredFrom;
}

// Texts of the publishing settings the receiver's answer must hold ("POSTPUBLISHOKMARK") and must
// not hold ("POSTPUBLISHFAILMARK"): a receiver may answer 200 with a page that says the post
// failed. Empty: not checked.
struct AnswerMarks {
    CString ok;
    CString fail;
};

static AnswerMarks PublishAnswerMarks() {
    return {GetAppUserParam(L"POSTPUBLISHOKMARK", L""), GetAppUserParam(L"POSTPUBLISHFAILMARK", L"")};
}

// Why the answer says the post failed by the marks; empty when it does not.
static CString RefusedByMarks(const CString& answer, const AnswerMarks& marks) {
    if (!marks.fail.IsEmpty() && answer.Find(marks.fail) >= 0)
        return FormatText(CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_PUBLISHFAILMARK",
                                                              L"应答中有失败标记“%s”")
                              .GetString(),
                          marks.fail)
            .c_str();
    if (!marks.ok.IsEmpty() && answer.Find(marks.ok) < 0)
        return FormatText(CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_PUBLISHNOOKMARK",
                                                              L"应答中没有成功标记“%s”")
                              .GetString(),
                          marks.ok)
            .c_str();
    return CString();
}

// Posts the record once through the client; marks it when the post succeeded with a body. why
// gets what went wrong when it did not; redirected the address the answer came from when the
// post was sent on to another.
static Sent PublishOne(CHttpClient& client, const CString& address, const AnswerMarks& marks,
                       IResObject* sheet, int recordId, COXObject* record, bool republish, CString& why,
                       CString& redirected) {
    CString mark;
    if (!record->Lookup(L"PUBRECDID", mark) || mark.IsEmpty())
        return Sent::Unmarked;
    if (!republish && COXStringHelper::ParseINT(mark) == recordId)
        return Sent::Skipped;
    CString body = L"id=" + COXStringHelper::toString(recordId);
    for (const auto& field : kFormFields)
        body += CString(L"&") + field[0] + L"=" + COXStringEncoder::UTF8URLEncode(record->GetValue(field[1]));
    CString url = address;
    CString html, headers, extra;
    // The values are percent-encoded UTF-8: the receiver is told so rather than guess its own.
    const int sent = client.GetHtmlFromURL(
        url, html, headers, extra, L"Content-Type: application/x-www-form-urlencoded; charset=UTF-8\r\n",
        body.ToUtf8());
    if (!sent || html.IsEmpty()) {
        // Why, for the user who sees only a count: the status line, or no answer at all.
        CString status = headers.SpanExcluding(L"\r\n");
        if (headers.IsEmpty())
            status = L"no answer";
        else if (html.IsEmpty() && sent)
            status += L", empty answer";
        else if (!sent && IsSuccessStatus(status))
            status += L", answer cut short";
        g_AppLogger.LogWarn(L"PostPublishRecord: record %d was not published to %s: %s", recordId,
                            ShownAddress(address), status);
        why = headers.IsEmpty()
                  ? CSpiderClientExp::GetSpiderLangText(L"ID_OVSPIDER_PUBLISHNOANSWER", L"无应答")
                  : status;
        return headers.IsEmpty() ? Sent::NoAnswer : Sent::Failed;
    }
    // An answer that says the post failed leaves the record to be sent again.
    const CString refused = RefusedByMarks(html, marks);
    if (!refused.IsEmpty()) {
        g_AppLogger.LogWarn(L"PostPublishRecord: record %d was refused by the answer of %s: %s", recordId,
                            ShownAddress(address), refused);
        why = headers.SpanExcluding(L"\r\n") + L", " + refused;
        return Sent::Failed;
    }
    // Marked as answered; the user is told where the answer came from.
    redirected = RedirectedTo(client, address, url);
    if (!redirected.IsEmpty())
        g_AppLogger.LogWarn(L"PostPublishRecord: record %d posted to %s was answered from %s", recordId,
                            ShownAddress(address), ShownAddress(redirected));
    ISQLClient* sql = GetSQLClient();
    const CString table = sheet ? sheet->GetTableName() : CString();
    const CString key = KeyField(sheet);
    CStringArray values;
    values.Add(COXStringHelper::toString(recordId));
    values.Add(COXStringHelper::toString(recordId));
    CString error;
    if (!sql || !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key) ||
        !sql->ExecuteSQL(FormatText(L"UPDATE %s SET PUBRECDID=? WHERE %s=?", table, key).c_str(), values, 1,
                         &error, nullptr)) {
        g_AppLogger.LogError(L"PostPublishRecord: record %d was published but not marked: %s", recordId,
                             error);
        why = error;
        return Sent::Failed;
    }
    return Sent::Published;
}

// The publishing address and time-out of the user parameters.
static CString PublishAddress() {
    return GetAppUserParam(L"POSTPUBLISHURL", kDefaultPublishUrl);
}

// TRUE for an http or https address with a host.
static bool IsPublishAddress(const CString& address) {
    CString lower = address;
    lower.MakeLower();
    const int scheme = lower.Find(L"://");
    return (lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0) &&
           address.GetLength() > scheme + 3 && address.Find(L' ') < 0;
}

static unsigned long PublishTimeout() {
    return static_cast<unsigned long>(
        std::clamp(GetAppUserParam(L"POSTPUBLISHTIMEOUT", 60000), 1000, 600000));
}

int CSpiderClientExp::PostPublishRecord(int sheetId, int recordId, COXObject* record) {
    const CString address = PublishAddress();
    if (address.IsEmpty() || !record)
        return 1;
    const UrlAccount parts = SplitUrlAccount(address);
    if (!IsPublishAddress(address) || !parts.placed)
        return 0;
    IComClientObject* metadata = GetClientObject();
    IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
    PublishClient client(PublishTimeout(), parts);
    ChannelNames().Fill(*record);
    CString why, redirected;
    const Sent sent = PublishOne(client, client.Target(), PublishAnswerMarks(), sheet, recordId, record,
                                 false, why, redirected);
    return sent == Sent::Published || sent == Sent::Skipped || sent == Sent::Unmarked ? 1 : 0;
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
        if (!IsPublishAddress(address))
            return ErrorDoc(
                FormatText(
                    GetSpiderLangText(
                        L"ID_OVSPIDER_PUBLISHBADURL",
                        L"发布地址“%s”无效：请在系统参数页把POSTPUBLISHURL设为以http://或https://开头的地址")
                        .GetString(),
                    ShownAddress(address))
                    .c_str());
        // An account followed by no host: the address is not repeated, as it holds the password.
        const UrlAccount parts = SplitUrlAccount(address);
        if (!parts.placed)
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHBADACCOUNT",
                                              L"发布地址中的账号后面没有主机：请在系统参数页把POSTPUBLISHURL"
                                              L"写成http://用户名:密码@主机/路径"));
        const bool republish = context.GetIntParam(L"PAM_REPUBLISH", 1) == 1;
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        ISQLClient* sql = GetSQLClient();
        int failed = 0;
        int published = 0;
        int skipped = 0;
        int unmarked = 0;
        int silent = 0;
        int redirects = 0;
        // Records the user's stop left unsent and unmarked: the record under way ends first, so
        // that none is sent twice.
        int left = 0;
        // The first failure's reason and the first address a post was sent on to, for the end
        // message.
        CString why, redirectedTo;
        // The posts go from a worker while a window says which record is under way: a receiver
        // that takes its time no longer leaves the program's windows undrawn.
        auto work = [&](const IGuiHost::ProgressSay& say, const IGuiHost::ProgressStop& stop) {
            PublishClient client(PublishTimeout(), parts);
            const AnswerMarks marks = PublishAnswerMarks();
            ChannelNames channels;
            for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
                if (stop()) {
                    left = static_cast<int>(ids.GetSize() - i);
                    g_AppLogger.LogInfo(L"CallPostPublishRecord: stopped by the user, %d records left unsent",
                                        left);
                    return;
                }
                say(CString(
                    FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHSTEP", L"正在发布第%d/%d条记录到%s")
                                   .GetString(),
                               static_cast<int>(i) + 1, static_cast<int>(ids.GetSize()),
                               ShownAddress(address))
                        .c_str()));
                // Three records in a row without any answer: the endpoint is down, the rest fails.
                if (silent >= 3) {
                    ++failed;
                    continue;
                }
                COXObject record;
                CString error;
                if (!sql || !sql->ReadResTableRecord(sheetId, ids[i], 1, 1, &record, &error)) {
                    g_AppLogger.LogError(L"CallPostPublishRecord: record %d cannot be read: %s", ids[i],
                                         error);
                    if (why.IsEmpty())
                        why = error;
                    ++failed;
                    continue;
                }
                channels.Fill(record);
                CString reason, redirected;
                const Sent sent = PublishOne(client, client.Target(), marks, sheet, ids[i], &record,
                                             republish, reason, redirected);
                if (why.IsEmpty())
                    why = reason;
                if (!redirected.IsEmpty()) {
                    if (redirectedTo.IsEmpty())
                        redirectedTo = redirected;
                    ++redirects;
                }
                silent = sent == Sent::NoAnswer ? silent + 1 : 0;
                failed += sent == Sent::Failed || sent == Sent::NoAnswer ? 1 : 0;
                published += sent == Sent::Published ? 1 : 0;
                skipped += sent == Sent::Skipped ? 1 : 0;
                unmarked += sent == Sent::Unmarked ? 1 : 0;
            }
        };
        IOXWinApp* app = GetAppInterface();
        IGuiHost* host = app ? app->GetGuiHost() : nullptr;
        if (host)
            host->RunStoppableWithProgress(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHTITLE", L"发布记录"), work);
        else
            work([](const CString&) {}, [] { return false; });
        // Stopped part way: the user learns how many records were not sent.
        CString stoppedSaid;
        if (left > 0)
            stoppedSaid = FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHSTOPPED",
                                                       L"发布已停止,%d条记录未发送,也未标记为已发布")
                                         .GetString(),
                                     left)
                              .c_str();
        // A receiver that sent the posts on (to its log-on page, say) answered from elsewhere: the
        // user checks that the records arrived, whether or not others failed.
        CString redirectSaid;
        if (redirects > 0)
            redirectSaid =
                L"\n" + CString(FormatText(GetSpiderLangText(
                                               L"ID_OVSPIDER_PUBLISHREDIRECTED",
                                               L"其中%d条记录的应答来自转向后的地址%s,请确认接收方已收到")
                                               .GetString(),
                                           redirects, ShownAddress(redirectedTo))
                                    .c_str());
        if (failed == 0) {
            // A run that went well said nothing: the user could not tell what was sent, or that
            // records published before were left alone.
            CString said;
            if (published > 0 || (skipped == 0 && unmarked == 0))
                said = FormatText(
                           GetSpiderLangText(L"ID_OVSPIDER_PUBLISHDONE", L"已发布%d条记录到%s").GetString(),
                           published, ShownAddress(address))
                           .c_str();
            if (skipped > 0) {
                if (!said.IsEmpty())
                    said += L"\n";
                said +=
                    FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHSKIPPED", L"%d条记录此前已发布,未重发")
                                   .GetString(),
                               skipped)
                        .c_str();
            }
            // A record without a publish mark (a sheet whose column has no default) is never sent:
            // the user is told so.
            if (unmarked > 0) {
                if (!said.IsEmpty())
                    said += L"\n";
                said += FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHUNMARKED",
                                                     L"%d条记录没有发布编号(PUBRECDID为空),未发送")
                                       .GetString(),
                                   unmarked)
                            .c_str();
            }
            if (!stoppedSaid.IsEmpty()) {
                if (!said.IsEmpty())
                    said += L"\n";
                said += stoppedSaid;
            }
            said += redirectSaid;
            g_AppLogger.LogInfo(
                L"CallPostPublishRecord: %d records published to %s, %d published before, %d "
                L"without a publish mark, %d answered after a redirect",
                published, ShownAddress(address), skipped, unmarked, redirects);
            if (host)
                host->MessageBox(host->GetMainWindow(), said,
                                 GetSpiderLangText(L"ID_OVSPIDER_PUBLISHTITLE", L"发布记录"),
                                 MB_OK | MB_ICONINFORMATION);
            return CString();
        }
        // The count, where the records went and the first reason: enough to tell a receiver that is
        // down from one that refused them.
        return ErrorDoc(
            FormatText(GetSpiderLangText(L"ID_OVSPIDER_PUBLISHFAILEDWHY", L"%d条记录发布失败,发布地址%s:%s")
                           .GetString(),
                       failed, ShownAddress(address), why)
                .c_str() +
            (stoppedSaid.IsEmpty() ? CString() : L"\n" + stoppedSaid) + redirectSaid);
    });
}

namespace {

// The package's elements in order; TRUE: written as CDATA.
constexpr std::pair<const wchar_t*, bool> kPackageFields[] = {
    {L"Title", true},    {L"Subtitle", true},  {L"WriterName", false}, {L"Keywords", true},
    {L"Source", false},  {L"CateName", false}, {L"Url", false},        {L"PubDate", false},
    {L"Abstract", true}, {L"Content", true},
};

// Whether c can go on an address, so that an address followed by it names another one.
bool ContinuesAddress(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    if (c < 0x80)
        return std::wcschr(L"-._~/?#%=&+@$!*:;[]", c) != nullptr && c != 0;
    // Letters of any script go on an address; white space and the wide punctuation of page text
    // do not.
    return !(c == 0xA0 || (c >= 0x2000 && c <= 0x206F) || (c >= 0x3000 && c <= 0x303F) ||
             (c >= 0xFF00 && c <= 0xFF65));
}

// Whether an address ending at end of s goes on: a character that continues it follows, also after
// marks that end a sentence ("...?v=1.2" goes on, "...?v=1." at the end of a sentence does not).
bool AddressGoesOn(std::wstring_view s, size_t end) {
    size_t i = end;
    while (i < s.size() && std::wcschr(L".,;:!?", s[i]) != nullptr)
        ++i;
    return i < s.size() && ContinuesAddress(s[i]);
}

// Whether c before an address makes it the end of a longer one: ASCII letters, digits and the marks
// inside an address, not ":" or ";" or letters of other scripts, which page text puts right before
// an address ("Photo:http://...", "&nbsp;http://...", "原图http://...").
bool AddressCharacterBefore(wchar_t c) {
    if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9'))
        return true;
    return c != 0 && c < 0x80 && std::wcschr(L"-._~/?#%=&+@", c) != nullptr;
}

// Whether an address starting at start of s is the end of a longer one: an address character comes
// before it, other than the "=" of an unquoted attribute value ("<img src=http://...>"), which
// follows a name after white space where a query's pair ("?u=http://...") follows "?" or "&".
bool AddressGoesBefore(std::wstring_view s, size_t start) {
    if (start == 0 || !AddressCharacterBefore(s[start - 1]))
        return false;
    if (s[start - 1] != L'=')
        return true;
    size_t name = start - 1;
    while (name > 0 && (std::iswalnum(s[name - 1]) || s[name - 1] == L'-' || s[name - 1] == L'_'))
        --name;
    return name == start - 1 || name == 0 || !std::iswspace(s[name - 1]);
}

// Every place of what in text (in any case when caseless) that is no part of a longer address, so
// "...?id=1" leaves "...?id=12" alone and "c.gif" leaves "abc.gif" and "?u=http://x/c.gif" alone,
// replaced by with.
CString ReplaceAddress(const CString& text, const CString& what, const CString& with, bool caseless) {
    if (what.IsEmpty())
        return text;
    const std::wstring_view s = text.view();
    CString lowerText = text;
    CString lowerWhat = what;
    if (caseless) {
        lowerText.MakeLower();
        lowerWhat.MakeLower();
    }
    const std::wstring_view look = lowerText.view();
    const size_t length = what.GetLength();
    std::wstring out;
    size_t from = 0;
    for (size_t at = look.find(lowerWhat.view()); at != std::wstring_view::npos;
         at = look.find(lowerWhat.view(), at + 1)) {
        if (at < from || AddressGoesBefore(s, at) || AddressGoesOn(s, at + length))
            continue;
        out.append(s.substr(from, at - from));
        out += with.view();
        from = at + length;
    }
    if (from == 0)
        return text;
    out.append(s.substr(from));
    return CString(std::move(out));
}

// Every place of each address in content, as written in text and in attribute values ("&" as
// "&amp;"), replaced by its file: in exact case first, so that of two addresses differing only in
// case each keeps its own places, then in any case.
CString ReplaceAddresses(CString content, const std::vector<std::pair<CString, CString>>& packed) {
    for (const bool caseless : {false, true}) {
        for (const auto& [address, with] : packed) {
            content = ReplaceAddress(content, address, with, caseless);
            CString written = address;
            if (written.Replace(L"&", L"&amp;") > 0)
                content = ReplaceAddress(content, written, with, caseless);
        }
    }
    return content;
}

// The package name's extension: the file's own when it is 1-10 ASCII letters or digits, else "dat".
CString PackageExtension(const CString& file) {
    const CString extension = PathExtension(PathFileName(file)).Mid(1);
    bool plain = extension.GetLength() >= 1 && extension.GetLength() <= 10;
    for (int i = 0; plain && i < extension.GetLength(); ++i) {
        const wchar_t c = extension[i];
        plain = (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
    }
    return plain ? extension : CString(L"dat");
}

// TRUE when path lies inside folder (both absolute, no links followed).
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != ".." && !relative.is_absolute();
}

// A new folder of its own under "<application folder>/ziptmp/", removed with everything in it when
// the export ends on any path.
class ExportFolder {
public:
    ExportFolder() {
        std::error_code code;
        const std::filesystem::path base = ToFsPath(GetAppFolder()) / "ziptmp";
        std::filesystem::create_directories(base, code);
        std::string pattern = (base / "exportXXXXXX").string();
        if (!code && ::mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~ExportFolder() {
        std::error_code code;
        if (!m_root.empty())
            std::filesystem::remove_all(m_root, code);
    }
    ExportFolder(const ExportFolder&) = delete;
    ExportFolder& operator=(const ExportFolder&) = delete;
    bool IsMade() const { return !m_root.empty(); }
    const std::filesystem::path& Root() const { return m_root; }
    // What the package holds: the XML file and its "resource" folder.
    std::filesystem::path Package() const { return m_root / "package"; }
    // Where each attachment is fetched before it is moved to its package name.
    std::filesystem::path Fetch() const { return m_root / "fetch"; }

private:
    std::filesystem::path m_root;
};

// Writes the package folder as the chosen file: under a temporary name beside it, renamed at the
// end. On failure no package is left and an older file is unchanged.
bool WritePackage(const std::filesystem::path& folder, const CString& target) {
    CZipFile zip;
    if (!zip.AddFolder(FromFsPath(folder), L""))
        return false;
    const std::filesystem::path path = ToFsPath(target);
    std::random_device random;
    const std::filesystem::path temporary =
        path.parent_path() / (path.filename().string() + "." + std::to_string(random()) + ".tmp");
    std::error_code code;
    bool written = zip.ZipMultiFile(FromFsPath(temporary), L"") == 1;
    if (written) {
        std::filesystem::rename(temporary, path, code);
        written = !code;
    }
    if (!written)
        std::filesystem::remove(temporary, code);
    return written;
}

}  // namespace

CString CSpiderClientExp::CallZipNewsRecordToFile(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const int sheetId = context.GetIntParam(L"PAM_RECORDSHEETID", 1);
        CArray<int> ids;
        const CString refused = ChooseRecords(context, sheetId, ids);
        if (!refused.IsEmpty() || ids.GetSize() == 0)
            return refused;
        IOXWinApp* app = GetAppInterface();
        IGuiHost* host = app ? app->GetGuiHost() : nullptr;
        const int count = static_cast<int>(ids.GetSize());
        // The question says what goes into the package, and the end where it went.
        const CString title =
            FormatText(
                GetSpiderLangText(L"ID_OVSPIDER_ZIPEXPORTTITLE", L"打包导出%d条记录及其附件").GetString(),
                count)
                .c_str();
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        CString sheetName = sheet ? sheet->GetSysResName() : CString();
        if (sheetName.IsEmpty() && sheet)
            sheetName = sheet->GetTableName();
        CString target;
        if (!host ||
            host->ChooseFileToSave(
                title,
                GetSpiderLangText(L"ID_OVSPIDER_ZIPFILTER", L"压缩文件(*.zip)|*.zip|所有文件(*.*)|*.*||"),
                DatedExportFileName(sheetName, L".zip"), target) != 1 ||
            target.IsEmpty())
            return CString();
        if (PathExtension(PathFileName(target)).IsEmpty())
            target += L".zip";
        CString error;
        IResObject* attachments =
            metadata ? metadata->GetResObjectByCode(L"RES_SYSATTACHMENT", 0, &error) : nullptr;
        if (!attachments)
            return ErrorDoc(error.IsEmpty() ? CString(L"RES_SYSATTACHMENT not found") : error);
        ISQLClient* sql = GetSQLClient();
        IFileTransClient* files = GetFileTransClient();
        if (!sql || !files)
            return ErrorDoc(L"GUID_OVAPPSQLCLIENT not found");
        const CString blobColumn = AttachmentBlobField(attachments, L"ATTACHMENT");

        ExportFolder work;
        std::error_code code;
        const std::filesystem::path resource = work.Package() / "resource";
        if (!work.IsMade() || !std::filesystem::create_directories(resource, code) ||
            !std::filesystem::create_directories(work.Fetch(), code))
            return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_ZIPNOFOLDER", L"无法创建导出临时目录"));
        ChannelNames channels;
        COXMarkup xml;
        xml.AddElem(L"Root");
        xml.SetAttrib(L"version", L"utf-8");
        xml.IntoElem();
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            const int number = static_cast<int>(i) + 1;
            COXObject record;
            if (!sql->ReadResTableRecord(sheetId, ids[i], 1, 1, &record, &error))
                return ErrorDoc(error);
            int columns = 0;
            record.ForEach([&columns](const CString&, const CString&) { ++columns; });
            if (columns == 0)
                return ErrorDoc(
                    FormatText(GetLanguageText(L"IDS_ORVOSPIDER_NORECORD", L"记录不存在:%d", L"ORVOSPIDER")
                                   .GetString(),
                               ids[i])
                        .c_str());
            CStringArray values;
            values.Add(COXStringHelper::toString(sheetId));
            values.Add(COXStringHelper::toString(ids[i]));
            COXRecordSet rows;
            if (!sql->ReadQueryRecords(L"SELECT ATTID,ATTNAME,FILENAME,SAVEPATH,FILEURL,SAVEMODE FROM "
                                       L"SYSATTACHMENT WHERE SHEETID=? AND RECORDID=?",
                                       values, &rows, 1, &error))
                return ErrorDoc(error);
            const CString content = record.GetValue(L"NEWSCONTENT");
            std::vector<std::pair<CString, CString>> packed;
            int kept = 0;
            for (int r = 0; r < rows.GetCount(); ++r) {
                COXObject* row = rows.GetAt(r);
                const int attId = COXStringHelper::ParseINT(row->GetValue(L"ATTID"));
                if (attId <= 0)
                    continue;
                FILETRANSINFO item =
                    FILETRANSINFO::OfAttachment(attachments->GetSYSRESID(), attId, blobColumn);
                if (!files->OpenDatabaseFile(&item, FromFsPath(work.Fetch()), &error)) {
                    if (!StoredFileIsMissing(item))
                        return ErrorDoc(error);
                    // A lost file costs only itself: the next attachment takes its number.
                    g_AppLogger.LogWarn(L"ZipNewsRecordToFile: attachment %d of record %d is missing: %s",
                                        attId, ids[i], item.LocalPath.GetString());
                    continue;
                }
                const std::filesystem::path fetched = ToFsPath(item.LocalPath);
                if (item.LocalPath.IsEmpty() || !std::filesystem::is_regular_file(fetched, code))
                    continue;
                // An attachment whose download failed is fetched as an empty file: it is not packed
                // as a picture of nothing, and the next attachment takes its number.
                if (std::filesystem::file_size(fetched, code) == 0 || code) {
                    g_AppLogger.LogWarn(L"ZipNewsRecordToFile: attachment %d of record %d holds no bytes",
                                        attId, ids[i]);
                    if (IsInside(fetched, work.Root()))
                        std::filesystem::remove(fetched, code);
                    continue;
                }
                const CString name =
                    FormatText(L"%d_%d.%s", number, ++kept, PackageExtension(item.LocalPath)).c_str();
                std::filesystem::copy_file(fetched, resource / ToFsPath(name),
                                           std::filesystem::copy_options::overwrite_existing, code);
                if (code)
                    return ErrorDoc(CString::FromUtf8(code.message()));
                // Only the copy fetched for this export goes: a file kept on disk stays.
                if (IsInside(fetched, work.Root()))
                    std::filesystem::remove(fetched, code);
                const CString address = row->GetValue(L"FILEURL");
                packed.emplace_back(address, L"SYSIMAGEPATHFLAGCOLLECTION/resource/" + name);
            }
            record.SetAt(L"NEWSCONTENT", ReplaceAddresses(content, packed));
            channels.Fill(record);
            xml.AddElem(L"Information");
            xml.SetAttrib(L"id", number);
            xml.IntoElem();
            for (size_t f = 0; f < std::size(kPackageFields); ++f) {
                const auto& [element, cdata] = kPackageFields[f];
                xml.AddElem(element, XmlCharsOnly(record.GetValue(kFormFields[f][1])),
                            cdata ? COXMarkup::AF_CDATA : 0);
            }
            xml.OutOfElem();
        }
        CString doc = xml.GetDoc();
        doc.TrimRight(L"\r\n ");
        const CStringA bytes = doc.ToUtf8();
        const std::filesystem::path info =
            work.Package() / ToFsPath(FormatText(L"info_%d.xml", static_cast<int>(ids.GetSize())).c_str());
        {
            std::FILE* out = std::fopen(info.c_str(), "wb");
            const bool whole = out && std::fwrite(bytes.GetString(), 1, bytes.GetLength(), out) ==
                                          static_cast<size_t>(bytes.GetLength());
            if ((out && std::fclose(out) != 0) || !whole)
                return ErrorDoc(GetSpiderLangText(L"ID_OVSPIDER_ZIPWRITEFAILED", L"写入导出文件失败"));
        }
        if (!WritePackage(work.Package(), target))
            return ErrorDoc(
                FormatText(
                    GetSpiderLangText(L"ID_OVSPIDER_ZIPPACKFAILED", L"无法写入压缩文件:%s").GetString(),
                    target)
                    .c_str());
        g_AppLogger.LogInfo(L"Packed %d records to %s.", count, target.GetString());
        host->MessageBox(
            host->GetMainWindow(),
            FormatText(
                GetSpiderLangText(L"ID_OVSPIDER_ZIPEXPORTDONE", L"已打包%d条记录到文件:%s").GetString(),
                count, target)
                .c_str(),
            GetSpiderLangText(L"ID_OVSPIDER_ZIPEXPORT", L"打包导出"), MB_OK | MB_ICONINFORMATION);
        return CString();
    });
}

}  // namespace SpiderClient
