// Field extraction (COvSpiderHelper::DoExtractRecordField) against the same four values computed
// with PCRE2 and libxml2. Both sides start from each page's bytes as fetched and decode them inside
// the clock: ours into wide text as the HTTP client does, the peer in PCRE2's UTF-8 check and in
// libxml2's parser. Pages that are not UTF-8 are left out on both sides. Per page, ours runs one
// context and four field rules; the peer does the same work:
//  - the title by prefix and suffix; the peer takes PCRE2's first "<title>(.*?)</title>";
//  - the first paragraph by a pattern (first value only); the peer the same pattern in PCRE2;
//  - the page text (specific value 10: selects, scripts, comments and styles removed, then every
//    tag); the peer parses with htmlReadMemory, unlinks select, script and style elements and the
//    comments and takes the root's content;
//  - the first date (specific value 12: the text without links, normalised, then the three date
//    patterns in turn, a date taken when it reads and is not in the future); the peer unlinks the
//    link elements, takes the content again, applies the same normalisation (full-width forms,
//    numerals when present, the eleven rewrite patterns, afternoon times) and the same three
//    patterns with the same check.
// The sides take turns round by round, best round each. Prints pages, MB and MB/s for each, then
// "ratio: X" last (peer time / our time). With --dump it writes ours once to a file instead: per
// page the decoded text, the text without links and the four values as wide characters, each closed by a zero
// character, to compare the output of two builds byte for byte.
//   bench_field_extract [folder of pages] [rounds] [--dump file]
#define PCRE2_CODE_UNIT_WIDTH 8
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/WebSpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"

#include "BenchSupport.h"

namespace {

// The page as the HTTP client decodes it.
CString DecodePage(const CStringA& bytes) {
    if (COXStringEncoder::IsUTF8Encode(bytes))
        return COXStringEncoder::UTF8ToCString(bytes, 0);
    CString charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, L"html", charset))
        charset = L"utf-8";
    return COXStringEncoder::mbcsToCString(bytes, charset);
}

// One PCRE2 pattern with the options of the rule helpers' patterns (any case, "." across lines,
// "^" and "$" at every line, line breaks CR, LF or CR LF), JIT-compiled.
class Pattern {
public:
    explicit Pattern(const char* text) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        pcre2_compile_context* context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_ANYCRLF);
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED,
                               PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_MULTILINE | PCRE2_UTF, &error, &offset,
                               context);
        pcre2_compile_context_free(context);
        if (!m_code) {
            std::fprintf(stderr, "field_extract: pattern %s does not compile at %zu\n", text,
                         static_cast<size_t>(offset));
            std::exit(1);
        }
        pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
        m_match = pcre2_match_data_create_from_pattern(m_code, nullptr);
    }
    ~Pattern() {
        pcre2_match_data_free(m_match);
        pcre2_code_free(m_code);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // Searches from start on; the text is checked as UTF-8 when check is set.
    bool Find(std::string_view text, size_t start, bool check = false) {
        return pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), start,
                           check ? 0 : PCRE2_NO_UTF_CHECK, m_match, nullptr) >= 0;
    }
    size_t Start(int group) const { return pcre2_get_ovector_pointer(m_match)[2 * group]; }
    size_t End(int group) const { return pcre2_get_ovector_pointer(m_match)[2 * group + 1]; }
    std::string_view Group(std::string_view text, int group) const {
        return Start(group) == PCRE2_UNSET ? std::string_view()
                                           : text.substr(Start(group), End(group) - Start(group));
    }

    // The first match's group (0 for the whole match), or empty.
    std::string First(std::string_view text, int group, bool check = false) {
        return Find(text, 0, check) ? std::string(Group(text, group)) : std::string();
    }

    // Every match replaced by replacement ($n for groups); out is reused. A text without a match
    // is not copied.
    void ReplaceAll(std::string& text, const char* replacement, std::string& out) {
        if (!Find(text, 0))
            return;
        PCRE2_SIZE length = out.capacity() > text.size() ? out.capacity() : text.size() + 64;
        for (;;) {
            out.resize(length);
            int rc = pcre2_substitute(
                m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH | PCRE2_NO_UTF_CHECK, m_match,
                nullptr, reinterpret_cast<PCRE2_SPTR>(replacement), PCRE2_ZERO_TERMINATED,
                reinterpret_cast<PCRE2_UCHAR*>(out.data()), &length);
            if (rc == PCRE2_ERROR_NOMEMORY)
                continue;  // length now holds the size needed
            if (rc > 0) {
                out.resize(length);
                text.swap(out);
            }
            return;
        }
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_match = nullptr;
};

bool ReadNumber(std::string_view text, size_t& at, int maxDigits, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (at < text.size() && digits < maxDigits && text[at] >= '0' && text[at] <= '9') {
        value = value * 10 + (text[at++] - '0');
        ++digits;
    }
    return digits > 0;
}

// "Y-M-D[ H:M[:S]]" or "M-D[ H:M[:S]]" (this year) as local time, not after now; two-digit
// years as 20yy up to this year, 19yy for 90-99.
bool AcceptDate(std::string_view text, std::time_t now, int thisYear) {
    size_t at = 0;
    int parts[3], digits[3], count = 0;
    while (count < 3) {
        if (!ReadNumber(text, at, 4, parts[count], digits[count]))
            return false;
        ++count;
        if (at >= text.size() || text[at] != '-')
            break;
        ++at;
    }
    std::tm tm{};
    int year = thisYear;
    if (count == 3) {
        if (digits[0] == 2)
            year = 2000 + parts[0] <= thisYear ? 2000 + parts[0] : parts[0] >= 90 ? 1900 + parts[0] : -1;
        else if (digits[0] == 4)
            year = parts[0];
        else
            return false;
        if (year < 0 || digits[1] > 2 || digits[2] > 2)
            return false;
        tm.tm_mon = parts[1] - 1;
        tm.tm_mday = parts[2];
    } else if (count == 2 && digits[0] <= 2 && digits[1] <= 2) {
        tm.tm_mon = parts[0] - 1;
        tm.tm_mday = parts[1];
    } else {
        return false;
    }
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (tm.tm_mon < 0 || tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > kDays[tm.tm_mon])
        return false;
    if (tm.tm_mon == 1 && tm.tm_mday == 29 && !((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return false;
    if (at < text.size()) {
        while (at < text.size() &&
               (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
            ++at;
        int d = 0;
        if (!ReadNumber(text, at, 2, tm.tm_hour, d) || at >= text.size() || text[at++] != ':' ||
            !ReadNumber(text, at, 2, tm.tm_min, d))
            return false;
        if (at < text.size() && text[at] == ':') {
            ++at;
            ReadNumber(text, at, 2, tm.tm_sec, d);
        }
        if (at != text.size() || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 59)
            return false;
    }
    tm.tm_year = year - 1900;
    tm.tm_isdst = -1;
    const std::time_t time = mktime(&tm);
    return time != static_cast<std::time_t>(-1) && time <= now;
}

// The peer's date search over a UTF-8 text, with the rule helpers' normalisation and patterns.
class PeerDates {
public:
    PeerDates()
        : m_rewrites{
              {Pattern(R"re([\s]*-[\s]*)re"), "-"},
              {Pattern(R"re([\s]*\:[\s]*)re"), ":"},
              {Pattern(R"re((\d{4})[\s]*年[\s]*(\d{1,2})[\s]*月[\s]*(\d{1,2})[\s]*日)re"), "$1-$2-$3 "},
              {Pattern(R"re((\d{1,2})[\s]*月[\s]*(\d{1,2})[\s]*日)re"), "$1-$2"},
              {Pattern(R"re((\d{4})[\s]*[/|\\|\.]{1}[\s]*(\d{1,2})[\s]*[/|\\||\.]{1}[\s]*(\d{1,2}))re"), "$1-$2-$3 "},
              {Pattern(R"re((\d{1,2})[\s]*时[\s]*(\d{1,2})[\s]*分[\s]*(\d{1,2})[\s]*秒)re"), "$1:$2:$3 "},
              {Pattern(R"re(今天是[\W\s]*\d{4}-\d{1,2}-\d{1,2})re"), ""},
              {Pattern(R"re([\W]*GMT.*?\d{4}-\d{1,2}-\d{1,2})re"), ""},
              {Pattern(R"re(\d{4}-\d{1,2}-\d{1,2}[\s]*星期)re"), ""},
              {Pattern(R"re(\d{4}-\d{1,2}-\d{1,2}[\s]*周)re"), ""},
              {Pattern(R"re(服务器时间[\W\s]*\d{4}-\d{1,2}-\d{1,2})re"), ""},
          },
          m_twelveHour(R"re((\d{1,2})[\:]{1}(\d{1,2})[\s]*([ap])m)re"),
          m_dates{
              Pattern(R"re(\D([1|2]{1}\d{3}-\d{1,2}-\d{1,2}([\s]+\d{1,2}[\:]{1}\d{1,2}[\:]{0,1}\d{0,2}){0,1}))re"),
              Pattern(R"re(\D(\d{2}-\d{1,2}-\d{1,2}([\s]+\d{1,2}[\:]{1}\d{1,2}[\:]{0,1}\d{0,2}){0,1}))re"),
              Pattern(R"re(\D(\d{1,2}-\d{1,2}([\s]+\d{1,2}[\:]{1}\d{1,2}[\:]{0,1}\d{0,2}){0,1}))re"),
          } {}

    // The first date of the text, or empty.
    std::string FirstDate(std::string text) {
        Normalise(text);
        text.insert(text.begin(), ' ');
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        std::vector<std::string> dates;
        for (Pattern& pattern : m_dates) {
            for (size_t from = 0; from <= text.size() && pattern.Find(text, from);
                 from = std::max(pattern.End(0), pattern.Start(0) + 1)) {
                std::string_view date = pattern.Group(text, 1);
                if (AcceptDate(date, now, local.tm_year + 1900))
                    dates.emplace_back(date);
            }
            if (!dates.empty())
                return dates.front();
        }
        return {};
    }

private:
    void Normalise(std::string& text) {
        // Full-width colon and digits, U+25CB and U+96F6 (three bytes each in UTF-8) to ASCII.
        size_t written = 0;
        for (size_t i = 0; i < text.size();) {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBC) {
                const unsigned char last = static_cast<unsigned char>(text[i + 2]);
                if (last >= 0x90 && last <= 0x9A) {
                    text[written++] = last == 0x9A ? ':' : static_cast<char>('0' + (last - 0x90));
                    i += 3;
                    continue;
                }
            }
            if (text.compare(i, 3, "○") == 0 || text.compare(i, 3, "零") == 0) {
                text[written++] = '0';
                i += 3;
                continue;
            }
            text[written++] = text[i++];
        }
        text.resize(written);
        static const char* const kNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
        bool numerals = false;
        for (const char* numeral : kNumerals)
            numerals = numerals || text.find(numeral) != std::string::npos;
        if (numerals) {
            Replace(text, "三十一", "31");
            Replace(text, "三十", "30");
            for (int i = 0; i < 9; ++i)
                Replace(text, std::string("二十") + kNumerals[i], std::string("2") + char('1' + i));
            Replace(text, "二十", "20");
            for (int i = 0; i < 9; ++i)
                Replace(text, std::string("十") + kNumerals[i], std::string("1") + char('1' + i));
            Replace(text, "十", "10");
            for (int i = 0; i < 9; ++i)
                Replace(text, kNumerals[i], std::string(1, char('1' + i)));
        }
        for (Rewrite& rewrite : m_rewrites)
            rewrite.pattern.ReplaceAll(text, rewrite.replacement, m_out);
        std::string out;
        size_t copied = 0;
        for (size_t from = 0; from <= text.size() && m_twelveHour.Find(text, from);
             from = m_twelveHour.End(0)) {
            int hour = std::atoi(std::string(m_twelveHour.Group(text, 1)).c_str());
            const bool afternoon = m_twelveHour.Group(text, 3) == "p" || m_twelveHour.Group(text, 3) == "P";
            if (afternoon)
                hour = hour == 12 ? 12 : hour + 12;
            else if (hour == 12)
                hour = 0;
            else
                continue;
            out.append(text, copied, m_twelveHour.Start(0) - copied);
            out += std::to_string(hour) + ":" + std::string(m_twelveHour.Group(text, 2)) + ":00";
            copied = m_twelveHour.End(0);
        }
        if (copied > 0) {
            out.append(text, copied);
            text.swap(out);
        }
    }

    static void Replace(std::string& text, const std::string& from, const std::string& to) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }

    struct Rewrite {
        Pattern pattern;
        const char* replacement;
    };
    Rewrite m_rewrites[11];
    Pattern m_twelveHour;
    Pattern m_dates[3];
    std::string m_out;
};

// Unlinks and frees every element named in names (and every comment when comments is set) below
// node.
void Unlink(xmlNodePtr node, std::initializer_list<const char*> names, bool comments) {
    std::vector<xmlNodePtr> removed;
    std::vector<xmlNodePtr> stack{node};
    while (!stack.empty()) {
        xmlNodePtr at = stack.back();
        stack.pop_back();
        for (xmlNodePtr child = at->children; child; child = child->next) {
            bool remove = comments && child->type == XML_COMMENT_NODE;
            if (child->type == XML_ELEMENT_NODE && child->name)
                for (const char* name : names)
                    remove = remove || xmlStrcasecmp(child->name, BAD_CAST name) == 0;
            if (remove)
                removed.push_back(child);
            else if (child->type == XML_ELEMENT_NODE)
                stack.push_back(child);
        }
    }
    for (xmlNodePtr gone : removed) {
        xmlUnlinkNode(gone);
        xmlFreeNode(gone);
    }
}

size_t PeerPage(const std::string& page, Pattern& title, Pattern& paragraph, PeerDates& dates) {
    size_t characters = title.First(page, 1, true).size() + paragraph.First(page, 1).size();
    htmlDocPtr doc =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return characters;
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        Unlink(root, {"select", "script", "style"}, true);
        if (xmlChar* content = xmlNodeGetContent(root)) {
            characters += static_cast<size_t>(xmlStrlen(content));
            xmlFree(content);
        }
        Unlink(root, {"a"}, false);
        if (xmlChar* content = xmlNodeGetContent(root)) {
            characters += dates.FirstDate(reinterpret_cast<const char*>(content)).size();
            xmlFree(content);
        }
    }
    xmlFreeDoc(doc);
    return characters;
}

SpiderObjects::CWebSpiderSiteField* NewField(const wchar_t* name, int method, const wchar_t* param1,
                                             const wchar_t* param2, int oneOnly) {
    auto* field = new SpiderObjects::CWebSpiderSiteField;
    field->SetFieldName(name);
    field->SetExtractFieldMethod(method);
    field->SetExtractParam1(param1);
    field->SetExtractParam2(param2);
    field->SetExtractOneOnly(oneOnly);
    return field;
}

}  // namespace

int main(int argc, char** argv) {
    KeepMemoryForPages();  // as the programs that gather pages do; the peer runs in the same process
    bench::PrintLoadAverage();
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::filesystem::path dump = bench::TakeOption(args, "--dump");
    std::filesystem::path folder = !args.empty() ? args[0] : "../shared/corpus/articles-en/html";
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 5;
    std::vector<std::string> pages;  // the bytes as fetched, UTF-8
    std::vector<CStringA> fetched;   // the same bytes as the HTTP client hands them over
    size_t bytes = 0;
    size_t skipped = 0;
    for (std::string& page : bench::ReadPages(folder)) {
        CStringA copy(page.c_str());
        if (!COXStringEncoder::IsUTF8Encode(copy)) {
            ++skipped;
            continue;
        }
        bytes += page.size();
        fetched.push_back(copy);
        pages.push_back(std::move(page));
    }
    if (pages.empty()) {
        std::fprintf(stderr, "field_extract: no UTF-8 pages in %s\n", folder.string().c_str());
        return 1;
    }
    const double mb = static_cast<double>(bytes) / 1e6;

    SpiderObjects::CWebSpiderSiteInfo site;
    CSysResObject resource;
    COXRecordSet rows;
    int id = 1;
    for (const wchar_t* name : {L"TITLE", L"PARA", L"TEXT", L"PUBDATE"}) {
        COXObject* row = rows.GetAt(rows.AddRecord(L""));
        row->SetAt(L"FieldID", CString(std::to_wstring(id++).c_str()));
        row->SetAt(L"FieldName", name);
        row->SetAt(L"FieldType", L"0");
    }
    resource.LoadTableFields(&rows);
    ISpiderSiteField* fields[] = {
        NewField(L"TITLE", 2, L"<title>", L"</title>", 0), NewField(L"PARA", 3, L"<p[^>]*>(.*?)</p>", L"", 1),
        NewField(L"TEXT", 5, L"10", L"", 0), NewField(L"PUBDATE", 5, L"12", L"", 0)};

    size_t characters = 0;
    std::ofstream out;
    auto write = [&out](const CString& text) {
        out.write(reinterpret_cast<const char*>(text.GetString()),
                  static_cast<std::streamsize>((text.GetLength() + 1) * sizeof(wchar_t)));
    };
    auto ours = [&] {
        for (const CStringA& bytesOfPage : fetched) {
            CString text = DecodePage(bytesOfPage);
            CURLItem item;
            item.m_strURL = L"http://example.test/article.html";
            COXObject records;
            CString pageText;
            int pageTextMode = -1;
            CStringArray dates;
            SpiderObjects::COXExtractContext context;
            context.m_pURLItem = &item;
            context.m_pHtml = &text;
            context.m_pResObject = &resource;
            context.m_pRecordValues = &records;
            context.m_pPageText = &pageText;
            context.m_pPageTextMode = &pageTextMode;
            context.m_pFoundDates = &dates;
            if (out.is_open()) {
                write(text);
                write(COvSpiderHelper::GetHtmlPageText(text, 0, nullptr, nullptr, item.m_strURL, CString()));
            }
            for (ISpiderSiteField* field : fields) {
                const CString value = COvSpiderHelper::DoExtractRecordField(&site, field, &context);
                characters += static_cast<size_t>(value.GetLength());
                if (out.is_open())
                    write(value);
            }
        }
    };
    if (!dump.empty()) {
        out.open(dump, std::ios::binary);
        ours();
        out.close();
        for (ISpiderSiteField* field : fields)
            field->Release();
        std::printf("pages: %zu, written to %s\n", fetched.size(), dump.string().c_str());
        return out ? 0 : 1;
    }
    Pattern title("<title>(.*?)</title>");
    Pattern paragraph("<p[^>]*>(.*?)</p>");
    PeerDates peerDates;
    auto peer = [&] {
        for (const std::string& page : pages)
            characters += PeerPage(page, title, paragraph, peerDates);
    };
    const std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ours, peer});
    for (ISpiderSiteField* field : fields)
        field->Release();

    std::printf("pages: %zu, %.1f MB (uncompressed), best of %d alternating rounds", pages.size(), mb,
                rounds);
    if (skipped)
        std::printf(", %zu pages not UTF-8 left out", skipped);
    std::printf("\n");
    std::printf("decoding + DoExtractRecordField, four fields: %.3f s, %.1f MB/s\n", best[0], mb / best[0]);
    std::printf(
        "PCRE2 (JIT) + libxml2 htmlReadMemory, unlink, xmlNodeGetContent twice + date search: %.3f s, %.1f "
        "MB/s\n",
        best[1], mb / best[1]);
    std::printf("(%zu characters)\n", characters);
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
