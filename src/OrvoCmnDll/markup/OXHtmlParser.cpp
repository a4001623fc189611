// COXHtmlParser of OXHtmlParser.h: parsing, attributes, implicit closing, placement and styles.
#include "OrvoCmnDll/markup/OXHtmlParser.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cwchar>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXKnownNames.h"
#include "OrvoCmnDll/markup/OXLazyPicture.h"
#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace {

using Tag = COXHtmlTag::_tagTagDescriptor;

// The longest font attribute value that styles text.
constexpr int kMaxFontValue = 256;

// Compared with m_token.GetType() in ParseAttributes, so the numbers must stay those GetToken
// gives. kOther there means that a name or an unquoted value starts.
enum TokenKind { kEquals = 9, kDoubleQuote = 10, kSingleQuote = 11, kOther = 12 };

// One list of names parted by blanks, handed to InitKeepAttribute by the constructor. The two
// literals are joined as they stand, so the blank that closes the first keeps "height" and "color"
// apart.
constexpr wchar_t kDefaultAttributes[] =
    L"src href target align cellspacing bordercolordark cellpadding bordercolorlight border width height "
    L"color alt style class id bgcolor";

// Equal without ASCII case; lower is lower case.
bool IsNamed(const wchar_t* name, const wchar_t* lower) {
    if (!name)
        return false;
    // A name that ends early fails here, because its NUL differs from the expected letter; the
    // test after the loop refuses a name that goes on.
    for (; *lower; ++name, ++lower)
        if (AsciiLower(*name) != *lower)
            return false;
    return *name == 0;
}

bool IsNamed(const COXParserElement* element, const wchar_t* lower) {
    return element && IsNamed(element->GetName().GetString(), lower);
}

// The first element of a feed: RSS, RSS 1.0 (rdf:RDF) or Atom (feed, atom:feed).
bool IsFeedElement(const COXParserElement* element) {
    if (!element)
        return false;
    const CString& name = element->GetName();
    const int colon = name.ReverseFind(L':');
    // Without a colon ReverseFind gives -1 and local is the whole name. "rdf:RDF" has its colon at
    // 3 and local "RDF"; a plain "rdf" is no feed, and neither is "rss" behind a prefix.
    const wchar_t* local = name.GetString() + (colon + 1);
    return IsNamed(name.GetString(), L"rss") || IsNamed(local, L"feed") ||
           (colon > 0 && IsNamed(local, L"rdf"));
}

// The descriptors the placement rules name, looked up once: a descriptor is its name's.
struct TableTags {
    const Tag* a = glbHtmlTagTable.GetTagDescriptor(L"A");
    const Tag* body = glbHtmlTagTable.GetTagDescriptor(L"BODY");
    const Tag* colgroup = glbHtmlTagTable.GetTagDescriptor(L"COLGROUP");
    const Tag* dd = glbHtmlTagTable.GetTagDescriptor(L"DD");
    const Tag* dl = glbHtmlTagTable.GetTagDescriptor(L"DL");
    const Tag* dt = glbHtmlTagTable.GetTagDescriptor(L"DT");
    const Tag* font = glbHtmlTagTable.GetTagDescriptor(L"FONT");
    const Tag* head = glbHtmlTagTable.GetTagDescriptor(L"HEAD");
    const Tag* hr = glbHtmlTagTable.GetTagDescriptor(L"HR");
    const Tag* html = glbHtmlTagTable.GetTagDescriptor(L"HTML");
    const Tag* img = glbHtmlTagTable.GetTagDescriptor(L"IMG");
    const Tag* table = glbHtmlTagTable.GetTagDescriptor(L"TABLE");
    const Tag* tbody = glbHtmlTagTable.GetTagDescriptor(L"TBODY");
    const Tag* td = glbHtmlTagTable.GetTagDescriptor(L"TD");
    const Tag* tfoot = glbHtmlTagTable.GetTagDescriptor(L"TFOOT");
    const Tag* thead = glbHtmlTagTable.GetTagDescriptor(L"THEAD");
    const Tag* title = glbHtmlTagTable.GetTagDescriptor(L"TITLE");
    const Tag* tr = glbHtmlTagTable.GetTagDescriptor(L"TR");
};

// The static is built at the first call, once even when several threads arrive together. The
// comparisons made with it are by pointer, so they rely on the table giving one descriptor per
// name.
const TableTags& Tags() {
    static const TableTags tags;
    return tags;
}

// An unknown element has a null descriptor. The first test keeps it from matching a named
// descriptor that is null as well.
bool IsTag(const Tag* tag, const Tag* named) {
    return tag && tag == named;
}

bool IsTagOneOf(const Tag* tag, std::initializer_list<const Tag*> named) {
    if (tag)
        for (const Tag* one : named)
            if (tag == one)
                return true;
    return false;
}

// COXStringHelper::RemoveCRLF on a text without NUL: the last character goes when it is CR or LF,
// and the text is cut before the one ahead of it when that one is.
}  // namespace

// True for the names that separate the text before them from the text after them. The list is
// searched by halves, so a new name must go in at its sorted place, in lower case and with at most
// 11 characters.
bool COXHtmlParser::PartsText(const wchar_t* name) {
    static constexpr const wchar_t* kParting[] = {
        L"address",  L"area",     L"article",    L"aside",    L"audio",  L"blockquote", L"body",
        L"br",       L"button",   L"canvas",     L"caption",  L"center", L"col",        L"colgroup",
        L"dd",       L"details",  L"dialog",     L"dir",      L"div",    L"dl",         L"dt",
        L"embed",    L"fieldset", L"figcaption", L"figure",   L"footer", L"form",       L"frame",
        L"frameset", L"h1",       L"h2",         L"h3",       L"h4",     L"h5",         L"h6",
        L"head",     L"header",   L"hgroup",     L"hr",       L"html",   L"iframe",     L"input",
        L"legend",   L"li",       L"link",       L"main",     L"menu",   L"meta",       L"nav",
        L"noscript", L"object",   L"ol",         L"optgroup", L"option", L"p",          L"param",
        L"pre",      L"script",   L"section",    L"select",   L"style",  L"summary",    L"table",
        L"tbody",    L"td",       L"textarea",   L"tfoot",    L"th",     L"thead",      L"title",
        L"tr",       L"ul",       L"video"};
    wchar_t lower[12];
    size_t length = 0;
    for (; name && name[length]; ++length) {
        // The buffer holds 11 characters and the NUL. A name that goes on past that is longer than
        // the entries of the list, so it is refused without a search.
        if (length == sizeof lower / sizeof lower[0] - 1)
            return false;
        lower[length] = AsciiLower(name[length]);
    }
    lower[length] = 0;
    // Compared in line: the names are a few characters, shorter than a library call's setup.
    return std::binary_search(std::begin(kParting), std::end(kParting), static_cast<const wchar_t*>(lower),
                              [](const wchar_t* a, const wchar_t* b) {
                                  // Stops at the first difference or at the end of a. A name that
                                  // is the start of another sorts first: "col" is before
                                  // "colgroup" because its NUL is less than "g".
                                  while (*a && *a == *b) {
                                      ++a;
                                      ++b;
                                  }
                                  return *a < *b;
                              });
}

namespace {

// Whether text holds "&", "<" or ">": one pass, where find_first_of asks a library call a character.
bool HasMarkupChar(std::wstring_view text) {
    for (const wchar_t c : text)
        if (c == L'&' || c == L'<' || c == L'>')
            return true;
    return false;
}

// The double quote stays as it is, because the result is used as text between tags and not as a
// quoted attribute value.
void AppendMarkupChars(std::wstring& out, std::wstring_view text) {
    for (const wchar_t c : text) {
        if (c == L'&')
            out += L"&amp;";
        else if (c == L'<')
            out += L"&lt;";
        else if (c == L'>')
            out += L"&gt;";
        else
            out.push_back(c);
    }
}

// Whether the reference text (after its "&") is a number that reads a blank itself.
bool IsBlankNumber(std::wstring_view reference) {
    // Only the start is compared, so "#32" and "#32;" both match. "#320" would match too, but the
    // caller asks only after the reference has read a single blank.
    for (const wchar_t* blank : {L"#32", L"#x20", L"#X20", L"#032", L"#0032"})
        if (reference.substr(0, std::wstring_view(blank).size()) == blank)
            return true;
    return false;
}

// The raw text of a page with its references read once and "&", "<" and ">" escaped. A no-break
// space stays one ("&nbsp;", or the character as the page wrote it): a run of them is the page's
// indent or spacing, which blanks would lose.
CString EscapeMarkupText(std::wstring_view raw) {
    std::wstring out;
    out.reserve(raw.size() + 8);
    std::wstring read;
    size_t i = 0;
    while (i < raw.size()) {
        const size_t amp = raw.find(L'&', i);
        const std::wstring_view plain = raw.substr(i, amp == std::wstring_view::npos ? amp : amp - i);
        AppendMarkupChars(out, plain);
        if (amp == std::wstring_view::npos)
            break;
        read.clear();
        const size_t used = COXHtmlEntity::ReadReference(raw, amp + 1, read);
        // In "AT&T" nothing can be read after the ampersand, so it is written "&amp;" and the scan
        // goes on at the "T".
        if (used == 0) {
            out += L"&amp;";
            i = amp + 1;
            continue;
        }
        const std::wstring_view reference = raw.substr(amp + 1, used);
        // ReadReference gives a blank for a no-break space too, so the result alone cannot tell
        // the two apart; the reference as written does. "&#160;" becomes "&nbsp;", while "&#32;"
        // stays a plain blank.
        if (read == L" " && !IsBlankNumber(reference))
            out += L"&nbsp;";
        else
            AppendMarkupChars(out, read);
        i = amp + 1 + used;
    }
    return CString(std::move(out));
}

// Takes off at most two characters: a text ending in three line feeds keeps one, and a lone CR or
// LF at the end goes by itself.
void CutClosingLineBreaks(CString& text) {
    auto isBreak = [](wchar_t c) { return c == L'\r' || c == L'\n'; };
    const int n = text.GetLength();
    // Two breaks at the end go together; a break before the last character is the value's own.
    if (n >= 2 && isBreak(text[n - 2]) && isBreak(text[n - 1]))
        text.Truncate(n - 2);
    else if (n >= 1 && isBreak(text[n - 1]))
        text.Truncate(n - 1);
}

}  // namespace

// A small cache of what is known about a tag name, so that the descriptor table is not searched
// for each tag. Names are compared with case, so "TD" and "td" take two slots. The reference
// returned is good only until a later miss refills that slot.
COXHtmlParser::TagMemo& COXHtmlParser::FindMemo(const wchar_t* name) {
    if (!name) {
        m_noName.parts = 0;  // no descriptor, no parting
        return m_noName;
    }
    for (TagMemo& memo : m_tagMemo) {
        if (!memo.used || memo.name[0] != name[0])
            continue;
        const wchar_t* known = memo.name.c_str();
        size_t i = 0;
        while (known[i] && known[i] == name[i])
            ++i;
        // The loop above ends at the first difference or at the end of the known name; the names
        // are equal only when both end there.
        if (known[i] == name[i])
            return memo;
    }
    // On a miss the slots are refilled in turn, so the one filled longest ago goes, however often
    // it was used.
    TagMemo& memo = m_tagMemo[m_nNextMemo];
    m_nNextMemo = (m_nNextMemo + 1) % m_tagMemo.size();
    memo.name.assign(name);
    const CString* shared = OXKnownNames::Find(memo.name);
    // Set only when name is the very buffer that OXKnownNames holds; an equal text in another
    // buffer leaves it null.
    memo.shared = shared && shared->GetString() == name ? name : nullptr;
    memo.tag = glbHtmlTagTable.GetTagDescriptor(name);
    // -1 means not asked yet: NoteTagForBlanks calls PartsText the first time it needs the answer
    // and stores 0 or 1.
    memo.parts = -1;
    memo.used = true;
    return memo;
}

COXHtmlParser::COXHtmlParser() {
    // The qualified call says which Initialize runs; during construction an override in a derived
    // class could not be reached anyway.
    COXHtmlParser::Initialize();
    InitKeepAttribute(kDefaultAttributes);
}

COXHtmlParser::~COXHtmlParser() {
    COXHtmlParser::Clear();
}

// ---- State and lifecycle

void COXHtmlParser::Reset() {
    // These pointers lead into the tree and are only forgotten here, not deleted. Clear therefore
    // frees the tree through the base class first and resets them straight after, so that they do
    // not dangle.
    m_pHtml = m_pHead = m_pBody = m_pTitle = nullptr;
    m_bParseXml = 0;
    m_bDecided = 0;
    m_bInlineText = false;
    m_bTextEndsBlank = false;
    m_bBaseURL = 0;
    m_strBaseURL.Empty();
    m_HttpResponse.Clear();
    m_bUnicodeMark = false;
    m_bLinkCharsetRead = false;
    m_strLinkCharset.Empty();
    m_strHeadText.Empty();
    m_strPictureSource.Empty();
}

void COXHtmlParser::Clear() {
    COXParser::Clear();
    Reset();
    m_fonts.clear();
    m_styles.clear();
}

int COXHtmlParser::Initialize() {
    COXParser::Initialize();
    Reset();
    m_fonts.clear();
    // The style stack starts with one level that has no style bits. Clear leaves the stack empty,
    // so Initialize has to run before any tag or text is handled.
    m_styles.assign(1, 0);
    // Points into the text read before, which may be gone when the next page starts.
    m_pPreStart = nullptr;
    return 1;
}

int COXHtmlParser::Cleanup() {
    return COXParser::Cleanup();
}

// The headers are asked first, then the address. A content type other than text/plain does not
// settle the matter: an address ending in .txt still makes the page plain text.
int COXHtmlParser::IsPlainTextPage(const wchar_t* url, const wchar_t* headers) {
    if (headers && *headers) {
        COXHttpResponse response;
        response.Parse(headers);
        if (response.GetContentType().CompareNoCase(L"text/plain") == 0)
            return 1;
    }
    if (url && *url && COXAppUtility::GetFileExtFromFilePath(url).CompareNoCase(L"txt") == 0)
        return 1;
    return 0;
}

int COXHtmlParser::Parse(const wchar_t* text, const wchar_t* url, const wchar_t* headers) {
    m_bOverElementLimit = false;
    // Leaves before Clear, so after a plain text page or a null text the tree of the parse before
    // is still there, although 0 is returned.
    if (IsPlainTextPage(url, headers) || !text)
        return 0;
    Clear();
    SetReaderBuf(text);
    Initialize();
    // The mark, the response and the decision below must be set after Initialize, because its
    // Reset clears them.
    m_bUnicodeMark = text[0] == 0xFEFF;
    if (headers && *headers) {
        m_HttpResponse.Parse(headers);
        CString type = m_HttpResponse.GetContentType();
        type.MakeLower();
        // "text/html" has "/html" at 4, and the page is then read as HTML whatever its first
        // element is called. Other types, such as application/xhtml+xml, leave the choice to the
        // first start tag.
        if (type.Find(L"/html") > 0)
            m_bDecided = 1;
    }
    if (url && *url)
        m_PageURL.SetURL(url, CString());
    const int parsed = ParseElements();
    Cleanup();
    if (!parsed) {
        // What was made before the limit was passed goes at once, with the remembered elements.
        Clear();
        // Clear has emptied the style stack; this puts its bottom level back, so the parser is
        // left empty but usable.
        Initialize();
        return 0;
    }
    return 1;
}

int COXHtmlParser::Parse(const CString& text, const wchar_t* url, const wchar_t* headers) {
    // Tells the parser where the text ends while this one parse runs, which lets SkipRawContent
    // scan in blocks. The destructor withdraws the pointer on each way out, an exception included,
    // so a later parse of a bare pointer cannot use a stale end.
    struct Known {
        COXHtmlParser& parser;
        Known(COXHtmlParser& p, const CString& text) : parser(p) {
            parser.m_pKnownText = text.GetString();
            parser.m_nKnownLength = static_cast<size_t>(text.GetLength());
        }
        ~Known() { parser.m_pKnownText = nullptr; }
    } known(*this, text);
    return Parse(text.GetString(), url, headers);
}

int COXHtmlParser::ParseTaken(CString&& text, const wchar_t* url, const wchar_t* headers) {
    if (IsPlainTextPage(url, headers))
        return Parse(text, url, headers);  // no tree is made
    // Parse's own Clear frees the tree before; this one frees the page it viewed first.
    Clear();
    // Taken over only after Clear, since the tree freed there could still view the text that was
    // in m_keptPage.
    m_keptPage = std::move(text);
    m_bKeepingPage = true;
    int parsed = 0;
    {
        // The flag covers just the nested Parse, whose own Clear runs while m_keptPage already
        // holds the new text. The guard lowers it even when Parse throws.
        ScopeGuard kept([this] { m_bKeepingPage = false; });
        parsed = Parse(m_keptPage, url, headers);
    }
    // On failure the caller gets its text back; on success the parser keeps it, because the tree
    // views it.
    if (!parsed)
        text = std::move(m_keptPage);  // the tree was cleared
    return parsed;
}

// ---- Attributes

int COXHtmlParser::ParseAttributes(COXParserElement* element) {
    if (m_bParseXml)
        return COXParser::ParseAttributes(element);
    const CString& tag = element->GetName();
    for (;;) {
        if (!GetToken(m_token)) {
            ReportError(102, L"Unexpected end of buffer while parsing attributes (Element %s)", tag);
            return 0;
        }
        // Another kind of token, such as the end of the tag, is not an error: the list of
        // attributes is over and the caller goes on from it.
        if (m_token.GetType() != kOther)
            return 1;
        // Held by the pointer until AddAttribute takes it over, so the early returns below free an
        // attribute that was not finished.
        std::unique_ptr<COXAttribute> attribute(new (std::nothrow) COXAttribute());
        if (!attribute) {
            ReportError(103, L"Unable to create new attribute (Element %s)", tag);
            return 0;
        }
        std::wstring_view read;
        if (!GetNameToken(read)) {
            ReportError(104, L"Get name token while parsing attributes (Element %s)", tag);
            return 0;
        }
        SetNodeName(*attribute, read);
        // Seeing whether "=" follows means reading one token too far. For an attribute without a
        // value, as in "checked name=x", the position goes back here, and the next round reads
        // "name" as an attribute of its own.
        _tagSavePos afterName;
        SaveBufferPos(afterName);
        if (!GetToken(m_token)) {
            ReportError(104, L"Error while parsing attribute (Element %s, name %s).", tag,
                        attribute->GetName());
            return 0;
        }
        if (m_token.GetType() != kEquals) {
            // Counted before the attribute is added, here and for both kinds of value below; when
            // the count is refused, parsing of the element stops with 0.
            if (!CountAttribute())
                return 0;
            attribute->SetValue(L"");
            element->AddAttribute(attribute.release());
            RestoreBufferPos(afterName);
            continue;
        }
        if (!GetToken(m_token)) {
            ReportError(104, L"Error while parsing attribute (element %s, name %s).", tag,
                        attribute->GetName());
            return 0;
        }
        CString value;
        int kind = m_token.GetType();
        const wchar_t quote = kind == kDoubleQuote ? L'"' : (kind == kSingleQuote ? L'\'' : 0);
        const wchar_t* valueStart = m_pPos;
        std::wstring_view quoted;
        if (quote && TakeQuotedValue(quote, quoted)) {
            // The common value, viewed in the tag's kept text or the text store.
            if (!CountAttribute())
                return 0;
            if (m_pAttributeSpans)
                TellAttributeSpan(*element, *attribute, quoted.data(), quoted.data() + quoted.size(), quote,
                                  quoted);
            attribute->SetValueView(KeepTagText(quoted));
            element->AddAttribute(attribute.release());
            continue;
        }
        if (kind == kOther) {
            if (!GetValueString(value)) {
                ReportError(104, L"Error while Get attribute value string (element %s, name %s).", tag,
                            attribute->GetName());
                return 0;
            }
        } else if (kind == kDoubleQuote || kind == kSingleQuote) {
            if (!GetStringToken(value, kind == kDoubleQuote ? L'"' : L'\'')) {
                ReportError(104, L"Error while Get attribute string token(element %s, name %s).", tag,
                            attribute->GetName());
                return 0;
            }
        } else {
            ReportError(106, L"Unexpected token while parsing attribute (element %s, name %s).", tag,
                        attribute->GetName());
            return 0;
        }
        if (!CountAttribute())
            return 0;
        // Kept so that the number of characters cut by the next call is known when the end of the
        // value in the page's text is worked out.
        const int readLength = value.GetLength();
        CutClosingLineBreaks(value);
        if (m_pAttributeSpans) {
            // A quoted value ends before its quote; an unquoted one where reading stopped, less
            // the line breaks cut (each CR LF, CR or LF in the text).
            const wchar_t* valueEnd = quote ? m_pPos - 1 : m_pPos;
            // A value that went from 5 to 3 characters lost two breaks, so the end steps back
            // twice, by two characters wherever the text has CR LF. It does not step back past the
            // start of the value.
            for (int cut = quote ? 0 : readLength - value.GetLength(); cut > 0 && valueEnd > valueStart;
                 --cut)
                valueEnd -=
                    valueEnd - valueStart >= 2 && valueEnd[-1] == L'\n' && valueEnd[-2] == L'\r' ? 2 : 1;
            // Comes before the value is moved into the attribute below, because the view passed
            // here looks into it.
            TellAttributeSpan(*element, *attribute, valueStart, valueEnd, quote, value.view());
        }
        attribute->SetValue(std::move(value));
        element->AddAttribute(attribute.release());
    }
}

// Reads a value without quotes. It may hold slashes and even blanks: "title=My Page alt=x" gives
// "My Page", because the word after the first blank does not start an attribute and the one after
// the second does.
int COXHtmlParser::GetValueString(CString& value) {
    value.Empty();
    auto isStop = [](wchar_t c) { return c == L'>' || c == L'/' || IsWhiteSpace(c); };
    for (;;) {
        wchar_t c = ReadUntil(value, isStop);
        if (c == m_chEnd)
            break;
        // The ">" is left unread, so the next GetToken in ParseAttributes meets it and ends the
        // list.
        if (c == m_chTagEnd)
            return 1;
        if (c == m_chEndTagMark) {
            // A slash ends the value only right before ">"; elsewhere it belongs to it, as in an
            // address like "a/b.htm".
            if (PeekRaw(1) == m_chTagEnd)
                return 1;
            value += c;
            SkipRaw(1);
            continue;
        }
        // White space: the run after it either starts the next attribute (name=) or belongs to
        // the value.
        _tagSavePos beforeSpace;
        SaveBufferPos(beforeSpace);
        wchar_t space = GetNextChar(1);
        CString run;
        wchar_t stop = ReadUntil(run, isStop);
        if (StartsAttribute(run.view())) {
            // Goes back to before the white space, so that the next attribute is read from its
            // first letter.
            RestoreBufferPos(beforeSpace);
            return 1;
        }
        value += space;
        value += run;
        if (stop == m_chEnd)
            break;
    }
    ReportError(102, L"COXHTMLParser::GetValueString Unexpected end of buffer while name.");
    value.Empty();
    return 0;
}

// ---- Start tags

int COXHtmlParser::OnParsedNewStartTag(COXParserElement* element) {
    if (m_bParseXml || !element || !m_pPos)
        return 1;
    const CString& name = element->GetName();
    if (IsNamed(name, L"select") || IsNamed(name, L"script") || IsNamed(name, L"style") ||
        IsNamed(name, L"textarea")) {
        // The raw content up to "</name" (the name without case) is dropped; the end tag is
        // read as usual. Without one the rest of the text goes.
        if (SkipRawContent(name))
            return 1;
        // The slower search, for when SkipRawContent declines: it needs only the NUL at the end of
        // the text. The comparison stops at that NUL too, so it does not read past the text.
        const int length = name.GetLength();
        const wchar_t* p = m_pPos;
        for (; (p = std::wcschr(p, m_chTagStart)) != nullptr; ++p) {
            if (p[1] != m_chEndTagMark)
                continue;
            int i = 0;
            while (i < length && p[2 + i] && AsciiLower(p[2 + i]) == AsciiLower(name[i]))
                ++i;
            if (i == length)
                break;
        }
        SkipTo(p ? p : m_pPos + std::wcslen(m_pPos));
    } else if (IsNamed(name, L"base")) {
        if (COXAttribute* href = element->FindAttribute(L"HREF")) {
            // Each BASE element with an HREF replaces the address before it, including the one
            // passed to Parse.
            m_strBaseURL = href->GetStringValue();
            m_bBaseURL = 1;
            m_PageURL.SetURL(m_strBaseURL, CString());
        }
    } else if (IsNamed(name, L"picture")) {
        // Forgets a candidate that an earlier picture left unused, so that it cannot reach an img
        // of this one.
        m_strPictureSource.Empty();
    } else if (IsNamed(name, L"source")) {
        // The first source that gives a candidate wins, and later ones in the same picture are
        // passed over. Within one source, data-srcset goes before srcset.
        if (m_strPictureSource.IsEmpty()) {
            m_strPictureSource =
                OXLazyPicture::LargestCandidate(element->AttributeValue(L"data-srcset").view());
            if (m_strPictureSource.IsEmpty())
                m_strPictureSource =
                    OXLazyPicture::LargestCandidate(element->AttributeValue(L"srcset").view());
        }
    } else if (IsNamed(name, L"img")) {
        // The picture the page shows once loaded, not its lazy placeholder.
        CString shown = OXLazyPicture::ShownSource(*element, m_strPictureSource);
        // A candidate serves one img only. It is dropped after ShownSource has used it, so the
        // next img outside the picture does not get it.
        m_strPictureSource.Empty();
        if (!shown.IsEmpty()) {
            if (COXAttribute* src = element->FindAttribute(L"src"))
                src->SetValue(std::move(shown));
            else
                element->AddAttribute(L"src", shown);
        }
    }
    return 1;
}

// Skips content that is dropped, up to its end tag, in one pass that also counts the line breaks.
// False means that nothing was moved and the caller must search by itself.
bool COXHtmlParser::SkipRawContent(const CString& name) {
    const wchar_t lf = m_chLF, cr = m_chCR;
    const wchar_t* end = m_pKnownText ? m_pKnownText + m_nKnownLength : nullptr;
    // Needs a known end of text with the position inside it. CR and LF must be below 128, because
    // they are compared as single bytes; the cast to unsigned also refuses negative values.
    if (!end || m_pPos < m_pKnownText || m_pPos > end || static_cast<std::uint32_t>(lf) >= 128 ||
        static_cast<std::uint32_t>(cr) >= 128)
        return false;
    const int length = name.GetLength();
    const wchar_t* const start = m_pPos;
    const wchar_t* found = nullptr;
    int line = m_nLine;
    const wchar_t* lineStart = nullptr;
    bool hasCR = false;
    // At a mark: found is set where the content ends ("</name" or U+0000).
    auto look = [&](const wchar_t* q) {
        const wchar_t c = *q;
        // A NUL inside the text ends the content, just as it ends the search by wcschr in the
        // caller.
        if (c == 0) {
            found = q;
        } else if (c == m_chTagStart) {
            if (q[1] != m_chEndTagMark)
                return;
            int i = 0;
            while (i < length && q[2 + i] && AsciiLower(q[2 + i]) == AsciiLower(name[i]))
                ++i;
            if (i == length)
                found = q;
        } else {
            CountBreak(c, q, lf, cr, line, lineStart, hasCR);
        }
    };
    const wchar_t* p = start;
#if defined(__SSE2__)
    // Sixteen characters narrowed to bytes (above 255 saturated to 255, below 0 to 0, so a false
    // mark is looked at and passed); a block without "<", a line break or U+0000 is passed whole.
    const __m128i open = _mm_set1_epi8(static_cast<char>(m_chTagStart));
    const __m128i lfs = _mm_set1_epi8(static_cast<char>(lf));
    const __m128i crs = _mm_set1_epi8(static_cast<char>(cr));
    const __m128i zero = _mm_setzero_si128();
    for (; !found && end - p >= 16; p += 16) {
        const auto* v = reinterpret_cast<const __m128i*>(p);
        // Four loads of four characters each are packed to one byte per character, keeping their
        // order, so bit n of the mask below stands for p[n].
        const __m128i bytes =
            _mm_packus_epi16(_mm_packs_epi32(_mm_loadu_si128(v), _mm_loadu_si128(v + 1)),
                             _mm_packs_epi32(_mm_loadu_si128(v + 2), _mm_loadu_si128(v + 3)));
        const __m128i marked =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, lfs)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, crs), _mm_cmpeq_epi8(bytes, zero)));
        // Takes the lowest bit first and then clears it: the mask 10100 looks at p + 2, then p +
        // 4. This order keeps the line count right, and stopping at found keeps breaks after the
        // end tag out of it.
        for (auto mask = static_cast<unsigned>(_mm_movemask_epi8(marked)); mask && !found; mask &= mask - 1)
            look(p + __builtin_ctz(mask));
    }
#endif
    // Handles the last characters, fewer than 16, or the whole content when the build has no SSE2.
    for (; !found && p < end; ++p)
        if (*p == 0 || *p == m_chTagStart || *p == lf || *p == cr)
            look(p);
    // Without an end tag the rest of the text is dropped.
    if (!found)
        found = end;
    // The breaks of the characters passed before the end: CR LF counts once, at its LF.
    EndRead(start, found, line, lineStart);
    return true;
}

int COXHtmlParser::IsCanIgnoreHtmlTag(const wchar_t* name) {
    return COXHtmlTag::CanIgnoreTag(DescribeTag(name));
}

// Tells whether an open element may end without its own end tag when next comes: a start tag with
// endTag 0, an end tag with endTag 1. An empty next stands for the end of the text. The tests go
// from general to particular, so their order matters.
int COXHtmlParser::IsCanMissingEndTag(const wchar_t* open, const wchar_t* next, int endTag) {
    const TableTags& tags = Tags();
    if (m_bParseXml || !open || !*open)
        return 0;
    const bool nextEmpty = !next || !*next;
    // An html element ends only with the text; no tag inside the page closes it.
    if (IsNamed(open, L"html"))
        return nextEmpty ? 1 : 0;
    const Tag* openTag = DescribeTag(open);
    if (!openTag)
        return 0;
    const Tag* nextTag = nextEmpty ? nullptr : DescribeTag(next);
    if (!nextEmpty && !nextTag)
        return 0;
    if (COXHtmlTag::IsSectionTag(openTag))
        return nextEmpty || COXHtmlTag::IsSectionTag(nextTag) ? 1 : 0;
    if (COXHtmlTag::IsEmptyTag(openTag) || nextEmpty)
        return 1;
    // A tag such as b or i only changes the style of text, so it closes nothing.
    if (COXHtmlTag::IsTextModifier(nextTag))
        return 0;
    if (openTag == nextTag && COXHtmlTag::IsTagCanSameToPrev(nextTag))
        return 1;
    if (IsTag(openTag, tags.tr))
        return IsTag(nextTag, endTag ? tags.table : tags.tr) ? 1 : 0;
    // A row's start or end closes an open cell. A table closes it only as an end tag; a table that
    // starts there is nested and stays inside the cell.
    if (IsTag(openTag, tags.td))
        return IsTagOneOf(nextTag, {tags.tr, endTag ? tags.table : tags.td}) ? 1 : 0;
    if (IsTagOneOf(openTag, {tags.dt, tags.dd}))
        return IsTagOneOf(nextTag, {tags.dt, tags.dd}) || (endTag && IsTag(nextTag, tags.dl)) ? 1 : 0;
    if (IsTagOneOf(openTag, {tags.thead, tags.tfoot, tags.tbody}))
        return IsTagOneOf(nextTag, {tags.tfoot, tags.thead, tags.tbody}) ||
                       (endTag && IsTag(nextTag, tags.table))
                   ? 1
                   : 0;
    if (IsTag(openTag, tags.colgroup))
        return IsTagOneOf(nextTag, {tags.colgroup, tags.tr, tags.td, tags.thead, tags.tfoot}) ||
                       (endTag && IsTag(nextTag, tags.table))
                   ? 1
                   : 0;
    return 0;
}

int COXHtmlParser::AddStartTagObject(COXParserElement* element, int empty) {
    const TableTags& tags = Tags();
    if (!element)
        return 0;
    // The first start tag decides for the whole page whether it is read as a feed or as HTML,
    // unless the content type already did.
    if (!m_bDecided) {
        m_bDecided = 1;
        m_bParseXml = IsFeedElement(element) ? 1 : 0;
    }
    if (m_bParseXml) {
        m_bBlankSkipped = false;
        return COXParser::AddStartTagObject(element, empty);
    }
    COXParserElement* current = m_pCurrent;
    const Tag* tag = DescribeTag(element->GetName());
    const Tag* currentTag = current ? DescribeTag(current->GetName()) : nullptr;
    // Where an element goes when no fitting ancestor is open: the body, else the html element,
    // else the root.
    auto fallback = [this]() { return m_pBody ? m_pBody : (m_pHtml ? m_pHtml : &m_root); };
    bool restoreCurrent = false;
    if (IsTag(tag, tags.table) && IsTagOneOf(currentTag, {tags.tr, tags.table, tags.tbody})) {
        // Beside the table it was written in.
        COXParserElement* at = current->GetParent();
        // With a table open directly in a row, the climb passes the row and the outer table and
        // stops, for example, at the body, which becomes the parent.
        while (at && IsTagOneOf(DescribeTag(at->GetName()), {tags.tr, tags.table, tags.tbody}))
            at = at->GetParent();
        element->SetParent(at ? at : fallback());
    } else if (IsTag(tag, tags.tr) && current && !IsTagOneOf(currentTag, {tags.table, tags.tbody})) {
        // A row met inside a cell or another row goes to the nearest table or tbody around it:
        // from a td the climb passes the tr and stops at the table.
        COXParserElement* at = current->GetParent();
        while (at && !IsTagOneOf(DescribeTag(at->GetName()), {tags.table, tags.tbody}))
            at = at->GetParent();
        element->SetParent(at ? at : fallback());
    } else if (IsTag(tag, tags.img)) {
        // A picture has no content, so it must not become the current element and take in the text
        // that follows.
        empty = 1;
        if (IsTag(currentTag, tags.a)) {
            element->SetParent(current);
            restoreCurrent = true;
        }
    } else if (IsTag(tag, tags.hr)) {
        empty = 1;
    }
    if (!COXParser::AddStartTagObject(element, empty)) {
        // The element did not get into the tree, so it counts as a left-out block: it can part the
        // texts around it but does not start a new line of text.
        NoteTagForBlanks(element->GetName(), false);
        return 0;
    }
    NoteTagForBlanks(element->GetName(), true);
    // Keeps the link open after its picture, so that what follows is still added to the link.
    if (restoreCurrent)
        m_pCurrent = current;
    // The first html, head and title are remembered, but the latest body, which is also where the
    // fallback above puts misplaced elements.
    if (IsTag(tag, tags.html) && !m_pHtml)
        m_pHtml = element;
    else if (IsTag(tag, tags.head) && !m_pHead)
        m_pHead = element;
    else if (IsTag(tag, tags.body))
        m_pBody = element;
    else if (IsTag(tag, tags.title) && !m_pTitle)
        m_pTitle = element;
    return 1;
}

bool COXHtmlParser::StartsTagName(wchar_t c) const {
    if (m_bParseXml)
        return COXParser::StartsTagName(c);
    // Only a letter starts a tag in HTML, so the "<" in "1 < 2" or "<3" stays text.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Returns 1 for a tag that makes no element. Font and style tags return 1 as well, but leave their
// effect behind on the font stack or in the style bits, from which AddObjectToElement dresses each
// later text.
int COXHtmlParser::IsCanIgnoreStartTag(COXParserElement* element) {
    const TableTags& tags = Tags();
    if (m_bParseXml)
        return 0;
    if (!element)
        return 1;
    const Tag* tag = DescribeTag(element->GetName());
    if (IsTag(tag, tags.font)) {
        if (std::unique_ptr<COXParserElement> copy = DuplicateFontElement(element))
            PushFont(std::move(copy));
        return 1;
    }
    if (!tag)
        return 1;
    if (COXHtmlTag::IsTextModifier(tag)) {
        SetTextStyle(GetTextStyle() | tag->mask);
        // Marks where the preformatted content begins; KeptSpaceBefore compares with it to find
        // the line break right after the tag.
        if (tag->mask & kPreformattedStyle)
            m_pPreStart = m_pPos;
        return 1;
    }
    if (IsCanIgnoreHtmlTag(element->GetName()))
        return 1;
    if (IsTag(tag, tags.table))
        PushTextStyle();
    return 0;
}

// ---- End tags

int COXHtmlParser::IsCanIgnoreEndTag(const wchar_t* name) {
    const TableTags& tags = Tags();
    if (m_bParseXml)
        return 0;
    const Tag* tag = DescribeTag(name);
    if (IsTag(tag, tags.font)) {
        // An end tag with no font open is passed over instead of popping an empty stack.
        if (!m_fonts.empty())
            m_fonts.pop_back();
        return 1;
    }
    if (!tag)
        return 1;
    if (COXHtmlTag::IsTextModifier(tag)) {
        // The styles are bits and not a count, so one end tag switches a style off however many
        // start tags switched it on.
        SetTextStyle(GetTextStyle() & ~tag->mask);
        return 1;
    }
    return IsCanIgnoreHtmlTag(name) ? 1 : 0;
}

int COXHtmlParser::AddEndTagObject(const wchar_t* name, const wchar_t* text) {
    if (m_bParseXml) {
        m_bBlankSkipped = false;
        if (COXParser::AddEndTagObject(name, text))
            return 1;
        // A feed that is not well-formed: the end tag of an open element closes the elements left
        // open inside it, so that they do not swallow what follows.
        for (COXParserElement* at = m_pCurrent ? m_pCurrent->GetParent() : nullptr; at && at != &m_root;
             at = at->GetParent())
            if (at->IsName(name, 0)) {
                // If a link is still open inside an item when the item's end tag comes, the item
                // is found one level up and reading goes on in the item's parent.
                m_pCurrent = at->GetParent() ? at->GetParent() : &m_root;
                return 1;
            }
        return 0;
    }
    if (IsCanIgnoreEndTag(name)) {
        NoteTagForBlanks(name, false);
        return 0;
    }
    NoteTagForBlanks(name, true);
    // The current element is checked before CloseElementByEndTag changes it; afterwards it would
    // no longer be the table.
    if (IsNamed(name, L"table") && IsNamed(m_pCurrent, L"table"))
        PopTextStyle();
    CloseElementByEndTag(name);
    return 1;
}

void COXHtmlParser::CloseElementByEndTag(const wchar_t* name) {
    COXParserElement* element = m_pCurrent;
    if (!element)
        return;
    // First lets the current element end by itself, then searches upward. For a table's end tag
    // inside a cell, the td gives way to its tr, the walk finds the table, and the table's parent
    // becomes current.
    if (!element->IsName(name, 0) && IsCanMissingEndTag(element->GetName(), name, 1)) {
        element = element->GetParent() ? element->GetParent() : &m_root;
        m_pCurrent = element;
    }
    if (!element->IsName(name, 0)) {
        // The tree is at most kMaxElementLevel deep, so this walk is bounded.
        COXParserElement* at = element->GetParent();
        while (at && !at->IsName(name, 0))
            at = at->GetParent();
        // No open element has this name, so the end tag closes nothing further.
        if (!at)
            return;
        element = at;
    }
    m_pCurrent = element->GetParent() ? element->GetParent() : &m_root;
}

// ---- Text and styles

void COXHtmlParser::NoteTagForBlanks(const wchar_t* name, bool inTree) {
    TagMemo& memo = MemoOf(name);
    if (memo.parts < 0)
        memo.parts = PartsText(name) ? 1 : 0;
    // Inline tags such as b, a or span change nothing here, so text runs on across them as it does
    // on the page.
    if (!memo.parts)
        return;
    if (!inTree) {
        // A block the tree leaves out (figure, section, th ...) parts the texts around it as a blank.
        m_bBlankSkipped = true;
        return;
    }
    // A block in the tree starts a fresh line of text. Its first text needs no blank before it,
    // and a blank left over from the text before the tag must not reach it.
    m_bInlineText = false;
    m_bTextEndsBlank = false;
    m_bBlankSkipped = false;
}

void COXHtmlParser::NoteTextForBlanks(COXParserObject* node) {
    const std::wstring_view text = node->GetTextView();
    if (text.empty())
        return;
    // Uses the state left by the text before, so it comes ahead of the updates below. After "one "
    // the text "two" gets the blank; the first text of a block does not.
    node->SetBlankBefore(m_bInlineText && (m_bBlankSkipped || m_bTextEndsBlank));
    m_bInlineText = true;
    m_bBlankSkipped = false;
    m_bTextEndsBlank = IsWhiteSpace(text.back());
    if (m_bTextEndsBlank && text.find_first_not_of(L" \t\r\n\f\v") == std::wstring_view::npos)
        node->SetBlankBefore(false);  // a blank alone (&nbsp;) passes its blank on to the next text
}

const wchar_t* COXHtmlParser::KeptSpaceBefore(const wchar_t* space) {
    // Null means that white space before a text is not kept, which holds outside preformatted text
    // and in feeds.
    if (m_bParseXml || !space || (GetTextStyle() & kPreformattedStyle) == 0)
        return nullptr;
    // The line break directly after the pre tag is not shown. With CR LF and two blanks there, the
    // pointer moves past both break characters and the two blanks are kept.
    if (space == m_pPreStart) {
        if (*space == L'\r')
            ++space;
        if (*space == L'\n')
            ++space;
    }
    return space;
}

int COXHtmlParser::DealWithRawHtmlString(std::wstring_view, CString&, std::wstring_view&) {
    // The plain parser changes no text. An override tells AddObjectToElement what to use instead:
    // 1 takes the string in changed, 2 keeps only the range in part.
    return 0;
}

int COXHtmlParser::AddObjectToElement(COXParserElement* element, COXParserObject* node) {
    if (m_bParseXml && node && node->GetType() == COXParserObject::OX_TEXT) {
        // White space read just before the text (after a tag) parts it from the text before.
        node->SetBlankBefore(m_bBlankSkipped);
        m_bBlankSkipped = false;
    }
    if (m_bParseXml || !element || !node)
        return COXParser::AddObjectToElement(element, node);
    if (node->GetType() == COXParserObject::OX_TEXT) {
        NoteTextForBlanks(node);
        // A raw text with references is written as the characters the page shows, only "&", "<"
        // and ">" escaped (each reference read once, as a browser reads it); so is a text with a
        // "<" or ">" of its own ("1 < 2 > 0"), which a later reader would take for a tag.
        if (HasMarkupChar(node->GetAttributeView()))
            node->SetAttributeStr(EscapeMarkupText(node->GetAttributeView()));
        CString changed;
        std::wstring_view part;
        const int dealt = DealWithRawHtmlString(node->GetAttributeView(), changed, part);
        if (dealt == 1)
            node->SetAttributeStr(std::move(changed));
        else if (dealt == 2)
            node->KeepAttributePart(part);
        // An emptied text is still added as a node but is not wrapped, so no empty font or style
        // tags are written around nothing.
        if (node->GetAttributeView().empty()) {
            node->SetAttributeStr(CString());
            node->SetText(CString());
            return COXParser::AddObjectToElement(element, node);
        }
        COXParserElement* parent = element->GetParent();
        if (m_pTitle && IsNamed(element, L"title") && parent && parent != m_pHead && element != &m_root &&
            parent != &m_root) {
            // A title met outside the head moves there with its text.
            parent->RemoveObject(element);
            // The title leaves this place, so reading goes on in its old parent; otherwise the
            // text that follows would be added to the moved title.
            m_pCurrent = parent;
            element->AddObject(node);
            COXParserElement* head = m_pHead ? m_pHead : &m_root;
            for (COXParserElement* at = head; at; at = at->GetParent()) {
                if (at == element) {  // a head inside this title: the root takes it
                    head = &m_root;
                    break;
                }
            }
            head->AddObject(element);
            return 1;
        }
        // The styles are written into the raw text itself: "Hi" under b becomes the text between a
        // b start and end tag, and the style bits go into the node's flags.
        CString prefix, suffix;
        unsigned int style = 0;
        if (ConstructPlainTextFont(prefix, suffix, style)) {
            const std::wstring_view raw = node->GetAttributeView();
            prefix.str().reserve(prefix.str().size() + raw.size() + suffix.str().size());
            prefix.str().append(raw);
            prefix += suffix;
            node->SetAttributeStr(std::move(prefix));
            node->SetFlags(style);
        }
    } else if (node->GetType() == COXParserObject::OX_ELEMENT &&
               IsNamed(static_cast<COXParserElement*>(node), L"img")) {
        CString prefix, suffix;
        unsigned int style = 0;
        // For a picture only the style bits are wanted; the prefix and suffix are thrown away.
        ConstructPlainTextFont(prefix, suffix, style);
        node->SetFlags(style);
        // A picture shows inline like a word: it keeps the page's blank before it, and the text
        // after it is parted from it only by a blank of its own ("x <img>y" is no "x <img> y").
        node->SetBlankBefore(m_bInlineText && (m_bBlankSkipped || m_bTextEndsBlank));
        m_bInlineText = true;
        m_bBlankSkipped = false;
        m_bTextEndsBlank = false;
    }
    return COXParser::AddObjectToElement(element, node);
}

std::unique_ptr<COXParserElement> COXHtmlParser::DuplicateFontElement(COXParserElement* font) {
    if (!font)
        return nullptr;
    // The copy has no parent and does not belong to the tree. The font stack owns it, so it lives
    // until the level is popped.
    auto copy = std::make_unique<COXParserElement>(nullptr, font->GetName(), font->GetAttributeStr());
    // Values are cut so that one long value cannot be copied into every text under the font.
    for (const wchar_t* name : {L"size", L"color", L"face"})
        if (COXAttribute* attribute = font->FindAttribute(name))
            copy->AddAttribute(attribute->GetName(), attribute->GetStringValue().Left(kMaxFontValue));
    if (copy->NumAttributes() == 0)
        return nullptr;
    return copy;
}

std::unique_ptr<COXParserElement> COXHtmlParser::ConstructFontElement(const COXParserElement* below,
                                                                      const COXParserElement* above) {
    auto merged = std::make_unique<COXParserElement>(nullptr, L"font", L"");
    // The outer font is written first and the inner one over it: size 2 and red outside with blue
    // inside gives size 2 and blue. A null source, as for the outermost font, is skipped.
    for (const COXParserElement* source : {below, above}) {
        for (int i = 0; source && i < source->NumAttributes(); ++i) {
            const COXAttribute* attribute = source->Attribute(i);
            CString value = attribute->GetStringValue();
            if (COXAttribute* same = merged->FindAttribute(attribute->GetName()))
                same->SetValue(std::move(value));
            else
                merged->AddAttribute(attribute->GetName(), value);
        }
    }
    return merged;
}

void COXHtmlParser::PushFont(std::unique_ptr<COXParserElement> copy) {
    FontLevel level;
    // Merged with the level below, which already holds what lies under it, so the top level alone
    // describes the current font. It reads copy and must therefore come before the move in the
    // next statement.
    level.merged = ConstructFontElement(m_fonts.empty() ? nullptr : m_fonts.back().merged.get(), copy.get());
    level.copy = std::move(copy);
    // The start tag is put together once when the font opens and then reused for each text under
    // it.
    level.prefix = L"<font";
    level.bits = OX_STYLE_FONT;
    for (int i = 0; i < level.merged->NumAttributes(); ++i) {
        const COXAttribute* attribute = level.merged->Attribute(i);
        CString value = attribute->GetStringValue();
        if (attribute->IsName(L"size", 0)) {
            // The start tag shows size 2 whatever size the page gives; the merged element still
            // holds the page's own value.
            value = L"2";
            level.bits |= OX_STYLE_FONT_SIZE;
        } else if (attribute->IsName(L"color", 0)) {
            level.bits |= OX_STYLE_FONT_COLOR;
        } else if (attribute->IsName(L"face", 0)) {
            level.bits |= OX_STYLE_FONT_FACE;
        }
        level.prefix += L' ';
        level.prefix += attribute->GetName();
        level.prefix += L"=\"";
        for (wchar_t c : value.view()) {
            // A quote inside the value would end the attribute early in the text written.
            if (c == L'"')
                level.prefix += L"&quot;";
            else
                level.prefix += c;
        }
        level.prefix += L'"';
    }
    level.prefix += L'>';
    m_fonts.push_back(std::move(level));
}

void COXHtmlParser::AppendFontAttribute(CString& prefix, CString& suffix, const wchar_t* tag) {
    prefix += L'<';
    prefix += tag;
    prefix += L'>';
    // Each end tag goes to the front while start tags go to the back, so b followed by i closes as
    // i, then b.
    suffix.Insert(0, CString(L"</") + tag + L">");
}

int COXHtmlParser::ConstructPlainTextFont(CString& prefix, CString& suffix, unsigned int& style) {
    // The bits must be those of the tag descriptors' masks, since the style tested against them is
    // built from these masks. The order of the rows sets the nesting, outermost first, whatever
    // the order on the page: b stands outside i even when the page opened i first.
    static constexpr struct {
        unsigned int bit;
        const wchar_t* tag;
    } kWraps[] = {
        {0x1, L"big"},      {0x2, L"b"},      {0x4, L"center"}, {0x100, L"i"},     {0x2000, L"s"},
        {0x40000, L"u"},    {0x20000, L"tt"}, {0x8000, L"sub"}, {0x10000, L"sup"}, {0x4000, L"strong"},
        {0x1000, L"small"}, {0x800, L"samp"}, {0x80, L"pre"},   {0x200, L"kbd"},   {0x40, L"em"},
        {0x20, L"del"},     {0x10, L"code"},  {0x8, L"cite"},   {0x80000, L"var"},
    };
    const unsigned int top = GetTextStyle();
    style = top;
    prefix.Empty();
    suffix.Empty();
    bool wrote = false;
    if (!m_fonts.empty()) {
        // The font is the outermost wrap; the style tags are added inside it.
        prefix = m_fonts.back().prefix;
        suffix = L"</font>";
        style |= m_fonts.back().bits;
        wrote = true;
    }
    if (top) {
        for (const auto& wrap : kWraps) {
            if (style & wrap.bit) {
                AppendFontAttribute(prefix, suffix, wrap.tag);
                wrote = true;
            }
        }
    }
    // Also 1 when style bits are set that have no row above: nothing is wrapped then, but the
    // caller still stores the bits as the node's flags.
    return top || wrote ? 1 : 0;
}
