// Field value processing: rule texts that name other fields, SQL and translation lookups, label
// patterns, conversions, cleaning, trims and label-word marks.
#include <string>
#include <string_view>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"

using SpiderObjects::COXExtractContext;

namespace {

const wchar_t kDefaultTagKeep[] = L"a;br;table;tbody;tr;td;p;font;div;strong;img;span;center;";
const wchar_t kDefaultAttrKeep[] =
    L"src;href;align;cellspacing;cellpadding;bordercolorlight;border;width;height;color;alt;";

// The names between "@" marks of the text.
void PlaceholderNames(const CString& text, CStringArray& names) {
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, L"");
}

ISpiderSiteField* SiteField(IOXSpiderSite* site, const CString& name) {
    return site->FindSiteField(name, site->GetSYSRESID());
}

// Two blanks for U+3000 and the private-use characters U+E4C6 and U+E5E5.
void WidenBlanks(CString& value) {
    value.Replace(L"\x3000", L"  ");
    value.Replace(L"\xE4C6", L"  ");
    value.Replace(L"\xE5E5", L"  ");
}

// The length of the no-break space reference at text[at], 0 when none starts there.
size_t NoBreakSpaceAt(std::wstring_view text, size_t at) {
    for (std::wstring_view reference : {std::wstring_view(L"&nbsp;"), std::wstring_view(L"&#160;")})
        if (text.substr(at, reference.size()) == reference)
            return reference.size();
    return 0;
}

// A lone "&nbsp;" or "&#160;" becomes a blank; a run of them (an indent, a spacing the page
// made) stays, as blanks would show as one. A run at the value's start or end goes with the trim.
void LoneNoBreakSpacesToBlanks(CString& value) {
    const std::wstring_view text = value.view();
    if (text.find(L"&nbsp;") == std::wstring_view::npos && text.find(L"&#160;") == std::wstring_view::npos)
        return;
    std::wstring out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t length = NoBreakSpaceAt(text, i);
        if (length == 0) {
            out.push_back(text[i++]);
            continue;
        }
        const size_t start = i;
        int count = 0;
        for (; length > 0; length = NoBreakSpaceAt(text, i)) {
            i += length;
            ++count;
        }
        const bool edge = start == 0 || i == text.size();
        if (count == 1 || edge)
            out.append(static_cast<size_t>(count), L' ');
        else
            out.append(text.substr(start, i - start));
    }
    value.str().swap(out);
}

void ApplyFindReplace(ISpiderSiteField* field, CString& value) {
    CArray<SpiderObjects::_tagFindReplaceItem>& items = field->GetFindReplaceItems();
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        const SpiderObjects::_tagFindReplaceItem& item = items[i];
        if (item.m_strFindStr.IsEmpty())
            continue;
        if (item.m_nRegExprMode)
            COXRegExpression::ReplaceString(value, item.m_strFindStr, item.m_strReplaceStr);
        else
            value.Replace(item.m_strFindStr, item.m_strReplaceStr);
    }
}

// The translation endpoint of the configured host; empty without one.
CString TranslateEndpoint() {
    const wchar_t* name = L"PAM_SPIDER_TRANSLATEHOST";
    CString host;
    bool found = false;
    if (IOXWinApp* app = GetAppInterface())
        if (COXObject* runtime = app->GetAppRunTimeParams())
            found = runtime->Lookup(name, host) != 0;
    if (!found)
        host = GetSpiderModParam(name);
    host.Trim();
    if (host.IsEmpty())
        return CString();
    const CString lower = COXStringHelper::MakeLower(host);
    CString base = lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0 ? host : L"http://" + host;
    base.TrimRight(L"/");
    return base + L"/translate_t";
}

// Writes the plain text of a parsed value with its character references as written, so that
// leftover tags are stripped before the references are read: "&lt;b&gt;" stays the text "<b>".
class ValueParser : public COXHtmlParser {
public:
    int WriteText(CString& out, COXParserObject* node, int) override {
        return COXHtmlParser::WriteText(out, node, 1);
    }
};

// Markup of one label word.
CString KeywordMarkup(ISpiderLabelWord* word, const CString& text) {
    return L"<span style=\"color:#" + word->GetTextColorHex() + L";background:#" + word->GetBackColorHex() +
           L";font-weight:bold;\">" + text + L"</span>";
}

// The word's markup as a replacement text: "$" stands for itself.
void MarkWord(ISpiderLabelWord* word, const CString& keyword, CString& value) {
    CString markup = KeywordMarkup(word, keyword);
    markup.Replace(L"$", L"$$");
    COXRegExpression::ReplaceString(value, keyword, markup);
}

}  // namespace

CString COvSpiderHelper::DoGetFieldExtrFixTag(IOXSpiderSite* site, COXExtractContext* context, CString text) {
    if (!site || !context)
        return CString();
    if (text.IsEmpty())
        return text;
    try {
        CStringArray names;
        PlaceholderNames(text, names);
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (ISpiderSiteField* field = SiteField(site, names[i]))
                text.Replace(L"@" + names[i] + L"@", DoExtractFieldValue(site, field, context));
        }
        return text;
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoGetFieldValueBySQL(IOXSpiderSite* site, COXExtractContext* context, CString sql) {
    if (!GetSpiderModFlag(L"PAM_SPIDER_HASGETVALBYSSQL") || sql.IsEmpty() || !site || !context)
        return CString();
    try {
        CStringArray names;
        PlaceholderNames(sql, names);
        COXObject values;
        for (INT_PTR i = 0; i < names.GetSize(); ++i) {
            if (ISpiderSiteField* field = SiteField(site, names[i]))
                values.SetAt(names[i], DoExtractFieldValue(site, field, context));
        }
        CStringArray bound;
        COXStringHelper::ReplaceSQLParam(sql, bound, &values, L"");
        ISQLClient* client = GetSQLClient();
        if (!client)
            return CString();
        COXObject row;
        CString error;
        client->ReadQueryRecord(sql, bound, &row, 1, &error);
        POSITION position = row.GetStartPosition();
        if (!position)
            return CString();
        CString key;
        CString value;
        row.GetNextAssoc(position, key, value);
        return value;
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoGetFieldValueByTranslate(IOXSpiderSite* site, COXExtractContext* context,
                                                    CString request) {
    if (!GetSpiderModFlag(L"PAM_SPIDER_HASTRANSLATE") || !site || !context)
        return CString();
    try {
        CStringArray tokens;
        COXStringHelper::Split(request, L";", tokens);
        const CString name = tokens.GetSize() > 0 ? tokens[0] : CString();
        const CString from = tokens.GetSize() > 1 ? tokens[1] : CString();
        const CString to = tokens.GetSize() > 2 ? tokens[2] : CString();
        ISpiderSiteField* field = name.IsEmpty() ? nullptr : SiteField(site, name);
        if (!field)
            return CString();
        CString endpoint = TranslateEndpoint();
        if (endpoint.IsEmpty())
            return CString();
        const CString text = context->m_pRecordValues ? DoExtractFieldValue(site, field, context) : CString();
        if (text.IsEmpty())
            return CString();
        const CString post = L"hl=zh-CN&ie=UTF-8&text=" + COXStringEncoder::UTF8URLEncode(text) + L"&sl=" +
                             from + L"&tl=" + to + L"&history_state0=";
        const CString requestHeaders = L"Referer:" + endpoint + L"?hl=zh-CN\r\n";
        CString page;
        CString headers;
        CString error;
        CHttpClient client;
        if (!client.GetHtmlFromUrl(endpoint, page, headers, error, requestHeaders, post))
            return CString();
        const int start = page.Find(L"<div id=result_box");
        if (start < 0)
            return CString();
        const int open = page.Find(L'>', start);
        if (open < 0)
            return CString();
        const int end = page.Find(L"</div>", open + 1);
        if (end < 0)
            return CString();
        CString result = page.Mid(open + 1, end - open - 1);
        result.Trim();
        return result;
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoGetFieldValueByRegExprTag(ISpiderSiteField* field, const CString& url,
                                                     const CString& page, const CString& headers,
                                                     CString* cache, int* cacheMode) {
    if (!field)
        return CString();
    try {
        const CString labelText = field->GetExtractParam2();
        if (labelText.IsEmpty())
            return CString();
        const CString& pageText = ReadHtmlPageText(page, 1, cache, cacheMode, url, headers);
        if (pageText.IsEmpty())
            return CString();
        CStringArray labels;
        COXStringHelper::Split(labelText, L";", labels);
        // The page text is copied only when it holds a character to blank out.
        CString blanked;
        const bool blanks = pageText.Find(L'\xFF1A') >= 0 || pageText.Find(L'\x3000') >= 0;
        if (blanks) {
            blanked = pageText;
            blanked.Replace(L"\xFF1A", L" ");
            blanked.Replace(L"\x3000", L" ");
        }
        const CString& text = blanks ? blanked : pageText;
        for (INT_PTR i = 0; i < labels.GetSize(); ++i) {
            CString label = labels[i];
            if (label.IsEmpty())
                continue;
            label.Replace(L"\\\\", L"\\");
            CStringArray values;
            COXRegExpression::ExtractMatchValue(text, label, values);
            for (INT_PTR j = 0; j < values.GetSize(); ++j)
                if (!values[j].IsEmpty())
                    return values[j];
        }
        return CString();
    } catch (...) {
        return CString();
    }
}

CString COvSpiderHelper::DoGetFieldValueByRegExprTag(IOXSpiderSite* site, ISpiderSiteField* field,
                                                     COXExtractContext* context) {
    if (!site || !field || !context || !context->m_pHtml)
        return CString();
    static const CString none;
    return DoGetFieldValueByRegExprTag(field, context->m_pURLItem ? context->m_pURLItem->m_strURL : none,
                                       *context->m_pHtml,
                                       context->m_pResponseHeaders ? *context->m_pResponseHeaders : none,
                                       context->m_pPageText, context->m_pPageTextMode);
}

CString COvSpiderHelper::DoDecodeOrEncodeFieldValue(IOXSpiderSite* site, ISpiderSiteField* field,
                                                    const CString& value) {
    (void)site;
    if (!field || !field->GetFieldEncode())
        return value;
    try {
        switch (field->GetEncodeMethod()) {
            case 1:
                return COXStringEncoder::URLEncode(value, 0);
            case 2:
                return COXStringEncoder::URLDecode(value);
            case 3:
                return COXStringEncoder::HTMLEncode(value);
            case 4:
                return COXStringEncoder::HTMLDecode(value);
            case 5:
                return COXStringEncoder::UTF8URLEncode(value);
            case 6:
                return COXStringEncoder::UTF8URLDecode(value);
            case 7:
                return COXStringEncoder::UnicodeURLEncode(value);
            case 8:
                return COXStringEncoder::UnicodeURLDecode(value);
            case 9:
                return COXStringEncoder::Big5ToGB(value);
            case 10:
                return COXStringEncoder::GBToBig5(value);
            default:
                return value;
        }
    } catch (...) {
        return value;
    }
}

void COvSpiderHelper::DoDealWithFieldValue(IOXSpiderSite* site, ISpiderSiteField* field, CString& value,
                                           int markup) {
    if (!site || !field || value.IsEmpty())
        return;
    try {
        WidenBlanks(value);
        const int findReplace = field->GetTrimFieldValue();
        if (findReplace)
            ApplyFindReplace(field, value);
        if (markup) {
            ValueParser parser;
            parser.SetKeepWhiteSpace(markup == 2);
            parser.Parse(value, L"", L"");
            if (field->GetKeepHtmlTag()) {
                CString tags = field->GetHtmlTagKeep();
                CString attributes = field->GetHtmlAttrKeep();
                value = parser.GetHtmlBody(tags.IsEmpty() ? CString(kDefaultTagKeep) : tags, 1,
                                           attributes.IsEmpty() ? CString(kDefaultAttrKeep) : attributes);
                LoneNoBreakSpacesToBlanks(value);
                WidenBlanks(value);
                value.Trim();
            } else {
                value = parser.GetTextBody(L"");
                COXRegExpression::ReplaceString(value, L"<[^>]*>", L"");
                // The parser wrote each text as the page shows it with "&", "<" and ">" escaped:
                // read once, so that a page showing "&lt;" keeps it.
                std::wstring decoded;
                decoded.reserve(value.str().size());
                COXHtmlEntity::AppendDecoded(decoded, value.view());
                value.str().swap(decoded);
            }
            if (findReplace)
                ApplyFindReplace(field, value);
        }
        if (field->GetSpecialTrim()) {
            CString compact = value;
            compact.Remove(L' ');
            const int type = field->GetSpecialType();
            const int first = field->GetInterceptParam1();
            const int second = field->GetInterceptParam2();
            const int length = compact.GetLength();
            if (type == 0)
                value = first <= 0 ? CString() : compact.Left(first < length ? first : length);
            else if (type == 1)
                value = first < 0 || second < 0 || first >= length ? CString() : compact.Mid(first, second);
            else
                value = first <= 0 ? CString() : compact.Right(first < length ? first : length);
        }
        value.Trim();
        if (value.IsEmpty())
            return;
        DoTrimSpiderFieldValue(field, value);
        if (field->GetPreFixFieldVal())
            value = field->GetFieldValPreFix() + value;
        if (field->GetSubFixFieldVal())
            value += field->GetFieldValSubFix();
    } catch (...) {
    }
}

void COvSpiderHelper::DoTrimSpiderFieldValue(ISpiderSiteField* field, CString& value) {
    if (!field || value.IsEmpty())
        return;
    try {
        CStringArray pieces;
        COXStringHelper::Split(field->GetTrimLeftStr(), L",", pieces);
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
            if (!pieces[i].IsEmpty())
                value.TrimLeft(pieces[i]);
        pieces.RemoveAll();
        COXStringHelper::Split(field->GetTrimRightStr(), L",", pieces);
        for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
            if (!pieces[i].IsEmpty())
                value.TrimRight(pieces[i]);
    } catch (...) {
    }
}

void COvSpiderHelper::DoLabelValueKeywords(IOXSpiderSite* site, ISpiderSiteField* field, CString& value) {
    if (!site || !field || !site->GetLabelKeyWords())
        return;
    try {
        CArray<ISpiderLabelWord*>& words = field->GetLabelWords();
        for (INT_PTR i = 0; i < words.GetSize(); ++i) {
            ISpiderLabelWord* word = words[i];
            if (!word)
                continue;
            CStringArray& singles = word->GetKeywordList();
            for (INT_PTR j = 0; j < singles.GetSize(); ++j)
                if (!singles[j].IsEmpty())
                    MarkWord(word, singles[j], value);
            CStringArrayArray& groups = word->GetKeywordGroups();
            for (INT_PTR j = 0; j < groups.GetSize(); ++j) {
                if (!groups[j])
                    continue;
                const CStringArray& group = *groups[j];
                bool all = true;
                for (INT_PTR k = 0; k < group.GetSize() && all; ++k) {
                    CStringArray found;
                    all = group[k].IsEmpty() || COXRegExpression::ExtractMatchExpress(value, group[k], found);
                }
                if (!all)
                    continue;
                for (INT_PTR k = 0; k < group.GetSize(); ++k)
                    if (!group[k].IsEmpty())
                        MarkWord(word, group[k], value);
            }
        }
    } catch (...) {
    }
}
