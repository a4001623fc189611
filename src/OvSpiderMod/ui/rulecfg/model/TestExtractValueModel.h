// The value extraction test's values ("TESTEXTRACT"): a source text fetched or pasted, cut into
// record blocks at a loop marker, and one of four extraction methods run on each input, one
// numbered line per input. Nothing is stored. Headless; GUI thread, except FetchSourcePage.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_TESTEXTRACT" ("ID_TESTEXTRACT_<key>").
CString TestExtractText(const wchar_t* key, const wchar_t* defaultText);

enum { TESTEXTRACT_REGEXPR = 0, TESTEXTRACT_FIELDTAG = 1, TESTEXTRACT_CHARACTER = 2, TESTEXTRACT_MARKS = 3 };

class CTestExtractValueModel {
public:
    // Empties blocks, then cuts source at every occurrence of marker (with case): each block runs
    // up to and including an occurrence, every block after the first with the marker in front;
    // the rest after the last occurrence is the last block. "A|B|C" at "|" gives "A|", "|B|",
    // "|C"; no occurrence gives the whole text. An empty source or marker gives no block.
    static void SplitRecords(const CString& source, const CString& marker, CStringArray& blocks);
    // The page at url with postData posted when not empty, through a client of its own; empty
    // when the fetch failed. Any thread.
    static CString FetchSourcePage(const CString& url, const CString& postData);

    // Runs the chosen method on every non-empty input (the blocks when perBlock is set, else the
    // source) into resultText, "%d %s" CR LF per input, empty values kept. FALSE with errorText
    // set (resultText untouched) when a check fails, in the order: source, then the method's boxes.
    BOOL RunExtraction(const CStringArray& blocks);

    CString url;
    CString postData;
    CString source;
    int perBlock = 0;
    CString marker;
    int method = TESTEXTRACT_REGEXPR;
    CString regExpr, fieldTag, character, preFix, subFix;
    int incPreFix = 0, incSubFix = 0;
    CString resultText;
    CString errorText;
};

}  // namespace SpiderRuleCfg
