// Log-on, post data and check codes of the rule helpers.
#include <algorithm>
#include <exception>
#include <set>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoCmnDll/markup/OXURLParser.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/LogonForms.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

namespace {

// Characters that token values may add to the post data of one template, all tokens together.
// Field references can double a value per field ("a=@b@@b@&b=@c@@c@..."); past the bound the
// token stays as written.
constexpr long long kMaxPostDataGrowth = 1 << 20;

// One resolution pass: the fields being resolved, those done (each is resolved once), and the
// characters added so far. Names compare with case, as the map does.
struct ResolveState {
    std::set<CString> resolving;
    std::set<CString> done;
    long long growth = 0;
};

// The names written between '@' pairs of the value, each once, in order.
void CollectTokens(const CString& value, CStringArray& names) {
    CStringArray blocks;
    COXStringHelper::ExtractStringBlock(value, L"@", L"@", blocks, L"");
    std::set<CString> seen;
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        if (seen.insert(blocks[i]).second)
            names.Add(blocks[i]);
}

// Replaces every "@name@" of value by replacement within the growth budget; 1 when replaced.
int ReplaceToken(CString& value, const CString& name, const CString& replacement, ResolveState& state) {
    CString token;
    token.Format(L"@%s@", name.GetString());
    long long count = 0;
    for (int at = value.Find(token); at >= 0; at = value.Find(token, at + token.GetLength()))
        ++count;
    if (count == 0)
        return 0;
    const long long growth = count * (replacement.GetLength() - token.GetLength());
    if (growth > 0 && state.growth + growth > kMaxPostDataGrowth) {
        g_AppLogger.LogTrace(L"Post data field %s left unresolved: value too long\n", name.GetString());
        return 0;
    }
    if (growth > 0)
        state.growth += growth;
    value.Replace(token, replacement);
    return 1;
}

CString ResolveField(COvSpiderHelper::PostFields& fields, const CString& name, ResolveState& state) {
    CString* stored = COvSpiderHelper::FindPostField(fields, name.GetString());
    if (!stored || stored->IsEmpty() || state.done.count(name))
        return stored ? *stored : CString();
    CString value = *stored;
    state.resolving.insert(name);
    CStringArray names;
    CollectTokens(value, names);
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        const CString& other = names[i];
        if (state.resolving.count(other) || !COvSpiderHelper::FindPostField(fields, other.GetString()))
            continue;
        ReplaceToken(value, other, ResolveField(fields, other, state), state);
    }
    state.resolving.erase(name);
    state.done.insert(name);
    // The list does not grow while fields resolve: the pointer still holds.
    *stored = value;
    return value;
}

// The current local date or time in a "yyyy-mm-dd" or "hh:mm:ss" form; the format is the text
// after the token's first ':'.
CString CurrentDateTimeText(const CString& token, bool date) {
    CString format = token.Mid(token.Find(L':') + 1);
    format.MakeLower();
    if (date) {
        format.Replace(L"yyyy", L"%Y");
        format.Replace(L"mm", L"%m");
        format.Replace(L"dd", L"%d");
    } else {
        format.Replace(L"hh", L"%H");
        format.Replace(L"mm", L"%M");
        format.Replace(L"ss", L"%S");
    }
    return COXStringHelper::GetCurrentDateTime(format.GetString());
}

// The "value" attribute of the first input element named name (without case); empty when
// there is none.
CString FormValue(COXWhatParser& inputs, const CString& name) {
    COXParserElement* root = inputs.Root();
    for (int i = 0; i < root->NumObjects(); ++i) {
        COXParserObject* node = root->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        auto* element = static_cast<COXParserElement*>(node);
        COXAttribute* nameAttribute = element->FindAttribute(L"name");
        if (!nameAttribute || nameAttribute->GetStringValue().CompareNoCase(name) != 0)
            continue;
        COXAttribute* value = element->FindAttribute(L"value");
        return value ? value->GetStringValue() : CString();
    }
    return CString();
}

CString ResolvePostData(CString& tmpl, const wchar_t* page, int siteEncode) {
    if (tmpl.IsEmpty())
        return CString();
    COvSpiderHelper::PostFields fields;
    COvSpiderHelper::GetPostDataFieldValue(tmpl, fields);
    const bool hasPage = page && *page;
    COXWhatParser inputs;
    if (hasPage)
        inputs.Parse(page, L"input", L"", L"");

    ResolveState state;
    for (size_t k = 0; k < fields.size(); ++k) {
        const CString key = fields[k].first;
        CString value = fields[k].second;
        CStringArray names;
        CollectTokens(value, names);
        bool encode = false;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            const CString& name = names[i];
            CString result;
            bool own = false;
            if (name.Find(L"date:") >= 0) {
                result = CurrentDateTimeText(name, true);
                own = true;
            } else if (name.Find(L"time:") >= 0) {
                result = CurrentDateTimeText(name, false);
                own = true;
            } else if (name.CompareNoCase(key) != 0) {
                state.resolving.insert(key);
                result = ResolveField(fields, name, state);
                state.resolving.erase(key);
            } else if (hasPage) {
                result = FormValue(inputs, name);
                own = true;
            }
            if (!result.IsEmpty() && ReplaceToken(value, name, result, state) && own)
                encode = true;
        }
        // A form's value is escaped in the bytes the site reads its posts in.
        if (encode)
            value = siteEncode == 1
                        ? COXStringEncoder::UTF8URLEncode(value)
                        : COXStringEncoder::URLEncode(value, 0, COvSpiderHelper::PostCharset(siteEncode));
        fields[k].second = value;
    }
    COvSpiderHelper::CompactPostFieldValue(fields, tmpl);
    return tmpl;
}

// The first src of an img element, made absolute, that contains part.
CString FindImageAddress(const wchar_t* pageURL, const wchar_t* page, const CString& part) {
    COXWhatParser images;
    if (!images.Parse(page, L"img", pageURL, L""))
        return CString();
    COXParserElement* root = images.Root();
    for (int i = 0; i < root->NumObjects(); ++i) {
        COXParserObject* node = root->Object(i);
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        CString src = static_cast<COXParserElement*>(node)->AttributeValue(L"src");
        if (!images.GetValidURL(src))
            continue;
        if (src.Find(part) >= 0)
            return src;
    }
    return CString();
}

CString FindCheckCode(IOXSpiderSite* site, const wchar_t* pageURL, const wchar_t* page) {
    const CString text = page ? page : L"";
    const CString first = site->GetExtractCheckCodeParam1();
    const int method = site->GetExtractCheckCodeMthd();
    if (method == 2)
        return COXExtractValue::ExtractValueByPreSubFix(text, first, site->GetExtractCheckCodeParam2(), 0, 0);
    if (method == 3)
        return COXExtractValue::ExtractValueByRegulator(text, first);
    if (site->GetCheckCodeType() != 0) {
        if (method != 4)
            return CString();
        COXStringSegment lines;
        lines.SegmentByLine(text.GetString());
        return COXExtractValue::ExtractValueByCharacter(lines, first);
    }
    if (method == 4)
        return FindImageAddress(pageURL, text.GetString(), first);
    if (method == 5)
        return first;
    return CString();
}

// Fetches the item on the calling thread as a page of the site; 1 and the page, 0 on failure.
// Without followRefresh a page asking for a META refresh is the answer itself.
int Fetch(IOXSpiderSite* site, CURLItem& item, CString& page, bool followRefresh = true) {
    CHttpClient client;
    COvSpiderHelper::ReadPagesAsSite(client, site);
    if (!followRefresh) {
        HttpClientSettings settings = client.GetSettings();
        settings.followRefresh = false;
        client.SetSettings(settings);
    }
    page.Empty();
    return client.GetHtmlFromUrl(item, page) ? 1 : 0;
}

// Pages a log-on answer may lead on through: META refreshes and forms that only go on.
constexpr int kMaxLogonSteps = 5;

std::vector<COXParserElement*> Elements(COXWhatParser& parser, const CString& page, const wchar_t* name) {
    return LogonForms::PageElements(parser, page, name);
}

// A page in between that only asks to go on: its one form has nothing to fill (hidden fields and
// buttons only) and the page no link besides. The request that submits it, as a browser does
// with its first button, into next; false for any other page.
bool SubmitGoOnForm(const CString& pageURL, const CString& page, CURLItem& next) {
    COXWhatParser formParser, linkParser, inputParser, buttonParser;
    const std::vector<COXParserElement*> forms = Elements(formParser, page, L"form");
    if (forms.size() != 1 || !Elements(linkParser, page, L"a").empty())
        return false;
    CString fields;
    auto add = [&fields](const CString& name, const CString& value) {
        if (name.IsEmpty())
            return;
        if (!fields.IsEmpty())
            fields += L"&";
        fields += COXStringEncoder::UTF8URLEncode(name) + L"=" + COXStringEncoder::UTF8URLEncode(value);
    };
    bool button = false;
    for (COXParserElement* input : Elements(inputParser, page, L"input")) {
        CString type = input->AttributeValue(L"type");
        type.MakeLower();
        if (type == L"hidden") {
            add(input->AttributeValue(L"name"), input->AttributeValue(L"value"));
        } else if (type == L"submit" || type == L"image" || type == L"button") {
            if (!button && type == L"submit")
                add(input->AttributeValue(L"name"), input->AttributeValue(L"value"));
            button = true;
        } else {
            return false;  // a field for the user to fill: not a page in between
        }
    }
    for (COXParserElement* element : Elements(buttonParser, page, L"button")) {
        if (!button)
            add(element->AttributeValue(L"name"), element->AttributeValue(L"value"));
        button = true;
    }
    const bool post = forms[0]->AttributeValue(L"method").CompareNoCase(L"post") == 0;
    if (!button || (post && fields.IsEmpty()))
        return false;
    CString action = forms[0]->AttributeValue(L"action");
    action.Trim();
    const CString target = action.IsEmpty() ? pageURL : COvSpiderHelper::GetAbsoluteURL(action, pageURL);
    next = CURLItem();
    next.m_strReqHeaders.Format(L"Referer:%s\r\n", pageURL.GetString());
    if (post) {
        next.m_strURL = target;
        next.m_strPostData = fields;
        return true;
    }
    // A GET form's fields take the place of the action's query.
    CString address = target;
    for (const wchar_t cut : {L'#', L'?'})
        if (const int at = address.Find(cut); at >= 0)
            address = address.Left(at);
    next.m_strURL = fields.IsEmpty() ? address : address + L"?" + fields;
    return true;
}

// Posts the log-on and goes on through the pages its answer leads to (a META refresh, a form
// that only asks to go on), kMaxLogonSteps at most, each with the log-on's header lines after
// its referrer. 1 when every fetch passed; found tells whether success (empty: any answer) was
// on one of those pages; response is the last page.
int PostLogon(IOXSpiderSite* site, CURLItem post, const CString& lines, const CString& success,
              CString& response, bool& found) {
    found = success.IsEmpty();
    CHttpClient::VisitedMap visited;
    CHttpClient client;
    CURLItem item = post;
    for (int step = 0; step < kMaxLogonSteps; ++step) {
        CString key = item.m_strURL;
        visited.SetAt(key.MakeLower().GetString(), 1);
        if (!Fetch(site, item, response, false))
            return 0;
        if (!found && response.Find(success) >= 0)
            found = true;
        CString target;
        CString page = response;
        if (client.CheckHtmlIsRefresh(item.m_strURL, page, CString(), CString(), target, visited)) {
            const CString from = item.m_strURL;
            item = CURLItem();
            item.m_strURL = target;
            item.m_strReqHeaders.Format(L"Referer:%s\r\n", from.GetString());
            item.m_strReqHeaders += lines;
            continue;
        }
        CURLItem next;
        if (!SubmitGoOnForm(item.m_strURL, response, next))
            break;
        item = next;
        item.m_strReqHeaders += lines;
    }
    return 1;
}

IGuiHost* GuiHost() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

// The check code of the site's log-on, or empty when none is found, the fetch fails or the user
// gives none.
CString ReadCheckCode(IOXSpiderSite* site, const CString& referer) {
    CURLItem item;
    item.m_strURL = site->GetCheckCodeAtURL();
    item.m_strReqHeaders = referer;
    CString page;
    if (!Fetch(site, item, page))
        return CString();
    const CString found = COvSpiderHelper::DoGetCheckCodeURL(site, item.m_strURL, page);
    if (site->GetCheckCodeType() != 0 || found.IsEmpty())
        return found;
    IGuiHost* host = GuiHost();
    CString code;
    if (!host || host->AskSiteCheckCode(site, found, referer, code) != 1)
        return CString();
    return code;
}

// A value as it goes into a form's field or an address's query: what would end the field or be
// read as an escape or a blank is escaped; the rest goes as written, in the site's bytes.
CString FormFieldText(CString value) {
    value.Replace(L"%", L"%25");
    value.Replace(L"&", L"%26");
    value.Replace(L"+", L"%2B");
    return value;
}

// The user and password placeholders of the log-on texts; for a form's fields (formField) with
// FormFieldText, the forms already escaped or of hex digits as they are.
void PutLogonPlaceholders(IOXSpiderSite* site, COXObject& bag, bool formField = false) {
    const CString user = site->GetLogonUser();
    const CString password = site->GetLogonPswd();
    auto text = [formField](const CString& value) { return formField ? FormFieldText(value) : value; };
    bag.SetAt(L"username", text(user));
    bag.SetAt(L"password", text(password));
    bag.SetAt(L"utf8url(username)", COXStringEncoder::UTF8URLEncode(user));
    bag.SetAt(L"md5(password)", DataEncrypt::COXDataEncrypt::EncryptStringByMd5(password));
    bag.SetAt(L"base64(password)", text(DataEncrypt::COXDataEncrypt::EncryptStringByBase64(password)));
}

// The site's log-on header lines, each ended by CR LF, with their placeholders filled from bag.
// A line that a filled value would break in two (a line break in it) is left out, so no value
// adds a header line of its own; its text is not logged, it may hold the password.
CString LogonHeaderLines(IOXSpiderSite* site, COXObject& bag) {
    CString text = site->GetSiteLoginRequest();
    text.Replace(L"\r\n", L"\n");
    text.Replace(L'\r', L'\n');
    CStringArray lines;
    COXStringHelper::Split(text, L"\n", lines);
    CString headers;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line = lines[i];
        line.Trim();
        if (line.IsEmpty())
            continue;
        COXStringHelper::ReplaceParam(line, &bag, L"");
        if (line.FindOneOf(L"\r\n") >= 0) {
            g_AppLogger.LogWarn(
                L"Logon web site %s: header line %d left out, a value in it holds a line break\n",
                site->GetSiteCode().GetString(), static_cast<int>(i + 1));
            continue;
        }
        headers += line + L"\r\n";
    }
    return headers;
}

// A log-on parameter's value: the log-on page (its only block, as a log-on follows no link) or the
// log-on address between the marks; a link title there is none. Empty when nothing is found, and
// then a line for the user in notes.
CString LogonParamValue(IOXSpiderSite* site, IExtractURLParam* param, const CString& page,
                        const CString& address, CString& notes) {
    const int source = param->GetValueSource();
    CString value;
    if (source == 0 || source == 1 || source == 3)
        value = COXExtractValue::ExtractValueByPreSubFix(
            source == 3 ? address : page, param->GetExtractPreFix(), param->GetExtractSubFix(),
            param->GetIncludePreFix(), param->GetIncludeSubFix());
    if (!value.IsEmpty())
        return value;
    const CString text(FormatText(
        source == 2
            ? LookupLanguageText(L"ID_SPIDEHTTPCLIENT_LOGONPARAMNOLINK",
                                 L"登录参数[%s]取自链接标题,登录没有链接,以空值提交",
                                 L"SPIDERCLIENT_SPIDEHTTPCLIENT")
                  .GetString()
            : LookupLanguageText(L"ID_SPIDEHTTPCLIENT_LOGONPARAMEMPTY", L"登录参数[%s]没有找到值,以空值提交",
                                 L"SPIDERCLIENT_SPIDEHTTPCLIENT")
                  .GetString(),
        param->GetParamName()));
    g_AppLogger.LogWarn(L"Logon web site %s: %s", site->GetSiteCode().GetString(), text.GetString());
    if (!notes.IsEmpty())
        notes += L"\n";
    notes += text;
    return value;
}

int LogonWebSite(IOXSpiderSite* site, CString& response, CString& notes) {
    const CString siteURL = site->GetSiteURL();
    const CString address = COvSpiderHelper::GetAbsoluteURL(site->GetSiteLoginURL(), siteURL);
    if (site->GetManualLogon()) {
        IGuiHost* host = GuiHost();
        return host && host->ConfirmManualLogon(address) == 1 ? 1 : 0;
    }

    CString referer;
    referer.Format(L"Referer:%s\r\n", siteURL.GetString());
    CString tmpl = site->GetSiteLoginData();
    // The values for the header lines, and the same for the post and its address.
    COXObject bag, form;
    if (site->GetNeedCheckCode()) {
        const CString code = ReadCheckCode(site, referer);
        if (code.IsEmpty())
            return 0;
        const CString name = site->GetCheckCodeParamName();
        if (!name.IsEmpty()) {
            bag.SetAt(name, code);
            form.SetAt(name, FormFieldText(code));
            COvSpiderHelper::PostFields fields;
            COvSpiderHelper::GetPostDataFieldValue(tmpl, fields);
            COvSpiderHelper::SetPostField(fields, name.GetString(), code);
            COvSpiderHelper::CompactPostFieldValue(fields, tmpl);
        }
    }

    CArray<IExtractURLParam*>& params = site->GetExtrLogonParams();
    response.Empty();
    PutLogonPlaceholders(site, bag);
    if (params.GetSize() > 0 || COvSpiderHelper::IsNeedPreGetPostDataAtHtml(tmpl)) {
        CURLItem page;
        page.m_strURL = address;
        page.m_strReqHeaders = LogonHeaderLines(site, bag);
        if (!Fetch(site, page, response))
            return 0;
    }
    for (INT_PTR i = 0; i < params.GetSize(); ++i) {
        IExtractURLParam* param = params[i];
        if (!param || param->GetParamName().IsEmpty())
            continue;
        const CString value = LogonParamValue(site, param, response, address, notes);
        bag.SetAt(param->GetParamName(), value);
        form.SetAt(param->GetParamName(), FormFieldText(value));
    }
    PutLogonPlaceholders(site, bag);
    PutLogonPlaceholders(site, form, true);

    CString target = address;
    COXStringHelper::ReplaceParam(tmpl, &form, L"");
    COXStringHelper::ReplaceParam(target, &form, L"");
    COvSpiderHelper::GetRealPostData(tmpl, response, site->GetSiteEncode());

    CURLItem post;
    post.m_strURL = target;
    post.m_strPostData = tmpl;
    const CString lines = LogonHeaderLines(site, bag);
    post.m_strReqHeaders = referer + lines;
    CString success = site->GetLogonOKFlag();
    COXStringHelper::ReplaceParam(success, &bag, L"");
    // The success text may be on a page in between that refreshes or asks to go on.
    bool found = false;
    if (!PostLogon(site, post, lines, success, response, found)) {
        g_AppLogger.LogTrace(L"Logon web site %s failed\n", site->GetSiteCode().GetString());
        return 0;
    }
    const int done = found ? 1 : 0;
    g_AppLogger.LogTrace(L"Logon web site %s: %d\n", site->GetSiteCode().GetString(), done);
    return done;
}

}  // namespace

namespace {

// The address before its query and fragment, and the query's pairs.
void SplitAddress(const wchar_t* url, CString& base, std::set<std::wstring>& pairs) {
    CString address = url ? url : L"";
    const int fragment = address.Find(L'#');
    if (fragment >= 0)
        address = address.Left(fragment);
    const int query = address.Find(L'?');
    base = query >= 0 ? address.Left(query) : address;
    if (query < 0)
        return;
    CStringArray pieces;
    COXStringHelper::Split(address.Mid(query + 1), L"&", pieces);
    for (const CString& piece : pieces)
        if (!piece.IsEmpty())
            pairs.insert(piece.str());
}

}  // namespace

bool COvSpiderHelper::IsLogonPageAddress(const wchar_t* logonURL, const wchar_t* landed) {
    CString logonBase, landedBase;
    std::set<std::wstring> logonPairs, landedPairs;
    SplitAddress(logonURL, logonBase, logonPairs);
    SplitAddress(landed, landedBase, landedPairs);
    if (logonBase.IsEmpty() || logonBase.CompareNoCase(landedBase) != 0)
        return false;
    for (const std::wstring& pair : logonPairs)
        if (!landedPairs.count(pair))
            return false;
    return true;
}

std::vector<COXParserElement*> LogonForms::PageElements(COXWhatParser& parser, const CString& page,
                                                        const wchar_t* name) {
    std::vector<COXParserElement*> found;
    if (!parser.Parse(page.GetString(), name, L"", L""))
        return found;
    COXParserElement* root = parser.Root();
    for (int i = 0; i < root->NumObjects(); ++i)
        if (root->Object(i)->GetType() == COXParserObject::OX_ELEMENT)
            found.push_back(static_cast<COXParserElement*>(root->Object(i)));
    return found;
}

namespace {

// The page without its comments; an unended one runs to the end.
CString WithoutComments(const CString& page) {
    const std::wstring_view s = page.view();
    std::wstring out;
    size_t pos = 0;
    for (size_t open; (open = s.find(L"<!--", pos)) != std::wstring_view::npos;) {
        out.append(s.substr(pos, open - pos));
        const size_t close = s.find(L"-->", open + 4);
        pos = close == std::wstring_view::npos ? s.size() : close + 3;
    }
    out.append(s.substr(std::min(pos, s.size())));
    return CString(std::move(out));
}

// The tag name at at of lower (just past "<" or "</"), in lower case.
std::wstring_view TagName(std::wstring_view lower, size_t at) {
    size_t end = at;
    while (end < lower.size() && ((lower[end] >= L'a' && lower[end] <= L'z') ||
                                  (lower[end] >= L'0' && lower[end] <= L'9') || lower[end] == L'-'))
        ++end;
    return lower.substr(at, end - at);
}

// Where a form starting at open of lower with no end tag ends: at the next form, or at the end tag
// of an element opened before it (the one it stands in).
size_t UnendedFormEnd(std::wstring_view lower, size_t open) {
    static constexpr std::wstring_view kEmpty[] = {L"area",  L"base",   L"br",    L"col",  L"embed",
                                                   L"hr",    L"img",    L"input", L"link", L"meta",
                                                   L"param", L"source", L"track", L"wbr",  L"keygen"};
    std::vector<std::wstring_view> opened;
    size_t p = lower.find(L'>', open);
    while (p != std::wstring_view::npos && (p = lower.find(L'<', p)) != std::wstring_view::npos) {
        if (lower.compare(p, 5, L"<form") == 0)
            return p;
        const bool end = p + 1 < lower.size() && lower[p + 1] == L'/';
        const std::wstring_view name = TagName(lower, p + (end ? 2 : 1));
        if (end && !name.empty()) {
            const auto it = std::find(opened.rbegin(), opened.rend(), name);
            if (it == opened.rend())
                return p;
            opened.erase(std::prev(it.base()), opened.end());
        } else if (!name.empty() &&
                   std::find(std::begin(kEmpty), std::end(kEmpty), name) == std::end(kEmpty)) {
            const size_t close = lower.find(L'>', p);
            if (close != std::wstring_view::npos && lower[close - 1] == L'/') {
                p = close;
                continue;
            }
            if (name == L"script" || name == L"style" || name == L"textarea") {
                const size_t raw = lower.find(L"</" + std::wstring(name), p);
                p = raw == std::wstring_view::npos ? raw : lower.find(L'>', raw);
                continue;
            }
            opened.push_back(name);
        }
        p = lower.find(L'>', p);
    }
    return lower.size();
}

}  // namespace

std::vector<CString> LogonForms::SplitForms(const CString& page, CString* outside) {
    const CString text = WithoutComments(page);
    CString lowered = text;
    lowered.MakeLower();
    const std::wstring_view lower = lowered.view();
    std::vector<CString> forms;
    CString out;
    size_t pos = 0;
    for (size_t open; (open = lower.find(L"<form", pos)) != std::wstring_view::npos;) {
        out += text.Mid(static_cast<int>(pos), static_cast<int>(open - pos));
        const size_t close = lower.find(L"</form", open);
        const size_t next = lower.find(L"<form", open + 5);
        size_t end = std::wstring_view::npos;
        if (close != std::wstring_view::npos && close < next) {
            forms.push_back(text.Mid(static_cast<int>(open), static_cast<int>(close - open)));
            end = lower.find(L'>', close);
            end = end == std::wstring_view::npos ? lower.size() : end + 1;
        } else {
            end = UnendedFormEnd(lower, open);
            forms.push_back(text.Mid(static_cast<int>(open), static_cast<int>(end - open)));
        }
        pos = end;
    }
    out += text.Mid(static_cast<int>(std::min(pos, lower.size())));
    if (outside)
        *outside = out;
    return forms;
}

namespace {

// The page without its forms: a form's own values and greeting ("Welcome back, alice") tell no
// live session.
CString OutsideForms(const CString& page) {
    CString out;
    LogonForms::SplitForms(page, &out);
    return out;
}

}  // namespace

bool COvSpiderHelper::IsLogonFormPage(const wchar_t* logonURL, const wchar_t* pageURL, const CString& page,
                                      const wchar_t* loggedOnText) {
    if (!logonURL || !*logonURL || IsLogonPageAddress(logonURL, pageURL) || page.Find(L'<') < 0)
        return false;
    if (loggedOnText && *loggedOnText && page.Find(loggedOnText) >= 0 &&
        OutsideForms(page).Find(loggedOnText) >= 0)
        return false;
    COXWhatParser inputParser;
    bool password = false;
    for (COXParserElement* input : Elements(inputParser, page, L"input"))
        password = password || input->AttributeValue(L"type").Trim().CompareNoCase(L"password") == 0;
    if (!password)
        return false;
    COXWhatParser formParser;
    for (COXParserElement* form : Elements(formParser, page, L"form")) {
        CString action = form->AttributeValue(L"action");
        action.Trim();
        if (!action.IsEmpty() && IsLogonPageAddress(logonURL, GetAbsoluteURL(action, pageURL)))
            return true;
    }
    return false;
}

CString COvSpiderHelper::LogonSuccessText(IOXSpiderSite* site) {
    if (!site)
        return CString();
    CString success = site->GetLogonOKFlag();
    if (success.IsEmpty())
        return success;
    COXObject bag;
    PutLogonPlaceholders(site, bag);
    COXStringHelper::ReplaceParam(success, &bag, L"");
    return success;
}

int COvSpiderHelper::GetPostDataFieldValue(const wchar_t* tmpl, PostFields& fields) {
    const CString text = tmpl ? tmpl : L"";
    int start = 0;
    while (start <= text.GetLength()) {
        int end = text.Find(L'&', start);
        if (end < 0)
            end = text.GetLength();
        CString piece = text.Mid(start, end - start);
        start = end + 1;
        piece.TrimLeft(L'=');
        const int equals = piece.Find(L'=');
        CString name = equals >= 0 ? piece.Left(equals) : piece;
        CString value = equals >= 0 ? piece.Mid(equals + 1) : CString();
        name.Trim();
        value.Trim();
        if (!name.IsEmpty())
            fields.emplace_back(name, value);
    }
    return 1;
}

CString* COvSpiderHelper::FindPostField(PostFields& fields, const wchar_t* name) {
    const CString wanted = name ? name : L"";
    for (auto& [fieldName, value] : fields)
        if (fieldName == wanted)
            return &value;
    return nullptr;
}

void COvSpiderHelper::SetPostField(PostFields& fields, const wchar_t* name, const CString& value) {
    if (CString* stored = FindPostField(fields, name))
        *stored = value;
    else
        fields.emplace_back(name ? name : L"", value);
}

CString COvSpiderHelper::GetPostFieldRealValue(PostFields& fields, const wchar_t* name) {
    try {
        ResolveState state;
        return ResolveField(fields, name ? name : L"", state);
    } catch (const std::exception&) {
        return CString();
    }
}

int COvSpiderHelper::CompactPostFieldValue(const PostFields& fields, CString& out) {
    out.Empty();
    for (const auto& [name, value] : fields) {
        if (!out.IsEmpty())
            out += L"&";
        out += name;
        out += L"=";
        out += value;
    }
    return 1;
}

int COvSpiderHelper::IsNeedPreGetPostDataAtHtml(const wchar_t* tmpl) {
    PostFields fields;
    GetPostDataFieldValue(tmpl, fields);
    for (const auto& [name, value] : fields) {
        CStringArray names;
        CollectTokens(value, names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            if (names[i].CompareNoCase(name) == 0)
                return 1;
    }
    return 0;
}

CString COvSpiderHelper::GetRealPostData(CString& tmpl, const wchar_t* page, int siteEncode) {
    try {
        return ResolvePostData(tmpl, page, siteEncode);
    } catch (const std::exception&) {
        return CString();
    }
}

CString COvSpiderHelper::DoGetCheckCodeURL(IOXSpiderSite* site, const wchar_t* pageURL, const wchar_t* page) {
    if (!site || !site->GetNeedLogin() || !site->GetNeedCheckCode())
        return CString();
    try {
        CString found = FindCheckCode(site, pageURL, page);
        if (site->GetCheckCodeType() == 0 && !found.IsEmpty())
            found = GetAbsoluteURL(found, pageURL);
        return found;
    } catch (const std::exception&) {
        return CString();
    }
}

int COvSpiderHelper::DoLogonWebSite(IOXSpiderSite* site, CString& response, CString* notes) {
    CString said;
    if (notes)
        notes->Empty();
    if (!site)
        return 0;
    if (!site->GetNeedLogin())
        return 1;
    try {
        const int done = LogonWebSite(site, response, said);
        if (notes)
            *notes = said;
        return done;
    } catch (const std::exception&) {
        return 0;
    }
}
