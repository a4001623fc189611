// The post-data page's values (key 6 of the site-rule wizard): the site's "PostData" text and its
// name/value pairs, kept in step. The text is cut at "&" (empty pieces skipped); a pair's name
// is the first run of characters other than "=" and its value everything after that run's end,
// so "a=b=c" is a with b=c. Pairs keep their order and duplicate names ("a=1&A=2" stays two
// pairs); the text is written back as "%s=%s" joined by "&", not encoded. Headless; GUI thread.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEPOSTDATA" ("ID_SITEPOSTDATA_<key>").
CString SitePostDataText(const wchar_t* key, const wchar_t* defaultText);

struct PostDataPair {
    CString name;
    CString value;
};

class CPostDataModel {
public:
    // Reads "PostData" (the site is kept, not owned; null is ignored).
    void Load(IOXSpiderSite* site);
    // Stores the text; 1, 0 without a site.
    int Save();
    // Complete with a non-empty text.
    BOOL IsComplete() const { return !m_text.IsEmpty(); }

    // Text to pairs, then the text rebuilt from them (normalised).
    void SetText(const wchar_t* text);
    const CString& GetText() const { return m_text; }
    const std::vector<PostDataPair>& GetPairs() const { return m_pairs; }

    // Appends a pair; FALSE for an empty name (errorText then says how to get the data), and for
    // a name holding "&" or "=" or a value holding "&", which the text would cut apart when read
    // again (errorText says to write "%26" for "&").
    BOOL AddPair(const CString& name, const CString& value);
    // A cell edit: the pair's name (column 0) or value (column 1); FALSE, the pair unchanged, for
    // a text that would be cut apart as above.
    BOOL SetPair(int index, int column, const CString& text);
    void DeletePair(int index);

    CString errorText;

private:
    void RebuildText();

    IOXSpiderSite* m_site = nullptr;
    CString m_text;
    std::vector<PostDataPair> m_pairs;
};

}  // namespace SpiderRuleCfg
