// COXTextParser: the article recogniser of a record page. It parses the page, finds the title (by
// similarity to a title hint), the block holding the article and its first and last paragraph,
// writes the body as cleaned HTML and as text, and finds author, source, publish date, keywords
// and description. What it learns about a site goes into the site's COXParserMemory, and only
// when the learning flag given with the memory is set. CreateTextParser makes one; tests may put
// another in place with SetTextParserFactory. CenterElement centres a paragraph element.
//
// Text objects carry their class in the data word (1 short, 2 paragraph, 4 title-like, 0x20 link
// text, 0x10 excluded); an element's exclusion mark is its data word too, its paragraph counters
// are kept beside the tree. One thread at a time; recursive walks stay within the parser's
// nesting cap.
#pragma once

#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoPlatform/core/String.h"
#include "OvSpiderMod/engine/recognise/OXContentScorer.h"
#include "OvSpiderMod/engine/recognise/OXStringCompare.h"

class COXParserElement;
class COXParserObject;

namespace SpiderKParser {

class COXParserMemory;

// The results of recognition and the state of one writing pass. Reset clears everything;
// TakeStateFrom moves the ints, author, source, date, title and the header zone over from another
// block (an element's piece and back), not the body texts.
struct _tagTextBlock {
    int bTitleSeen = 0;
    int bBodyStarted = 0;
    int bBodyEnded = 0;
    // Brackets the last paragraph's text left open: its line goes on until they close.
    int nOpenBrackets = 0;
    int bTextSeen = 0;
    int nHeaderChecks = 0;
    std::vector<COXParserObject*> HeaderObjects;
    std::vector<COXParserObject*> LineObjects;
    int nBodyChecks = 0;
    int nAuthorPos = 0;
    int nSourcePos = 0;
    int nDatePos = 0;
    CString strAuthor;
    CString strSource;
    CString strPubDate;
    CString strTitle;
    CString strBodyHtml;
    CString strBodyText;
    CString strKeywords;
    CString strDescription;

    void Reset() { *this = _tagTextBlock(); }
    void TakeStateFrom(_tagTextBlock& other);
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
    // Recognises the article of a page; 1 when it found one. The results stay in the text block
    // until the next call; on 0 they are empty but for the page's date. Never throws.
    virtual int ParseArticle(const CString& page, const CString& titleHint, const CString& url,
                             const CString& headers);
    // The same for a page the caller no longer needs: the parse keeps it (ParseTaken) and the
    // tree views its texts instead of copying them. It goes through the call above.
    int ParseArticle(CString&& page, const CString& titleHint, const CString& url, const CString& headers);
    const _tagTextBlock& GetTextBlock() const { return m_TextBlock; }

    // Character helpers of author and source recognition.
    static CString NormalizeInfoText(const CString& text);
    static int HasForeignChars(const CString& text, int lenient);
    static bool IsCompoundSurname(const CString& text);
    static bool IsSingleSurname(const CString& text);
    static bool IsMediumSuffix(wchar_t c);
    // The class of a text: 1 short, 2 paragraph, 4 title-like.
    static int ClassifyText(std::wstring_view text);
    static void SplitSentences(const CString& text, CStringArray& sentences);

    // Author, source and date recognition into a block.
    int AnalyseHeaderZone(_tagTextBlock& block);
    int IsTextInfoLine(const CString& line, _tagTextBlock& block, int position);
    int CheckFirstParagraph(const CString& text, _tagTextBlock& block);
    int CheckLastParagraph(const CString& text, _tagTextBlock& block);
    int FindAuthorByLabel(const CString& text, _tagTextBlock& block, int position);
    int FindSourceByLabel(const CString& text, _tagTextBlock& block, int position);
    int FindPubDateInText(const CString& text, _tagTextBlock& block, int position);
    int SetAuthorName(const CString& text, _tagTextBlock& block, int position, int checkSurname);
    int SetSourceName(const CString& text, _tagTextBlock& block, int position);
    int SetPubDate(const CString& value, _tagTextBlock& block, int position);

protected:
    // Parse-time hooks.
    int IsCanIgnoreStartTag(COXParserElement* element) override;
    int IsCanIgnoreEndTag(const wchar_t* name) override;
    int AddStartTagObject(COXParserElement* element, int empty) override;
    int IsCanMissingEndTag(const wchar_t* open, const wchar_t* next, int endTag) override;
    int OnParseCDATAElement() override;
    int OnParsedNewStartTag(COXParserElement* element) override;
    int AddObjectToElement(COXParserElement* element, COXParserObject* node) override;
    int DealWithRawHtmlString(std::wstring_view raw, CString& changed, std::wstring_view& part) override;

    virtual int FindContentContainer();
    virtual int FindMainBlock();
    virtual int FindLastParagraph();
    virtual COXParserObject* FindFirstParagraphText(COXParserObject* node);
    virtual void AddParagraph(COXParserObject* text);
    virtual void CountParagraphInParents(COXParserObject* text);
    virtual int HasNestedTable(COXParserElement* element);
    virtual void MarkLinkLists(COXParserElement* container);
    virtual void CollectCellItems(COXParserElement* element, std::vector<COXParserObject*>& items);
    virtual void WriteCellContent(COXParserElement* element, CString& out, int withTags);
    virtual void CollectHeaderZone(COXParserElement* element, _tagTextBlock& block, int& done);
    virtual int WriteTextObject(COXParserObject* text, _tagTextBlock& block);
    virtual int WriteBodyObject(COXParserObject* node, _tagTextBlock& block);
    virtual int WriteDataTable(COXParserElement* table, _tagTextBlock& block);
    virtual int WriteBodyElement(COXParserElement* element, _tagTextBlock& block);

    COXParserMemory* m_pParserMemory = nullptr;
    int m_bLearning = 0;
    _tagTextBlock m_TextBlock;

private:
    // A page handed over to ParseArticle, on its way to the parse.
    CString m_handedPage;
    struct Counters {
        int nParagraphs = 0;
        int nJumps = 0;
    };
    // read: the page as it stands after the parse (the parser's own when handed over).
    int ParseArticleBody(const CString& page, const CString& titleHint, const CString& url,
                         const CString& headers, const CString*& read);
    // After the steps above (found: their result): what the page states about itself, a body
    // chosen by content scoring where those steps found none or a poor one (not when a caller's
    // title hint named no title of the page: hintUnmatched), and the article's date in its order
    // of sources (OXTextParserFacts.cpp).
    int CompleteArticle(const CString& page, const CString& url, const CString& headers, int found,
                        bool hintUnmatched);
    void ResetState();
    // 1 when text may be the title; its similarity to the title hint in similarity.
    int CheckTitle(const CString& text, double& similarity);
    void OnTextAttached(COXParserObject* text);
    // The p element whose line holds a text of parent: reached through inline elements only; null
    // when a heading, cell, list item or other block comes first.
    COXParserElement* ParagraphLine(COXParserElement* parent);
    bool Inside(COXParserObject* node, COXParserElement* ancestor) const;
    // Whether every paragraph text below element stands in a figure's caption (a list of figures)
    // and more than one paragraph of the container comes before it (not a photo essay's intro).
    bool OnlyCaptions(COXParserElement* element) const;
    int ParagraphCount(COXParserElement* element) const;
    int JumpCount(COXParserElement* element) const;
    void MarkLinkRun(COXParserElement* element, std::vector<COXParserObject*>& run, int& links);
    void JudgeRun(std::vector<COXParserObject*>& run, int& links);
    // A memory lookup of the writer: 1 when the text is to be skipped.
    int CheckMemoryText(COXParserObject* text, int kind, int& checks, int& checked);
    // A body text the memory learns once the page is written (learning on): a text the page
    // repeats (a caption's name and a table's cell) is not known on the page itself.
    void Learn(const CString& text, int kind);
    void KeepLearnedTexts();
    void AppendTextObject(COXParserObject* text, _tagTextBlock& block);
    // A long photo gallery between the article's first and last paragraph (a box of its own, its
    // slides' captions no text of the article): 1 when element is one.
    bool IsGalleryInBody(COXParserElement* element, const _tagTextBlock& block) const;
    // Writes the pictures below element, none of its text.
    void WriteGalleryPictures(COXParserElement* element, _tagTextBlock& block, int depth);
    void FindLeadTexts();
    // The outermost block of page furniture (comments, related lists, share bars, navigation,
    // footers) between node and the content container that holds none of the title, the first
    // and the last paragraph; null when there is none.
    COXParserElement* FurnitureAround(COXParserObject* node, bool keepLast) const;
    // Marks the byline, date and meta lines between the title and the first paragraph excluded
    // and keeps their texts for the author and date fields.
    void MarkInfoLines(const _tagTextBlock& zone);
    // The node stands in an element whose class, id or itemprop names a standfirst (inside the
    // content container): a short line before the first paragraph that stays in the body.
    bool InStandfirst(const COXParserObject* node) const;
    // The scorer whose blocks hold the first paragraph: the page's own, else, where the page was
    // not scored (a title hint given), one that scores it now; null when their blocks do not.
    const COXContentScorer* LeadScorer();
    // The child of the picture's and the first paragraph's common ancestor that holds the picture
    // (a side column, a portrait's block).
    COXParserElement* BranchApart(COXParserElement* picture) const;
    // Ends the body at the last paragraph inside the scored blocks when the own steps' last
    // paragraph lies after them (related items, comments, teasers that hold paragraphs too).
    void EndWithScoredBlocks();

    std::vector<std::pair<CString, int>> m_Learned;
    COXStringCompare m_TitleCompare;
    double m_dBestSimilarity = 0;
    COXParserObject* m_pTitle = nullptr;
    // The title candidates before m_pTitle with their similarity, the p whose line holds
    // m_pTitle while that line goes on and the one the last text ran in (null after a block or
    // br).
    std::vector<std::pair<COXParserObject*, double>> m_PriorTitles;
    COXParserElement* m_pTitleLine = nullptr;
    COXParserElement* m_pRunLine = nullptr;
    COXParserObject* m_pFirstParagraph = nullptr;
    COXParserObject* m_pLastParagraph = nullptr;
    // The paragraph element (p) that holds the last paragraph text: its lines after that text
    // (a list written as lines parted by br) end the body.
    COXParserElement* m_pLastBlock = nullptr;
    CString m_strTitleHint;
    int m_nLinkCount = 0;
    COXParserObject* m_pEarlierTitle = nullptr;
    COXParserObject* m_pEarlierFirst = nullptr;
    int m_nEarlierCount = 0;
    int m_bLateTitle = 0;
    int m_nParagraphCount = 0;
    std::vector<COXParserObject*> m_Paragraphs;
    COXParserElement* m_pContainer = nullptr;
    COXParserElement* m_pParagraphChild = nullptr;
    COXParserElement* m_pMainBlock = nullptr;
    // The texts before the first paragraph text on its line (no block or line break between,
    // the title not among them): they start the body with it.
    std::vector<COXParserObject*> m_LeadTexts;
    std::unordered_map<const COXParserElement*, Counters> m_Counters;
    // The blocks of link runs the link-list pass read and whether each holds a sentence.
    std::unordered_map<const COXParserElement*, bool> m_SentenceBlocks;
    // The page scored (without a title hint) or the content container measured, for furniture
    // blocks and the scored body.
    COXContentScorer m_Measure;
    bool m_bMeasured = false;
    bool m_bScored = false;
    // The site's memory left a text out of the body or passed a paragraph over.
    bool m_bMemoryShaped = false;
    // Byline and date lines left out of the body before its first paragraph.
    CStringArray m_InfoLines;
    // The header zone went on past a picture the scored blocks leave out, and the nodes after it.
    bool m_bPastPicture = false;
    std::vector<COXParserObject*> m_PastPicture;
    // BranchApart of each such picture: only lines in them leave the body.
    std::vector<const COXParserElement*> m_PictureBranches;
    // LeadScorer's answer once asked, and the scorer of a page read with a title hint (which is
    // not scored otherwise), kept for the next page.
    bool m_bLeadAsked = false;
    const COXContentScorer* m_pLeadScorer = nullptr;
    std::unique_ptr<COXContentScorer> m_pZoneScorer;
    // The pre elements open around the parse's position (their style is one bit of the parser's).
    int m_nPreDepth = 0;
    // The time elements open around the parse's position (the parser leaves them out of the tree)
    // and the texts read inside one; the element that held the outer one, whose end ends one left
    // open; a start tag written self-closed opens nothing.
    int m_nTimeDepth = 0;
    const COXParserElement* m_pTimeHolder = nullptr;
    bool m_bEmptyStart = false;
    std::vector<const COXParserObject*> m_TimeTexts;
};

using TextParserFactory = COXTextParser* (*)();

// A new recogniser from the installed factory; the caller deletes it.
COXTextParser* CreateTextParser();
// Installs factory (null restores the default) and answers the previous one. Not for use while
// recognition runs on other threads.
TextParserFactory SetTextParserFactory(TextParserFactory factory);

}  // namespace SpiderKParser
