// COXFeedReader: the items of a feed read from its element tree as a feed reader shows them:
// RSS 0.9x and 2.0 (rss/channel/item), RSS 1.0 (rdf:RDF/item) and Atom (feed/entry). Names are
// compared without their namespace prefix and without case. Stateless; any thread may call it.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"

class COXParserElement;

// One item of a feed.
struct COXFeedItem {
    CString strLink;         // the item's page, absolute (xml:base and the feed's address)
    CString strTitle;        // text as a reader shows it: no markup, references read
    CString strDate;         // the date text as written (pubDate, dc:date, published, updated)
    CString strAuthor;       // text (an Atom author's name)
    CString strSource;       // text (an RSS source, an Atom source's title)
    CString strDescription;  // markup: RSS description (or content:encoded), Atom summary or content
    CString strContent;      // markup: the full content (content:encoded, Atom content), else the above
    std::vector<CString> enclosures;  // absolute addresses of the item's enclosures
    // Which of the texts above the item gives an element for, empty or not.
    bool bHasTitle = false;
    bool bHasDate = false;
    bool bHasAuthor = false;
    bool bHasSource = false;
    bool bHasDescription = false;
    bool bHasContent = false;  // a full content of its own (content:encoded, Atom content)
};

class COXFeedReader {
public:
    // True when root holds a feed element (rss, rdf:RDF or feed) among its children.
    static bool IsFeed(const COXParserElement* root);
    // Appends the items of the feed under root, in document order; items without a link keep an
    // empty one. Relative addresses are resolved against the xml:base attributes around them and
    // then pageUrl. False (nothing appended) when root holds no feed.
    static bool ReadItems(const COXParserElement* root, const CString& pageUrl,
                          std::vector<COXFeedItem>& items);
    // A feed date as local time "%Y-%m-%d %H:%M:%S": RFC 822 dates with a zone (GMT, UT, Z, the
    // US zones, a name of one zone such as CET or JST, or +hhmm; a trailing "(CET)" is left out) and ISO 8601
    // dates (2003-06-10T04:00:00Z, +08:00, fractions) are moved from their zone to the process's local time;
    // a date without zone is taken as local; other forms as COXGMTDateTime reads them. Empty or unreadable
    // text gives the current local time.
    static CString LocalDate(const CString& text);
    // Markup as a reader shows it: tags and comments left out, references read once, white
    // space runs as one blank, trimmed.
    static CString HtmlToText(const CString& html);
};
