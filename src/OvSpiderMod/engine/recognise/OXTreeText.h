// Small readers of a parsed page tree shared by the page facts and the content scorer: an
// element's text, its class and id hints, and block tags.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXParserElement;
class COXParserObject;

namespace SpiderKParser {

// The texts below element joined with the blanks the page has between them, a blank around each
// block (COXHtmlParser::PartsText), blanks collapsed; at most maxChars.
CString ElementText(const COXParserElement* element, int maxChars);
// The same with each block element's text on lines of its own (no blank lines).
CString ElementLines(const COXParserElement* element, int maxChars);
// ElementLines without the blocks that are lists of links named as furniture (a "related" box of
// other stories' links, a share bar): an article body's text.
CString ArticleLines(const COXParserElement* element, int maxChars);
// +1 when the element's class or id names article content ("article", "content", "post",
// "entry", "story", "body", "text") and no page furniture, -1 when it names page furniture
// ("comment", "footer", "nav", "sidebar", "related", "share", "promo", ...) and no content, else 0.
int ClassHint(const COXParserElement* element);
// True when the element's class or id names page furniture, whatever else it names.
bool HasFurnitureHint(const COXParserElement* element);
// A class or id word of element is or ends with the name of a list of other posts
// ("jp-relatedposts", "related-articles", "related_stories"), not a word only holding it
// ("related-posts-title").
bool HasRelatedListHint(const COXParserElement* element);
// The class or id of element names a photo gallery ("gallery", "slideshow", "carousel").
bool HasGalleryHint(const COXParserElement* element);
// A div, ul, section or figure whose class or id names a photo gallery and that holds ten list
// items and pictures or more (its slides and their captions).
bool IsLongGallery(const COXParserElement* element);
// True when a link below element leads to another page: not within the page ("#...") nor to a
// picture file (a figure's full-size picture). A gallery or figure of such links holds other
// stories' tiles.
bool LinksAway(const COXParserElement* element);
// A shop's box: a div, aside, section, li or figure of 300 characters of text or less holding a
// price ("$129.99", "129,99 €") and a button or a link that asks to buy ("Buy Now", "Add to cart").
bool IsShoppingBox(const COXParserElement* element);
// True when the element or an ancestor is a block of reader comments.
bool IsCommentBlock(const COXParserElement* element);
// True when the page hides the element from view: a hidden attribute, aria-hidden="true", a
// style attribute with display:none or visibility:hidden, or a div of class "collapse" without "show"
// or "in" (folded until the reader opens it).
bool IsHiddenElement(const COXParserElement* element);
// True for the tags that start a line of text (P, DIV, LI, headings, tables, ARTICLE, ...).
bool IsBlockName(const CString& name);
// True for a heading element (H1 to H6); false for null.
bool IsHeading(const COXParserElement* element);
// A line that heads a box of links to more stories in one of several languages ("You may also
// like...", "More from the site", "Lire aussi", "相关阅读"): the whole line, or its start before the
// box's name ("More from "); a line ending in one full stop is a sentence, never such a line.
bool NamesMoreLinks(const CString& line);
// Adds the links inside element to links and sets words when it holds a word outside them;
// stops once it knows of two links and a word.
void CountLinks(const COXParserElement* element, int& links, bool& words);
// The hover card that element opens: element holds one link of its own (the opener, given in
// opener) and its other links all in one child element, the card; null when it holds no such pair.
const COXParserElement* HoverCardOf(const COXParserElement* element,
                                    const COXParserObject** opener = nullptr);

}  // namespace SpiderKParser
