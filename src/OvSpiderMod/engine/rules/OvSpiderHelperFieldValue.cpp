// Field value processing: rule texts that name other fields, SQL and translation lookups, label
// patterns, conversions, cleaning, trims and label-word marks.
#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXLazyPicture.h"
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

// Two blanks for U+3000 (unless ideographic is false) and the private-use characters U+E4C6 and
// U+E5E5.
void WidenBlanks(CString& value, bool ideographic = true) {
    if (ideographic)
        value.Replace(L"\x3000", L"  ");
    value.Replace(L"\xE4C6", L"  ");
    value.Replace(L"\xE5E5", L"  ");
}

// Lower-cased words of a kept list, split at any separator.
std::vector<std::wstring> KeptWords(const CString& list) {
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : list.str()) {
        if (std::iswalnum(c) || c == L'-' || c == L'_' || c == L':') {
            word.push_back(static_cast<wchar_t>(std::towlower(c)));
            continue;
        }
        if (!word.empty())
            words.push_back(std::move(word));
        word.clear();
    }
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

bool HasWord(const std::vector<std::wstring>& words, std::wstring_view name) {
    return std::find(words.begin(), words.end(), name) != words.end();
}

bool IsNameChar(wchar_t c) {
    return std::iswalnum(c) || c == L'-' || c == L'_' || c == L':';
}

bool IsSpaceChar(wchar_t c) {
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\f';
}

// Elements whose tags part the texts around them on the page.
bool PartsTexts(const std::wstring& name) {
    static const wchar_t* const kNames[] = {L"p",  L"div", L"table", L"thead", L"tbody", L"tfoot",
                                            L"tr", L"td",  L"th",    L"br",    L"hr"};
    for (const wchar_t* known : kNames)
        if (name == known)
            return true;
    return COXHtmlParser::IsTextBlock(CString(name.c_str()));
}

// Elements that go with their content when their tag is not kept.
bool DropsContent(const std::wstring& name) {
    return name == L"script" || name == L"style" || name == L"head" || name == L"title" ||
           name == L"template" || name == L"noscript";
}

// Markup kept as the page wrote it: the kept tags with their kept attributes, each as written,
// and the texts with their references as written. Other tags go (a script, a style, the head with
// their content; a link's text with the link unless "a" is kept); where a tag that went parted
// two texts, a BR (a line break without BR kept) still parts them; a PRE that went keeps its
// lines and indents (PreText). A lazy picture keeps the
// address the browser loads (a data attribute, a srcset, its <picture>'s source) as its src.
class KeptMarkupWriter {
public:
    KeptMarkupWriter(const CString& tags, const CString& attributes)
        : m_tags(KeptWords(tags)), m_attributes(KeptWords(attributes)), m_keepBreak(HasWord(m_tags, L"br")) {}

    std::wstring Write(std::wstring_view source) {
        m_source = source;
        size_t i = 0;
        while (i < source.size()) {
            const size_t next = source.find(L'<', i);
            const size_t end = next == std::wstring_view::npos ? source.size() : next;
            if (end > i)
                Text(source.substr(i, end - i));
            if (end == source.size())
                break;
            i = Markup(end);
        }
        return std::move(m_out);
    }

private:
    struct Attribute {
        std::wstring name;
        size_t start;  // its text, the blanks before it included
        size_t end;
        size_t valueStart = 0;  // its value as written, without quotes
        size_t valueEnd = 0;
    };

    void Text(std::wstring_view text) {
        if (m_linkDepth > 0)
            return;
        // Every blank of a PRE shows.
        bool shown = m_preDepth > 0 && !text.empty();
        for (wchar_t c : text)
            shown = shown || !IsSpaceChar(c);
        if (shown)
            EndPartedLine();
        if (m_preDepth > 0)
            PreText(text);
        else
            m_out.append(text);
        if (shown)
            m_lineHasText = true;
    }

    // The text of a PRE whose tag is not kept, written so that it shows as the page showed it:
    // its line breaks as BR (when BR is kept), a blank that would fold into the one before it or
    // start a line as "&nbsp;", a tab as the blanks to the next stop of eight.
    void PreText(std::wstring_view text) {
        for (size_t i = 0; i < text.size(); ++i) {
            const wchar_t c = text[i];
            if (c == L'\r' || c == L'\n') {
                if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                    ++i;
                // The line break right after the start tag is not shown, nor the one before the
                // end tag: a break waits for more of the PRE's text.
                WritePreBreak();
                m_preBreak = !m_preStarted;
                m_preStarted = false;
                m_preColumn = 0;
                m_preBlank = true;
                continue;
            }
            m_preStarted = false;
            WritePreBreak();
            if (c == L' ' || c == L'\t') {
                const int width = c == L' ' ? 1 : 8 - m_preColumn % 8;
                for (int k = 0; k < width; ++k) {
                    m_out += m_preBlank ? L"&nbsp;" : L" ";
                    m_preBlank = true;
                }
                m_preColumn += width;
                continue;
            }
            m_out += c;
            m_preBlank = false;
            // A reference is one character.
            if (c != L'&' || !SkipReference(text, i))
                ++m_preColumn;
        }
    }

    void WritePreBreak() {
        if (m_preBreak)
            m_out += m_keepBreak ? L"<br>" : L"\r\n";
        m_preBreak = false;
    }

    // Moves i to the ";" of a reference that starts at it; counts it as one column.
    bool SkipReference(std::wstring_view text, size_t& i) {
        const size_t end = text.find(L';', i + 1);
        if (end == std::wstring_view::npos || end - i > 32 || end == i + 1)
            return false;
        for (size_t k = i + 1; k < end; ++k)
            if (!std::iswalnum(text[k]) && !(k == i + 1 && text[k] == L'#'))
                return false;
        m_out.append(text.substr(i + 1, end - i));
        i = end;
        ++m_preColumn;
        return true;
    }

    // What a dropped tag that parted two texts leaves between them.
    void EndPartedLine() {
        if (!m_parted)
            return;
        m_parted = false;
        m_preBreak = false;  // the parting break stands for it
        if (m_keepBreak)
            m_out += L"<br>";
        else if (m_out.empty() || m_out.back() != L'\n')
            m_out += L"\r\n";
        m_lineHasText = false;
    }

    // Reads the markup at the "<" at at; answers where reading goes on.
    size_t Markup(size_t at) {
        const std::wstring_view s = m_source;
        if (s.compare(at, 4, L"<!--") == 0) {
            const size_t close = s.find(L"-->", at + 4);
            return close == std::wstring_view::npos ? s.size() : close + 3;
        }
        if (at + 1 < s.size() && (s[at + 1] == L'!' || s[at + 1] == L'?')) {
            const size_t close = s.find(L'>', at);
            return close == std::wstring_view::npos ? s.size() : close + 1;
        }
        const bool closing = at + 1 < s.size() && s[at + 1] == L'/';
        size_t p = at + (closing ? 2 : 1);
        if (p >= s.size() || !std::iswalpha(s[p])) {
            Text(s.substr(at, 1));  // a "<" of the text
            return at + 1;
        }
        const size_t nameStart = p;
        while (p < s.size() && IsNameChar(s[p]))
            ++p;
        std::wstring name(s.substr(nameStart, p - nameStart));
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towlower(c));
        std::vector<Attribute> attributes;
        bool selfClosing = false;
        const size_t end = ReadAttributes(p, attributes, selfClosing);
        if (closing)
            EndTag(name, at, end);
        else
            StartTag(name, at, end, attributes, selfClosing);
        if (!closing && !selfClosing && DropsContent(name) && !HasWord(m_tags, name))
            return SkipContent(name, end);
        return end;
    }

    // Reads the attributes from p to the tag's ">"; answers the position after it.
    size_t ReadAttributes(size_t p, std::vector<Attribute>& attributes, bool& selfClosing) {
        const std::wstring_view s = m_source;
        while (p < s.size()) {
            const size_t start = p;
            while (p < s.size() && IsSpaceChar(s[p]))
                ++p;
            if (p >= s.size())
                break;
            if (s[p] == L'>')
                return p + 1;
            if (s[p] == L'/') {
                selfClosing = p + 1 < s.size() && s[p + 1] == L'>';
                ++p;
                continue;
            }
            const size_t nameStart = p;
            while (p < s.size() && !IsSpaceChar(s[p]) && s[p] != L'=' && s[p] != L'>' &&
                   (s[p] != L'/' || p == nameStart))
                ++p;
            std::wstring name(s.substr(nameStart, p - nameStart));
            for (wchar_t& c : name)
                c = static_cast<wchar_t>(std::towlower(c));
            size_t q = p;
            while (q < s.size() && IsSpaceChar(s[q]))
                ++q;
            size_t valueStart = p, valueEnd = p;
            if (q < s.size() && s[q] == L'=') {
                ++q;
                while (q < s.size() && IsSpaceChar(s[q]))
                    ++q;
                if (q < s.size() && (s[q] == L'"' || s[q] == L'\'')) {
                    const size_t close = s.find(s[q], q + 1);
                    valueStart = q + 1;
                    valueEnd = close == std::wstring_view::npos ? s.size() : close;
                    q = close == std::wstring_view::npos ? s.size() : close + 1;
                } else {
                    valueStart = q;
                    while (q < s.size() && !IsSpaceChar(s[q]) && s[q] != L'>')
                        ++q;
                    valueEnd = q;
                }
                p = q;
            }
            selfClosing = false;
            attributes.push_back({std::move(name), start, p, valueStart, valueEnd});
        }
        return s.size();
    }

    // An attribute's value as written; empty when the tag has none of that name.
    CString ValueOf(const std::vector<Attribute>& attributes, const wchar_t* name) const {
        for (const Attribute& attribute : attributes)
            if (attribute.name == name)
                return CString(std::wstring(m_source.substr(attribute.valueStart,
                                                            attribute.valueEnd - attribute.valueStart))
                                   .c_str());
        return CString();
    }

    void StartTag(const std::wstring& name, size_t at, size_t end, const std::vector<Attribute>& attributes,
                  bool selfClosing) {
        const bool link = name == L"a";
        const bool picture = name == L"img";
        if (name == L"picture") {
            m_pictureSource.Empty();
        } else if (name == L"source" && m_pictureSource.IsEmpty()) {
            m_pictureSource = OXLazyPicture::LargestCandidate(ValueOf(attributes, L"data-srcset").view());
            if (m_pictureSource.IsEmpty())
                m_pictureSource = OXLazyPicture::LargestCandidate(ValueOf(attributes, L"srcset").view());
        }
        // The picture the page shows once loaded, not its placeholder.
        CString shown;
        if (picture) {
            shown = OXLazyPicture::ShownSource(
                [&](const wchar_t* attribute) { return ValueOf(attributes, attribute); }, m_pictureSource);
            m_pictureSource.Empty();
            shown.Replace(L"\"", L"&quot;");
        }
        bool kept = HasWord(m_tags, name);
        std::wstring tag;
        if (kept) {
            const bool newSource = !shown.IsEmpty() && HasWord(m_attributes, L"src");
            bool all = !newSource;
            bool some = newSource;
            for (const Attribute& attribute : attributes) {
                const bool keep = HasWord(m_attributes, attribute.name);
                all = all && keep;
                some = some || keep;
            }
            // A link or a picture with no address left is no link or picture.
            if ((link || picture) && !some)
                kept = false;
            else if (all)
                tag.assign(m_source.substr(at, end - at));
            else {
                const size_t nameEnd = at + 1 + name.size();
                tag.assign(m_source.substr(at, nameEnd - at));
                const std::wstring source = newSource ? L" src=\"" + shown.str() + L"\"" : std::wstring();
                bool sourceWritten = !newSource;
                if (!sourceWritten && std::none_of(attributes.begin(), attributes.end(),
                                                   [](const Attribute& a) { return a.name == L"src"; })) {
                    tag += source;
                    sourceWritten = true;
                }
                for (const Attribute& attribute : attributes) {
                    if (!HasWord(m_attributes, attribute.name))
                        continue;
                    if (attribute.name == L"src" && newSource) {
                        if (!sourceWritten)
                            tag += source;
                        sourceWritten = true;
                        continue;
                    }
                    tag.append(m_source.substr(attribute.start, attribute.end - attribute.start));
                }
                tag += selfClosing ? L"/>" : L">";
            }
        }
        if (name == L"pre" && !kept && !selfClosing) {
            ++m_preDepth;
            m_preStarted = true;
            m_preColumn = 0;
            m_preBlank = true;
        }
        if (kept && m_preDepth > 0) {
            WritePreBreak();
            // A kept BR starts a line of the PRE.
            if (name == L"br") {
                m_preColumn = 0;
                m_preBlank = true;
            }
        }
        if (link && !selfClosing) {
            m_links.push_back(kept);
            if (!HasWord(m_tags, L"a"))
                ++m_linkDepth;
        }
        Tag(name, kept, tag);
    }

    void EndTag(const std::wstring& name, size_t at, size_t end) {
        // An element without content has no end tag ("<img ...></img>" of a feed's markup).
        static const wchar_t* const kEmpty[] = {L"img",    L"br",    L"hr",   L"input", L"meta",
                                                L"link",   L"area",  L"base", L"col",   L"embed",
                                                L"source", L"track", L"wbr"};
        for (const wchar_t* empty : kEmpty)
            if (name == empty)
                return;
        bool kept = HasWord(m_tags, name);
        if (name == L"pre" && !kept && m_preDepth > 0) {
            --m_preDepth;
            m_preBreak = false;  // the block's parting gives the break
        }
        if (name == L"a") {
            if (m_links.empty())
                return;
            kept = m_links.back();
            m_links.pop_back();
            if (!HasWord(m_tags, L"a") && m_linkDepth > 0)
                --m_linkDepth;
        }
        Tag(name, kept, std::wstring(m_source.substr(at, end - at)));
    }

    void Tag(const std::wstring& name, bool kept, const std::wstring& tag) {
        if (name != L"pre")
            m_preStarted = false;
        const bool parts = PartsTexts(name);
        if (!kept) {
            if (parts && m_lineHasText)
                m_parted = true;
            return;
        }
        if (parts) {
            m_parted = false;
            m_lineHasText = false;
        } else {
            EndPartedLine();
        }
        m_out += tag;
    }

    // Passes over the content of an element that goes with it, to its end tag.
    size_t SkipContent(const std::wstring& name, size_t from) {
        const std::wstring_view s = m_source;
        for (size_t p = s.find(L"</", from); p != std::wstring_view::npos; p = s.find(L"</", p + 2)) {
            size_t k = 0;
            while (k < name.size() && p + 2 + k < s.size() &&
                   static_cast<wchar_t>(std::towlower(s[p + 2 + k])) == name[k])
                ++k;
            if (k == name.size() && (p + 2 + k >= s.size() || !IsNameChar(s[p + 2 + k]))) {
                const size_t close = s.find(L'>', p);
                return close == std::wstring_view::npos ? s.size() : close + 1;
            }
        }
        return s.size();
    }

    std::vector<std::wstring> m_tags;
    std::vector<std::wstring> m_attributes;
    bool m_keepBreak;
    std::wstring_view m_source;
    std::wstring m_out;
    CString m_pictureSource;    // the largest candidate of the open <picture>'s first source
    std::vector<bool> m_links;  // whether each open link's start tag was written
    int m_linkDepth = 0;        // open links whose text goes with them
    bool m_lineHasText = false;
    bool m_parted = false;
    int m_preDepth = 0;         // open PREs whose tag is not kept
    bool m_preStarted = false;  // nothing of the PRE's text written yet
    int m_preColumn = 0;        // where the PRE's line has come to
    bool m_preBlank = false;    // what was written last folds a blank after it
    bool m_preBreak = false;    // a line break of the PRE not written yet
};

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
        const int findReplace = field->GetTrimFieldValue();
        // Page markup read as text folds its runs of blanks: ideographic spaces are widened after
        // the parse there, so that a run of them ("　　　" inside a line) keeps its width. The
        // parse skips them where it skips blanks (after a tag), and find/replace items see them
        // widened.
        const bool widenAfterParse = markup == 1 && !findReplace && !field->GetKeepHtmlTag();
        WidenBlanks(value, !widenAfterParse);
        if (findReplace)
            ApplyFindReplace(field, value);
        if (markup) {
            if (field->GetKeepHtmlTag()) {
                const CString tags = field->GetHtmlTagKeep();
                const CString attributes = field->GetHtmlAttrKeep();
                KeptMarkupWriter writer(tags.IsEmpty() ? CString(kDefaultTagKeep) : tags,
                                        attributes.IsEmpty() ? CString(kDefaultAttrKeep) : attributes);
                value.str() = writer.Write(value.view());
                WidenBlanks(value);
                value.Trim();
            } else {
                // Leftover tags go before the references are read: "&lt;b&gt;" stays the text "<b>".
                COXShownTextParser parser;
                parser.SetKeepWhiteSpace(markup == 2);
                parser.Parse(value, L"", L"");
                value = parser.GetShownText();
                if (widenAfterParse)
                    WidenBlanks(value);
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
