// What the recognition of a record page starts from, shared by the gathering run and the site
// wizard's field test so that both recognise a page alike.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;
class IOXSpiderSite;

namespace SpiderRecognition {

// The link's title, or the page's own title (tags removed) when the link's is empty, a number or
// noise.
CString RecognitionTitle(const CString& linkTitle, const CString& page);
// The page's "base href" address; empty when it names none.
CString PageBaseURL(const CString& page);
// Whether recognised values (TEXTCONTENT) hold an article: a picture, or at least
// kMinArticleChars characters of text besides white space. A "page not found" sentence is none.
constexpr int kMinArticleChars = 30;
bool HoldsArticle(const COXObject& recognised);
// Whether every field of the site takes a recognised value: without an article such a site's
// record would hold only the fields' defaults.
bool OnlyRecognisedFields(IOXSpiderSite* site);

}  // namespace SpiderRecognition
