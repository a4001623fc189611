// COXContentScorer: chooses an article body by scoring the blocks of a parsed page, for pages
// where the recogniser's own steps find no article or a poor one. A paragraph scores by its
// length and commas and hands its score to its parent and grandparents; a block's score is
// weighed by its tag, its class and id hints and its link density; the best block takes the
// siblings that continue it. The chosen blocks are written as text (paragraphs on lines of their
// own, CR LF between them) and as simple HTML (with its pictures), leaving out page furniture inside them
// (share bars, link lists, "read more" lines, advertisement captions, cookie notices; of a photo gallery
// only its pictures). The tree must outlive
// the scorer; one thread at a time.
#pragma once

#include <memory_resource>
#include <unordered_map>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXParserElement;
class COXParserObject;

namespace SpiderKParser {

class COXContentScorer {
public:
    // Scores the tree below root; true when a block of article text was found.
    bool Score(COXParserElement* root);
    // Measures one block only (its text, link text and furniture), for LinkDensity and
    // FurnitureShare, without choosing a body.
    void MeasureBlock(COXParserElement* block);
    // The chosen body (empty before a successful Score).
    const CString& GetBodyText() const { return m_strText; }
    const CString& GetBodyHtml() const { return m_strHtml; }
    // The characters of text (not counting blanks) of the chosen blocks.
    int GetBodyLength() const { return m_nLength; }
    // The first heading (H1) of the page, or empty.
    const CString& GetHeading() const { return m_strHeading; }
    COXParserElement* GetHeadingElement() const { return m_pHeading; }
    // Text and link-text characters below an element seen by the last Score (0 when unknown).
    double LinkDensity(const COXParserElement* element) const;
    // True when node lies inside one of the chosen blocks.
    bool InBody(const COXParserObject* node) const;
    // True when an element seen by the last Score or MeasureBlock is a block of page furniture by
    // its tag (navigation, footer, aside, form, ...), its class or id, or its link density (a list
    // or block mostly of links). A header or figure is never furniture here.
    bool IsFurnitureBlock(const COXParserElement* element) const;
    // The share of the text below an element that lies in page furniture (comments, related
    // lists, share bars, ...), 0 when unknown.
    double FurnitureShare(const COXParserElement* element) const;

private:
    struct Stats {
        int text = 0;     // without the furniture below
        int allText = 0;  // with it
        int links = 0;
        int commas = 0;
        double score = 0;
        int hint = 0;      // ClassHint of the element
        int goodText = 0;  // text of the largest block below with a content hint
        bool candidate = false;
        bool skipped = false;
        // A post of another site embedded between the article's paragraphs (IsQuoteWrapper,
        // IsEmbeddedPost), whatever its wrapper's class: no furniture by its class or its links.
        bool quote = false;
        // HasFurnitureHint of the element once asked (-1 before): the paragraphs below a block
        // ask for it again and again.
        mutable signed char furnitureHint = -1;
        // HasRelatedListHint of the element once asked (-1 before).
        mutable signed char relatedHint = -1;
    };
    Stats& Measure(COXParserElement* element, bool inLink, int depth);
    // enclosing: the nearest P at or above element (null for none); the elements below it are
    // part of that paragraph and never a candidate.
    void ScoreParagraphs(COXParserElement* element, int depth, const COXParserElement* enclosing);
    void AddScore(COXParserElement* element, double score);
    void Write(COXParserElement* element, int depth);
    // Ends the paragraph with the line written.
    void WriteLine();
    // Writes the line at a br: the paragraph goes on after it.
    void BreakLine();
    // Writes the line; true when it was furniture ("Advertisement") and left out.
    bool FlushLine();
    void WriteImage(const COXParserElement* image);
    // A photo gallery (class or id) whose text is a small share of the chosen blocks' text.
    bool IsGallery(const COXParserElement* element) const;
    // Writes the pictures below element, none of its text.
    void WriteImages(const COXParserElement* element, int depth);
    bool IsFurniture(const COXParserElement* element) const;
    void FindEndParagraphs(const COXParserElement* element, int depth);
    // The lines below element in the page's order (paragraphs, headings, list items and blocks
    // holding no block), each with text to show, not page furniture.
    void CollectLines(const COXParserElement* element, std::vector<const COXParserElement*>& out,
                      int depth) const;
    // A run of lines each wholly one link that ends the chosen blocks after a line heading a box of
    // more stories ("You may also like...") is other stories' links: the run and its heading go
    // into m_Trailing, which the body leaves out.
    void FindTrailingLinks();
    static bool Inside(const COXParserElement* element, const COXParserElement* ancestor);
    // The element children of element, counted up to two.
    static int ElementChildren(const COXParserElement* element);
    // True when a sibling of element scored as a candidate has element's class (not empty).
    bool HasSiblingOfItsClass(const COXParserElement* element) const;
    // Appends the blocks below element to the chosen ones, in the page's order.
    void CollectInOrder(COXParserElement* element, const std::vector<COXParserElement*>& blocks, int depth);

    // Empties the figures and frees their memory in one go.
    void ClearStats();

    // The map's nodes, one an element of the page, are taken one after the other from large
    // blocks and freed together when the next block is measured, instead of each being a heap
    // block of its own.
    std::pmr::monotonic_buffer_resource m_StatsMemory;
    std::pmr::unordered_map<const COXParserElement*, Stats> m_Stats{&m_StatsMemory};
    std::vector<COXParserElement*> m_Chosen;
    std::vector<const COXParserElement*> m_Trailing;
    // Scoring: a long gallery's captions were left out (skipped), or count (captions: a photo
    // essay), and the text of the paragraphs that scored.
    bool m_bGallerySkipped = false;
    bool m_bGalleryCaptions = false;
    // A photo essay of figures: nothing else scored an article's text, so the captions of the
    // figures (not linking away) count, and the body writes them.
    bool m_bFigureCaptions = false;
    // The figures the last measure passed over (their captions not read).
    int m_nFigures = 0;
    int m_nScoredText = 0;
    // The text of the chosen blocks, while they are written.
    int m_nWritten = 0;
    CString m_strText;
    CString m_strHtml;
    CString m_strLine;
    // The line is text of a PRE block: its white space and line breaks stand as written.
    bool m_bLinePre = false;
    // A paragraph is written without its end tag yet, and the brs since its last line.
    bool m_bParagraphOpen = false;
    int m_nBreaks = 0;
    int m_nLength = 0;
    CString m_strHeading;
    COXParserElement* m_pHeading = nullptr;
    // The first and last paragraphs of the chosen blocks: a block holding one is the article's,
    // whatever its class names.
    const COXParserElement* m_pFirstParagraph = nullptr;
    const COXParserElement* m_pLastParagraph = nullptr;
};

}  // namespace SpiderKParser
