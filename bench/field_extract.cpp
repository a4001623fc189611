// Field extraction (COvSpiderHelper::DoExtractRecordField) against the same four values computed
// directly. Every page is read and decoded into memory first (not timed), as html_parse decodes
// them. Ours runs, per page, one context and four field rules: the title by prefix and suffix, the
// first paragraph by a pattern (first value only), the page text (specific value 10) and the first
// date (specific value 12). The peer takes PCRE2 (JIT) over the UTF-8 bytes for the first two,
// libxml2's htmlReadMemory and the root's content for the page text, and PCRE2's first match of
// the first date pattern over that text. The sides take turns round by round, best round each.
// Prints pages, MB and MB/s for each, then "ratio: X" last (peer time / our time).
//   bench_field_extract [folder of pages] [rounds]
#define PCRE2_CODE_UNIT_WIDTH 8
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <pcre2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoNetLib/URLItem.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"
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

class Pattern {
public:
    explicit Pattern(const char* text) {
        int error = 0;
        PCRE2_SIZE offset = 0;
        m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(text), PCRE2_ZERO_TERMINATED,
                               PCRE2_CASELESS | PCRE2_DOTALL | PCRE2_UTF, &error, &offset, nullptr);
        if (m_code) {
            pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
            m_match = pcre2_match_data_create_from_pattern(m_code, nullptr);
        }
    }
    ~Pattern() {
        pcre2_match_data_free(m_match);
        pcre2_code_free(m_code);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    // The first match's group (0 for the whole match), or empty.
    std::string First(const std::string& text, int group) {
        if (!m_code || pcre2_match(m_code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
                                   PCRE2_NO_UTF_CHECK, m_match, nullptr) < 0)
            return {};
        PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(m_match);
        if (ovector[2 * group] == PCRE2_UNSET)
            return {};
        return text.substr(ovector[2 * group], ovector[2 * group + 1] - ovector[2 * group]);
    }

private:
    pcre2_code* m_code = nullptr;
    pcre2_match_data* m_match = nullptr;
};

size_t PeerPage(const std::string& page, Pattern& title, Pattern& paragraph, Pattern& date) {
    size_t characters = title.First(page, 1).size() + paragraph.First(page, 1).size();
    htmlDocPtr doc =
        htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return characters;
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        xmlChar* content = xmlNodeGetContent(root);
        if (content) {
            const std::string text(reinterpret_cast<const char*>(content));
            characters += text.size() + date.First(text, 0).size();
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
    std::filesystem::path folder = argc > 1 ? argv[1] : "../shared/corpus/articles-en/html";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<std::string> raw = bench::ReadPages(folder);
    if (raw.empty()) {
        std::fprintf(stderr, "field_extract: no pages in %s\n", folder.string().c_str());
        return 1;
    }
    std::vector<std::string> pages;  // UTF-8, as the peer reads them
    std::vector<CString> texts;
    size_t bytes = 0;
    for (const std::string& page : raw) {
        texts.push_back(DecodePage(CStringA(page.c_str())));
        pages.push_back(texts.back().ToUtf8().GetString());
        bytes += page.size();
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
    auto ours = [&] {
        for (CString& text : texts) {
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
            for (ISpiderSiteField* field : fields)
                characters += static_cast<size_t>(
                    COvSpiderHelper::DoExtractRecordField(&site, field, &context).GetLength());
        }
    };
    Pattern title("<title>(.*?)</title>");
    Pattern paragraph("<p[^>]*>(.*?)</p>");
    Pattern date(R"re(([1|2]{1}\d{3}-\d{1,2}-\d{1,2}([\s]+\d{1,2}[\:]{1}\d{1,2}[\:]{0,1}\d{0,2}){0,1}))re");
    auto peer = [&] {
        for (const std::string& page : pages)
            characters += PeerPage(page, title, paragraph, date);
    };
    const std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ours, peer});
    for (ISpiderSiteField* field : fields)
        field->Release();

    std::printf("pages: %zu, %.1f MB (uncompressed), best of %d alternating rounds\n", pages.size(), mb,
                rounds);
    std::printf("DoExtractRecordField, four fields: %.3f s, %.1f MB/s\n", best[0], mb / best[0]);
    std::printf("PCRE2 (JIT) + libxml2 htmlReadMemory + xmlNodeGetContent: %.3f s, %.1f MB/s\n", best[1],
                mb / best[1]);
    std::printf("(%zu characters)\n", characters);
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
