// COXTextParser: the article recogniser of a record page, made by CreateTextParser. For now it
// answers no article (ParseArticle gives 0); tests put a recogniser of their own in place with
// SetTextParserFactory. CenterElement centres an element's content.
#pragma once

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoPlatform/core/String.h"

class COXParserElement;

namespace SpiderKParser {

class COXParserMemory;

// The results of recognition.
struct _tagTextBlock {
    CString strAuthor;
    CString strSource;
    CString strPubDate;
    CString strTitle;
    CString strBodyHtml;
    CString strBodyText;
    CString strKeywords;
    CString strDescription;
};

// Sets align="center" when the element has an align attribute, else puts "text-align:center;"
// into its style attribute (replacing an earlier text-align), else adds that style. 1; 0 for null.
int CenterElement(COXParserElement* element);

class COXTextParser : public COXHtmlParser {
public:
    COXTextParser();
    ~COXTextParser() override;

    // The site's memory (not owned; may be null) and whether recognition learns into it.
    void SetParserMemory(COXParserMemory* memory, int learning);
    // Recognises the article of a page; 1 when it found one. The base answers 0.
    virtual int ParseArticle(const CString& page, const CString& titleHint, const CString& url,
                             const CString& headers);
    const _tagTextBlock& GetTextBlock() const { return m_TextBlock; }

protected:
    COXParserMemory* m_pParserMemory = nullptr;
    int m_bLearning = 0;
    _tagTextBlock m_TextBlock;
};

using TextParserFactory = COXTextParser* (*)();

// A new recogniser from the installed factory; the caller deletes it.
COXTextParser* CreateTextParser();
// Installs factory (null restores the default) and answers the previous one. Not for use while
// recognition runs on other threads.
TextParserFactory SetTextParserFactory(TextParserFactory factory);

}  // namespace SpiderKParser
