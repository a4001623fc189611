// Field extraction: the value of one field of a record page, its following pages and second page.
#include <unicode/uchar.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cwchar>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXFeedReader.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXHttpResponse.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXPageFacts.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/engine/script/OvScriptParser.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

using SpiderObjects::COXExtractContext;
using SpiderObjects::CSysAttachmentArray;

namespace {

// The value codes of a feed item's own values.
constexpr int kFeedAuthor = 16;
constexpr int kFeedDate = 22;
constexpr int kFeedDescription = 23;
constexpr int kFeedContent = 24;

// The fields being extracted on this thread, with their context: a rule that names its own field
// (directly or through other fields) gets empty text instead of recursing.
thread_local std::vector<std::pair<const void*, const void*>> t_running;

class RunningField {
public:
    RunningField(const COXExtractContext* context, const ISpiderSiteField* field) {
        for (const auto& entry : t_running)
            if (entry.first == context && entry.second == field)
                return;
        t_running.emplace_back(context, field);
        m_entered = true;
    }
    ~RunningField() {
        if (m_entered)
            t_running.pop_back();
    }
    RunningField(const RunningField&) = delete;
    RunningField& operator=(const RunningField&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool m_entered = false;
};

// Puts back the context members a step points elsewhere, on every way out.
class BorrowedMembers {
public:
    explicit BorrowedMembers(COXExtractContext* context)
        : m_context(context),
          m_html(context->m_pHtml),
          m_parser(context->m_pHtmlParser),
          m_root(context->m_pRootElement) {}
    ~BorrowedMembers() {
        m_context->m_pHtml = m_html;
        m_context->m_pHtmlParser = m_parser;
        m_context->m_pRootElement = m_root;
    }
    BorrowedMembers(const BorrowedMembers&) = delete;
    BorrowedMembers& operator=(const BorrowedMembers&) = delete;

private:
    COXExtractContext* m_context;
    CString* m_html;
    COXHtmlParser* m_parser;
    COXParserElement* m_root;
};

CString LastModified(const CString& headers) {
    if (headers.IsEmpty())
        return CString();
    COXHttpResponse response;
    response.Parse(headers);
    CString value = response.GetLastModified();
    if (value.IsEmpty()) {
        const CString date = response.AttributeValue(L"Date");
        if (!date.IsEmpty())
            value = COXGMTDateTime(date).GetLocalDateTime(COleDateTime(), L"%Y-%m-%d %H:%M:%S");
    }
    return value;
}

CString PageTitle(const CString& page) {
    return COXExtractValue::ExtractValueByPreSubFix(page, L"<title>", L"</title>", 0, 0);
}

CString CurrentDateTime(int code) {
    switch (code) {
        case 2:
            return COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d");
        case 3:
            return COXStringHelper::GetCurrentDateTime(L"%H:%M:%S");
        default:
            return COXStringHelper::GetCurrentDateTime(L"%Y-%m-%d %H:%M:%S");
    }
}

// A value the page's feed item carried under the first of its names: a feed item's page has
// them under PAM_FEED_ keys, a record of a feed taken without its pages and a feed link of
// another site under the names of the item's elements.
CString CarriedValue(const COXObject& carried, std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
        const CString value = carried.GetValue(name);
        if (!value.IsEmpty())
            return value;
    }
    return CString();
}

// A feed item's author, date (as local time), description or full content (its description when
// it has none); empty for a page no feed item led to.
CString FeedItemValue(const COXExtractContext* context, int code) {
    COXObject carried;
    carried.FromXML(context->m_pURLItem->m_strSiteParam);
    const CString description = CarriedValue(carried, {L"PAM_FEED_DESCRIPTION", L"description", L"descript"});
    switch (code) {
        case kFeedAuthor:
            return CarriedValue(carried, {L"PAM_FEED_AUTHOR", L"author"});
        case kFeedDate: {
            const CString date = CarriedValue(carried, {L"PAM_FEED_DATE", L"pubdate"});
            return date.IsEmpty() ? date : COXFeedReader::LocalDate(date);
        }
        case kFeedDescription:
            return description;
        default: {
            const CString content = CarriedValue(carried, {L"PAM_FEED_CONTENT", L"content"});
            return content.IsEmpty() ? description : content;
        }
    }
}

// The value of a specific value code (method 5).
CString SpecificValue(IOXSpiderSite* site, ISpiderSiteField* field, COXExtractContext* context, int code,
                      const CString& argument) {
    static const CString none;
    const CString& page = *context->m_pHtml;
    const CString& url = context->m_pURLItem->m_strURL;
    const CString& headers = context->m_pResponseHeaders ? *context->m_pResponseHeaders : none;
    switch (code) {
        case 0:
            return url;
        case 1:
            return COvSpiderHelper::ReplaceHtmlEntity(context->m_pURLItem->m_strTitle);
        case 2:
        case 3:
        case 4:
            return CurrentDateTime(code);
        case 5:
            return context->m_pResponseHeaders ? LastModified(headers) : CString();
        case 7:
            return COvSpiderHelper::DoGetFieldValueBySQL(site, context, argument);
        case 8:
            return COvSpiderHelper::DoGetFieldValueByTranslate(site, context, argument);
        case 9:
            return page;
        case 10:
        case 11:
            return COvSpiderHelper::GetHtmlPageText(page, code == 10 ? 1 : 0, context->m_pPageText,
                                                    context->m_pPageTextMode, url, headers);
        case 12:
            return COvSpiderHelper::GetHtmlPageFirstDate(page, url, headers, context->m_pPageText,
                                                         context->m_pPageTextMode, context->m_pFoundDates);
        case 13:
            return COvSpiderHelper::DoGetFieldValueByRegExprTag(site, field, context);
        case 14:
            return COvSpiderHelper::GetHtmlPageFurthestDate(page, url, headers, context->m_pPageText,
                                                            context->m_pPageTextMode, context->m_pFoundDates);
        case 15:
            return COvSpiderHelper::GetHtmlPageMostRecentDate(
                page, url, headers, context->m_pPageText, context->m_pPageTextMode, context->m_pFoundDates);
        case 17:
            return L"#SNASHFILEPATH#";
        case 18:
            return PageTitle(page);
        case 19:
            return CString();
        case 20:
            return site->GetSiteName();
        case 21:
            return context->m_pRegValues ? context->m_pRegValues->GetValue(L"TEXTPUBDATE") : CString();
        case kFeedAuthor:
        case kFeedDate:
        case kFeedDescription:
        case kFeedContent:
            return FeedItemValue(context, code);
        default:
            return argument;
    }
}

// The value of a recognition fallback code for a title or content field.
CString RecognitionFallback(COXExtractContext* context, int code) {
    static const CString none;
    const CString& page = *context->m_pHtml;
    const CString& url = context->m_pURLItem->m_strURL;
    const CString& headers = context->m_pResponseHeaders ? *context->m_pResponseHeaders : none;
    switch (code) {
        case 1:
            return COvSpiderHelper::ReplaceHtmlEntity(context->m_pURLItem->m_strTitle);
        case 18:
            return PageTitle(page);
        case 9:
            return page;
        case 10:
        case 11:
            return COvSpiderHelper::GetHtmlPageText(page, code == 10 ? 1 : 0, context->m_pPageText,
                                                    context->m_pPageTextMode, url, headers);
        default:
            return CString();
    }
}

// Adds the value itself as one attachment address.
void AddValueAttachment(IOXSpiderSite* site, ISpiderSiteField* field, COXExtractContext* context,
                        const CString& value, const CString& pageUrl) {
    CString address = value;
    COvSpiderHelper::DoDealWithFieldValue(site, field, address, 1);
    COXHtmlParser local;
    local.Parse(address, pageUrl, L"");
    COXHtmlParser* parser = context->m_pHtmlParser ? context->m_pHtmlParser : &local;
    parser->GetValidURL(address);
    if (address.IsEmpty() || context->m_pAttachments->HasAttachment(address))
        return;
    if (ISpiderAttachment* attachment = context->m_pAttachments->AddAttachment(address)) {
        attachment->SetSavePath(address);
        attachment->SetInnerField(1);
        attachment->SetAttType(
            COvSpiderHelper::IsPictureFile(COXAppUtility::GetFileExtFromFilePath(address)) ? 1 : 0);
    }
}

// Collects the links, pictures and scripts of a markup value, their addresses made absolute.
void ScanValueAttachments(IOXSpiderSite* site, COXExtractContext* context, CString& value,
                          const CString& pageUrl) {
    COXHtmlParser parser;
    parser.Parse(value, pageUrl, L"");
    BorrowedMembers borrowed(context);
    context->m_pHtmlParser = &parser;
    context->m_pRootElement = parser.Root();
    context->m_pHtml = &value;
    COvSpiderHelper::DoExtractFieldHtmlAtt(site, context, context->m_pAttachments, 1, 0);
}

// What the field road of this thread had to say: scripts that failed, values no column holds.
thread_local CString t_scriptFault;

// A fault said by the field's road, for the run's log rows.
void SayFieldFault(const CString& fault) {
    if (!t_scriptFault.IsEmpty())
        t_scriptFault += L"; ";
    t_scriptFault += fault;
}

// The field's own script, on a site that runs scripts: ParseFieldValue(url, value, page) answers
// the field's value. A script that fails leaves the rules' value and says why in the log.
void RunFieldScript(IOXSpiderSite* site, ISpiderSiteField* field, COXExtractContext* context,
                    CString& value) {
    if (!site->GetNeedScript())
        return;
    CString script = field->GetExtractScript();
    if (script.Trim().IsEmpty())
        return;
    SpiderKParser::COvScriptParser parser;
    const CString answer =
        parser.RunScript(script, L"ParseFieldValue", context->m_pURLItem->m_strURL, value, *context->m_pHtml);
    COXXMLReturnError judged(answer);
    if (!judged.IsSuccessed()) {
        CString fault;
        fault.Format(LookupLanguageText(L"ID_RULEFAULT_FIELDSCRIPTFAILED",
                                        L"字段[%s]的脚本出错,保留规则提取的值:%s", L"SPIDERCLIENT_RULEFAULTS")
                         .GetString(),
                     field->GetFieldName().GetString(),
                     COvSpiderHelper::ScriptFaultText(judged.GetErrorString()).GetString());
        SayFieldFault(fault);
        g_AppLogger.LogWarn(L"%s (%s)", fault, context->m_pURLItem->m_strURL);
        return;
    }
    value = answer;
}

// Whether the store reads the whole text as a number of the column: an integer column's within
// 32 bits, a decimal column's finite.
bool StoreReadsNumber(const CString& text, bool integer) {
    errno = 0;
    wchar_t* end = nullptr;
    if (integer) {
        const long long number = std::wcstoll(text.GetString(), &end, 10);
        return errno == 0 && end && *end == 0 && number >= INT_MIN && number <= INT_MAX;
    }
    const wchar_t* stop = nullptr;
    const double number = TextToDouble(text.GetString(), &stop);
    return stop && *stop == 0 && std::isfinite(number);
}

// A digit or number mark of another script as its ASCII one: full-width, Arabic-Indic and Persian
// digits, the full-width and Arabic decimal and thousands marks, minus signs.
wchar_t NarrowNumberChar(wchar_t c) {
    if (c >= 0xFF10 && c <= 0xFF19)
        return static_cast<wchar_t>(L'0' + (c - 0xFF10));
    if (c >= 0x0660 && c <= 0x0669)
        return static_cast<wchar_t>(L'0' + (c - 0x0660));
    if (c >= 0x06F0 && c <= 0x06F9)
        return static_cast<wchar_t>(L'0' + (c - 0x06F0));
    if (c == 0xFF0E || c == 0x066B)
        return L'.';
    if (c == 0xFF0C || c == 0x066C)
        return L',';
    if (c == 0xFF0D || c == 0x2212)
        return L'-';
    return c;
}

// A blank that parts a number's thousands ("1 234", "12 345 678").
bool IsThousandsBlank(wchar_t c) {
    return c == L' ' || c == 0xA0 || c == 0x202F || c == 0x2009;
}

// The number a text writes ("￥1,280.50", "共 12 页", "３５", "1 234,5", "1.234,5 €"), as the
// store reads numbers; an integer keeps its whole part. Empty when it writes none.
CString NumberText(const CString& value, bool integer) {
    CString text = value;
    text.Trim();
    const std::wstring_view plain = text.view();
    if (!plain.empty() && StoreReadsNumber(text, integer))
        return text;
    std::wstring narrow;
    narrow.reserve(plain.size());
    for (wchar_t c : plain)
        narrow.push_back(NarrowNumberChar(c));
    const size_t n = narrow.size();
    const auto digit = [&](size_t i) { return i < n && narrow[i] >= L'0' && narrow[i] <= L'9'; };
    // Three digits at i that no fourth follows: a group of thousands.
    const auto group = [&](size_t i) { return digit(i) && digit(i + 1) && digit(i + 2) && !digit(i + 3); };
    size_t i = 0;
    while (i < n && !digit(i))
        ++i;
    if (i == n)
        return CString();
    std::wstring number;
    if (i > 0 && narrow[i - 1] == L'-')
        number.push_back(L'-');
    const size_t start = i;
    while (digit(i))
        number.push_back(narrow[i++]);
    // A letter or digit of any script at i, which no number ends before.
    const auto word = [&](size_t i) { return i < n && u_isalnum(static_cast<UChar32>(narrow[i])); };
    // A lone "0" before a comma: a decimal comma ("0,125").
    const bool zero = i - start == 1 && narrow[start] == L'0';
    // The mark that parts the thousands: a blank or a dot after at most three digits, else a
    // comma. Dots only before a second group or a decimal comma ("1.234" alone is a decimal);
    // blanks only before no letter or digit, one group only at the text's end or before a mark
    // ("Page 1 123 results", "Top 5 100m" are two numbers).
    wchar_t parted = 0;
    if (i - start <= 3 && i < n && (IsThousandsBlank(narrow[i]) || narrow[i] == L'.') && group(i + 1)) {
        const bool dot = narrow[i] == L'.';
        size_t k = i;
        std::wstring groups;
        while (k < n && (dot ? narrow[k] == L'.' : IsThousandsBlank(narrow[k])) && group(k + 1)) {
            groups.append(narrow, k + 1, 3);
            k += 4;
        }
        const bool more = groups.size() > 3 || (k < n && narrow[k] == L',' && digit(k + 1));
        size_t after = k;
        while (after < n && IsThousandsBlank(narrow[after]))
            ++after;
        if (dot ? more : !word(k) && (more || !word(after))) {
            number += groups;
            i = k;
            parted = dot ? L'.' : L' ';
        }
    }
    while (!parted && !zero && i < n && narrow[i] == L',' && group(i + 1)) {
        number.append(narrow, i + 1, 3);
        i += 4;
        if (i >= n || narrow[i] != L',' || !group(i + 1))
            parted = L',';
    }
    // The decimal mark: the one of dot and comma that parts no thousands; a comma of no thousands
    // only before one or two digits that no comma follows, or after a lone "0" ("12,5 %",
    // "0,125"; "1,2345" and "38,40,42" are numbers apart).
    bool decimal = false;
    if (digit(i + 1)) {
        if (narrow[i] == L'.' && parted != L'.') {
            decimal = true;
        } else if (narrow[i] == L',' && parted != L',') {
            size_t k = i + 1;
            while (digit(k))
                ++k;
            decimal = parted != 0 || ((zero || k - (i + 1) <= 2) && (k >= n || narrow[k] != L','));
        }
    }
    if (decimal) {
        if (!integer)
            number.push_back(L'.');
        ++i;
        while (digit(i)) {
            if (!integer)
                number.push_back(narrow[i]);
            ++i;
        }
    }
    CString found(number.c_str());
    if (integer && !StoreReadsNumber(found, true))
        return CString();
    return found;
}

// Whether the field's value is a date: a date-time field, the recognised publish date, or a
// specific value that is a date (now, the page's modification time, one of the page's dates).
bool HoldsDate(ISpiderSiteField* field) {
    if (COvSpiderHelper::TakesDateDefault(field))
        return true;
    if (field->GetExtractFieldMethod() != 5)
        return false;
    switch (COXStringHelper::ParseINT(field->GetExtractParam1())) {
        case 2:
        case 4:
        case 5:
        case 12:
        case 14:
        case 15:
        case 21:
        case kFeedDate:
            return true;
        default:
            return false;
    }
}

// The page's language tag as recognition reads it: the one the caller read from the whole page,
// else read from the text at hand.
CString PageLanguage(const COXExtractContext* context) {
    if (context->m_pPageLanguage)
        return *context->m_pPageLanguage;
    if (!context->m_pHtml)
        return CString();
    return SpiderKParser::PageLanguage(
        *context->m_pHtml, context->m_pResponseHeaders ? *context->m_pResponseHeaders : CString());
}

// The language as the date reader takes it: Chinese, Japanese and Korean, which write the year
// first, as no language.
CString ReaderLanguage(const COXExtractContext* context) {
    const CString language = PageLanguage(context);
    CString lower = language.Left(2);
    lower.MakeLower();
    return lower == L"zh" || lower == L"ja" || lower == L"ko" ? CString() : language;
}

// "nn/nn/yyyy" as the page's language writes it: day first where it says so ("05/03/2023" on a
// Russian or British page is the 5th of March), unchanged elsewhere (month first, or day first
// where the first number is above 12, as the stored form reads it).
void ReadDayFirst(const COXExtractContext* context, CString& value) {
    CString text = value;
    text.TrimLeft();
    int i = 0;
    const auto number = [&](int most) {
        int digits = 0;
        int read = 0;
        while (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9' && digits < most) {
            read = read * 10 + (text[i++] - L'0');
            ++digits;
        }
        return digits ? read : -1;
    };
    const int first = number(2);
    if (first < 1 || first > 12 || i >= text.GetLength() || text[i++] != L'/')
        return;
    const int second = number(2);
    if (second < 1 || second > 12 || i >= text.GetLength() || text[i++] != L'/')
        return;
    const int start = i;
    const int year = number(4);
    if (year < 0 || i - start != 4 || (i < text.GetLength() && text[i] >= L'0' && text[i] <= L'9'))
        return;
    // Chinese, Japanese and Korean pages write the year first; their other forms stay as read.
    const CString language = ReaderLanguage(context);
    if (language.IsEmpty() || SpiderKParser::COXDateReader::DayFirst(language) != 1)
        return;
    CString date;
    date.Format(L"%d-%d-%d", year, second, first);
    value = date + text.Mid(i);
}

// The fields whose value no column of theirs could hold, left out on this thread since the last
// take: said once as such, not again as finding nothing.
thread_local std::vector<CString> t_leftOut;

// The value in the form its column keeps: a date in the stored form (one reading of it), for a
// date or number column what the text writes. A value the column cannot hold is left out and
// said, so that the record is still stored.
void FitColumnType(IOXSpiderSite* site, ISpiderSiteField* field, COXExtractContext* context, CString& value) {
    if (value.IsEmpty())
        return;
    ISysTableField* column = COvSpiderHelper::GetTableField(context->m_pResObject, field->GetFieldName());
    const int type = column ? column->GetFieldType() : field->GetFieldType();
    const bool typed = (type == 1 || type == 2 || type == 3) && !(column && column->GetLogicFlag());
    if (HoldsDate(field) || (typed && type == 1)) {
        ReadDayFirst(context, value);
        value = COvSpiderHelper::StoredDateText(value);
    }
    if (!typed)
        return;
    CString fitted;
    if (type == 1) {
        COleDateTime parsed;
        if (parsed.ParseDateTime(value))
            fitted = value;
        else  // month names ("March 5, 2023 at 2:30 pm", "5 марта 2023 г."), past or future
            fitted = SpiderKParser::COXDateReader(ReaderLanguage(context), 0, true).FindInText(value);
    } else {
        fitted = NumberText(value, type == 2);
    }
    if (fitted.IsEmpty()) {
        const CString kind =
            type == 1 ? LookupLanguageText(L"ID_RULEFAULT_KINDDATE", L"日期", L"SPIDERCLIENT_RULEFAULTS")
                      : LookupLanguageText(L"ID_RULEFAULT_KINDNUMBER", L"数字", L"SPIDERCLIENT_RULEFAULTS");
        CString fault;
        fault.Format(LookupLanguageText(L"ID_RULEFAULT_VALUENOTFIT", L"字段[%s]的值[%s]不是%s,该字段留空",
                                        L"SPIDERCLIENT_RULEFAULTS")
                         .GetString(),
                     field->GetFieldName().GetString(),
                     COXStringHelper::MidWordCount(value, 40, L"...").GetString(), kind.GetString());
        SayFieldFault(fault);
        g_AppLogger.LogWarn(L"%s: %s (%s)", site->GetSiteName().GetString(), fault.GetString(),
                            context->m_pURLItem->m_strURL.GetString());
        if (std::find(t_leftOut.begin(), t_leftOut.end(), field->GetFieldName()) == t_leftOut.end())
            t_leftOut.push_back(field->GetFieldName());
    }
    value = fitted;
}

CString ExtractValue(IOXSpiderSite* site, ISpiderSiteField* field, COXExtractContext* context) {
    if (!site || !field || !context || !context->m_pHtml || !context->m_pURLItem ||
        !context->m_pRecordValues || !context->m_pResObject)
        return CString();
    const CString name = field->GetFieldName();
    if (!COvSpiderHelper::GetTableField(context->m_pResObject, name))
        return CString();
    CString stored;
    if (context->m_pRecordValues->Lookup(name, stored))
        return stored;
    RunningField running(context, field);
    if (!running.Entered())
        return CString();

    const int method = field->GetExtractFieldMethod();
    CString value;
    int markup = 1;
    bool joinPages = true;
    CString prefix;
    CString suffix;
    int code = 0;
    // A rule with nothing to look for still leaves the field's script its say.
    const auto scriptOnly = [&]() {
        CString answer;
        RunFieldScript(site, field, context, answer);
        FitColumnType(site, field, context, answer);
        if (answer.IsEmpty())
            return answer;
        context->m_pRecordValues->SetAt(name, answer);
        return answer;
    };
    if (method == 1) {
        markup = 0;
        if (GetSpiderModFlag(L"PAM_SPIDER_HASAUTOREG")) {
            const CString key = field->GetExtractParam1();
            // The body and the abstract are markup; the other recognised values are text as
            // the page shows it, which a second reading as markup would cut ("<table>" lost).
            if (COvSpiderHelper::IsRecognisedMarkup(key))
                markup = 2;
            if (context->m_pRegValues)
                value = context->m_pRegValues->GetValue(key);
            const bool content = key.CompareNoCase(L"TEXTCONTENT") == 0;
            if (content && context->m_pRegAttachments && context->m_pAttachments) {
                for (INT_PTR i = 0; i < context->m_pRegAttachments->GetSize(); ++i) {
                    ISpiderAttachment* found = context->m_pRegAttachments->GetAt(i);
                    if (!found || context->m_pAttachments->HasAttachment(found->GetFileURL()))
                        continue;
                    if (ISpiderAttachment* added =
                            context->m_pAttachments->AddAttachment(found->GetFileURL()))
                        added->InitProps(found->GetProps());
                }
            }
            if (value.IsEmpty() && (content || key.CompareNoCase(L"TEXTTITLE") == 0)) {
                markup = 0;
                joinPages = false;
                value = RecognitionFallback(context, COXStringHelper::ParseINT(field->GetExtractParam2()));
            }
        }
    } else if (method == 2) {
        // Fields named in the rule texts are extracted over a private copy of the page, which
        // they may change; rule texts without a name leave the page alone and need no copy.
        const CString backupPrefix = field->GetBackupExtractParam1();
        const CString backupSuffix = field->GetBackupExtractParam2();
        CString copy;
        const bool names = field->GetExtractParam1().Find(L'@') >= 0 ||
                           field->GetExtractParam2().Find(L'@') >= 0 || backupPrefix.Find(L'@') >= 0 ||
                           backupSuffix.Find(L'@') >= 0;
        if (names)
            copy = *context->m_pHtml;
        const CString& page = names ? copy : *context->m_pHtml;
        {
            BorrowedMembers borrowed(context);
            if (names)
                context->m_pHtml = &copy;
            prefix = COvSpiderHelper::DoGetFieldExtrFixTag(site, context, field->GetExtractParam1());
            suffix = COvSpiderHelper::DoGetFieldExtrFixTag(site, context, field->GetExtractParam2());
            if (prefix.IsEmpty() || suffix.IsEmpty())
                return scriptOnly();
            value = COXExtractValue::ExtractValueByPreSubFix(page, prefix, suffix, field->GetIncludePreFix(),
                                                             field->GetIncludeSubFix());
            if (value.IsEmpty() && GetSpiderModFlag(L"PAM_SPIDER_HASBACKUPEXTRACT") &&
                !backupPrefix.IsEmpty() && !backupSuffix.IsEmpty()) {
                prefix = COvSpiderHelper::DoGetFieldExtrFixTag(site, context, backupPrefix);
                suffix = COvSpiderHelper::DoGetFieldExtrFixTag(site, context, backupSuffix);
                if (prefix.IsEmpty() || suffix.IsEmpty())
                    return scriptOnly();
                value = COXExtractValue::ExtractValueByPreSubFix(
                    page, prefix, suffix, field->GetBackupIncludePreFix(), field->GetBackupIncludeSubFix());
            }
        }
    } else if (method == 3) {
        prefix = field->GetExtractParam1();
        if (prefix.IsEmpty())
            return scriptOnly();
        value = field->GetExtractOneOnly()
                    ? COXRegExpression::GetFirstMatchValue(*context->m_pHtml, prefix)
                    : COXExtractValue::ExtractValueByRegulator(*context->m_pHtml, prefix);
    } else if (method == 5) {
        const CString codeText = field->GetExtractParam1();
        if (codeText.IsEmpty())
            return scriptOnly();
        code = COXStringHelper::ParseINT(codeText);
        // A feed item's description and content are markup; the other values text.
        markup = code == kFeedDescription || code == kFeedContent ? 1 : 0;
        const CString argument = field->GetExtractParam2();
        if ((code == 6 || code == 7 || code == 8 || code == 13) && argument.IsEmpty())
            return scriptOnly();
        value = SpecificValue(site, field, context, code, argument);
    }

    if (field->GetCombinNextPage() && context->m_pNextPages && joinPages) {
        for (INT_PTR i = 0; i < context->m_pNextPages->GetSize(); ++i) {
            COXURL* next = context->m_pNextPages->GetAt(i);
            if (!next || next->m_strHtml.IsEmpty())
                continue;
            CString pageValue;
            if (method == 2) {
                pageValue = COXExtractValue::ExtractValueByPreSubFix(
                    next->m_strHtml, prefix, suffix, field->GetIncludePreFix(), field->GetIncludeSubFix());
            } else if (method == 3) {
                pageValue = field->GetExtractOneOnly()
                                ? COXRegExpression::GetFirstMatchValue(next->m_strHtml, prefix)
                                : COXExtractValue::ExtractValueByRegulator(next->m_strHtml, prefix);
            } else if (method == 5) {
                if (code == 9)
                    pageValue = next->m_strHtml;
                else if (code == 10 || code == 11)
                    pageValue = COvSpiderHelper::GetHtmlPageText(next->m_strHtml, code == 10 ? 1 : 0, nullptr,
                                                                 nullptr, L"", L"");
            } else {
                break;
            }
            if (site->GetAddPageSeprater())
                value += site->GetNextPageCharacter();
            value += pageValue;
        }
    }

    CString pageUrl = context->m_strBaseURL.IsEmpty() ? context->m_pURLItem->m_strURL : context->m_strBaseURL;
    if (field->GetRequeryValue()) {
        COvSpiderHelper::DoDealWithFieldValue(site, field, value, markup);
        value = COvSpiderHelper::DoRequerySiteFieldValue(site, field, context, value, pageUrl);
    }
    if (value.IsEmpty()) {
        RunFieldScript(site, field, context, value);
        FitColumnType(site, field, context, value);
        context->m_pRecordValues->SetAt(name, value);
        return value;
    }
    if (field->GetFieldEncode())
        value = COvSpiderHelper::DoDecodeOrEncodeFieldValue(site, field, value);
    if (method != 1 && field->GetExtractFieldAtt() && !value.IsEmpty() && context->m_pAttachments) {
        if (field->GetFieldValueIsAtt())
            AddValueAttachment(site, field, context, value, pageUrl);
        else
            ScanValueAttachments(site, context, value, pageUrl);
    }
    COvSpiderHelper::DoDealWithFieldValue(site, field, value, markup);
    COvSpiderHelper::DoLabelValueKeywords(site, field, value);
    RunFieldScript(site, field, context, value);
    // Every road stores a date in one form, so that the sheet's dates sort as dates.
    FitColumnType(site, field, context, value);
    if (!value.IsEmpty())
        context->m_pRecordValues->SetAt(name, value);
    return value;
}

// The requery page and its headers for the request, fetched once per context.
void RequeryPage(IOXSpiderSite* site, COXExtractContext* context, CString url, const CString& postData,
                 CString requestHeaders, const CString& referer, const CString& title, CString& page,
                 CString& headers) {
    CURLItem item;
    item.m_strURL = url;
    item.m_strPostData = postData;
    const CString hash = COvSpiderHelper::MakeURLHash(item);
    if (context->m_objRequeryHtmls.Lookup(hash, page)) {
        headers = context->m_objRequeryHeaders.GetValue(hash);
        return;
    }
    const CString refererLine = L"Referer:" + referer + L"\r\n";
    if (requestHeaders.IsEmpty())
        requestHeaders = refererLine;
    else if (requestHeaders.Find(L"Referer:") < 0)
        requestHeaders += refererLine;
    COXURL base;
    base.SetURL(referer, title);
    base.GetAbsoluteURL(url);
    // As the site's other pages: its header lines, and in a run its session.
    CURLItem request;
    request.m_strURL = url;
    request.m_strReqHeaders = requestHeaders;
    request.m_strPostData = postData;
    if (COvSpiderHelper::FetchSitePage(site, request, page, &headers))
        COvSpiderHelper::HtmlToCString(site->GetSiteEncode(), page, L"");
    context->m_objRequeryHtmls.SetAt(hash, page);
    context->m_objRequeryHeaders.SetAt(hash, headers);
}

}  // namespace

int COvSpiderHelper::StoredMarkup(ISpiderSiteField* field) {
    if (!field)
        return -1;
    const int method = field->GetExtractFieldMethod();
    const int code =
        COXStringHelper::ParseINT(method == 1 ? field->GetExtractParam2() : field->GetExtractParam1());
    const CString key = field->GetExtractParam1();
    const bool fallback =
        method == 1 && (key.CompareNoCase(L"TEXTCONTENT") == 0 || key.CompareNoCase(L"TEXTTITLE") == 0);
    // The raw page is stored as it came, whatever the rule keeps.
    if ((method == 5 || fallback) && code == 9)
        return -1;
    if (!field->GetKeepHtmlTag())
        return 0;
    // Tags are kept only where the value is read as markup (ExtractValue's markup mode).
    if (method == 2 || method == 3)
        return 1;
    if (method == 5)
        return code == kFeedDescription || code == kFeedContent ? 1 : -1;
    if (method == 1 && IsRecognisedMarkup(key)) {
        const bool textFallback = fallback && (code == 1 || code == 10 || code == 11 || code == 18);
        return textFallback ? -1 : 1;
    }
    return -1;
}

CString COvSpiderHelper::TakeFieldScriptFault() {
    CString fault;
    fault.str().swap(t_scriptFault.str());
    return fault;
}

std::vector<CString> COvSpiderHelper::TakeLeftOutFields() {
    std::vector<CString> names;
    names.swap(t_leftOut);
    return names;
}

bool COvSpiderHelper::HasFieldRule(ISpiderSiteField* field) {
    if (!field)
        return false;
    CString script = field->GetExtractScript();
    if (!script.Trim().IsEmpty())
        return true;
    switch (field->GetExtractFieldMethod()) {
        case 1:
        case 3:
        case 5:
            return !field->GetExtractParam1().IsEmpty();
        case 2:
            return !field->GetExtractParam1().IsEmpty() || !field->GetExtractParam2().IsEmpty() ||
                   !field->GetBackupExtractParam1().IsEmpty() || !field->GetBackupExtractParam2().IsEmpty();
        default:
            return false;
    }
}

CString COvSpiderHelper::FeedItemParam(const CString& recordInfo) {
    if (recordInfo.IsEmpty())
        return recordInfo;
    COXObject item;
    item.FromXML(recordInfo);
    COXObject param;
    const std::pair<const wchar_t*, const wchar_t*> names[] = {{L"author", L"PAM_FEED_AUTHOR"},
                                                               {L"pubdate", L"PAM_FEED_DATE"},
                                                               {L"description", L"PAM_FEED_DESCRIPTION"},
                                                               {L"content", L"PAM_FEED_CONTENT"}};
    for (const auto& [from, to] : names) {
        CString value = item.GetValue(from);
        if (value.IsEmpty())
            continue;
        if (CString(from) == L"pubdate")
            value = COXFeedReader::LocalDate(value);
        param.SetAt(to, value);
    }
    return param.ToXML();
}

bool COvSpiderHelper::TakesFeedItemsOnly(IOXSpiderSite* site) {
    if (!site || site->GetSiteType() != 1)
        return false;
    bool feedValue = false;
    CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
    for (INT_PTR f = 0; f < fields.GetSize(); ++f) {
        ISpiderSiteField* field = fields[f];
        if (!field || !HasFieldRule(field))
            continue;
        CString script = field->GetExtractScript();
        if (field->GetExtractFieldMethod() != 5 || !script.Trim().IsEmpty() || field->GetRequeryValue())
            return false;
        switch (COXStringHelper::ParseINT(field->GetExtractParam1())) {
            case kFeedAuthor:
            case kFeedDate:
            case kFeedDescription:
            case kFeedContent:
                feedValue = true;
                break;
            case 0:  // the item's link, its title, the time of the run, a fixed text, the site's name
            case 1:
            case 2:
            case 3:
            case 4:
            case 6:
            case 20:
                break;
            default:
                return false;
        }
    }
    return feedValue;
}

CString COvSpiderHelper::DoExtractRecordField(IOXSpiderSite* site, ISpiderSiteField* field,
                                              COXExtractContext* context) {
    CString value = DoExtractFieldValue(site, field, context);
    if (!value.IsEmpty() || !field)
        return value;
    try {
        return TakesDateDefault(field) ? StoredDateText(GetDateTimeFieldDefault(field, context))
                                       : field->GetDefaultValue();
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoExtractFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                             COXExtractContext* context) {
    try {
        return ExtractValue(site, field, context);
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoRequerySiteFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                                 COXExtractContext* context, CString& value, CString& url) {
    if (!site || !field || !context || !GetSpiderModFlag(L"PAM_SPIDER_HASREQUERYVAL"))
        return value;
    try {
        const CString referer = context->m_pURLItem ? context->m_pURLItem->m_strURL : CString();
        const CString title = context->m_pURLItem ? context->m_pURLItem->m_strTitle : CString();
        CString requeryUrl = field->GetRequeryURL();
        CString requestHeaders = field->GetRequeryRequest();
        CString postData = field->GetRequeryPostData();
        COXObject current;
        current.SetAt(field->GetFieldName(), value);
        COXStringHelper::ReplaceParam(requeryUrl, &current, L"");
        COXStringHelper::ReplaceParam(requestHeaders, &current, L"");
        COXStringHelper::ReplaceParam(postData, &current, L"");
        CString page;
        CString headers;
        RequeryPage(site, context, requeryUrl, postData, requestHeaders, referer, title, page, headers);
        COXURL base;
        base.SetURL(referer, title);
        base.GetAbsoluteURL(requeryUrl);
        url = requeryUrl;

        const CString param1 = field->GetRequeryExtrParam1();
        const CString param2 = field->GetRequeryExtrParam2();
        switch (field->GetRequeryExtrMthd()) {
            case 0:
                switch (COXStringHelper::ParseINT(param1)) {
                    case 0:
                        value = requeryUrl;
                        break;
                    case 1:
                        value = title;
                        break;
                    case 20:
                        value = site->GetSiteName();
                        break;
                    case 18:
                        value = PageTitle(page);
                        break;
                    case 2:
                    case 3:
                    case 4:
                        value = CurrentDateTime(COXStringHelper::ParseINT(param1));
                        break;
                    case 5:
                        value = LastModified(headers);
                        break;
                    case 9:
                        value = page;
                        break;
                    case 10:
                    case 11:
                        value = GetHtmlPageText(page, COXStringHelper::ParseINT(param1) == 10 ? 1 : 0,
                                                nullptr, nullptr, requeryUrl, headers);
                        break;
                    case 12:
                        value = GetHtmlPageFirstDate(page, requeryUrl, headers, nullptr, nullptr, nullptr);
                        break;
                    case 13:
                        if (param2.IsEmpty()) {
                            value.Empty();
                            return CString();
                        }
                        value = DoGetFieldValueByRegExprTag(field, referer, page, headers, nullptr, nullptr);
                        break;
                    case 19:
                        value.Empty();
                        break;
                    default:
                        break;
                }
                break;
            case 1:
                value = COXExtractValue::ExtractValueByRegulator(page, param2);
                break;
            case 2:
                value = COXExtractValue::ExtractValueByPreSubFix(
                    page, param1, param2, field->GetRequeryExtrIncPreFix(), field->GetRequeryExtrIncSubFix());
                if (value.IsEmpty())
                    value = COXExtractValue::ExtractValueByPreSubFix(
                        page, field->GetRequeryBackupExtrParam1(), field->GetRequeryBackupExtrParam2(),
                        field->GetRequeryBackupExtrIncPreFix(), field->GetRequeryBackupExtrIncSubFix());
                break;
            default:
                break;
        }
        return value;
    } catch (...) {
        return value;
    }
}
