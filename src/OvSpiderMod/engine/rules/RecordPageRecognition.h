// What the recognition of a record page starts from, shared by the gathering run and the site
// wizard's field test so that both recognise a page alike.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace SpiderRecognition {

// The link's title, or the page's own title (tags removed) when the link's is empty, a number or
// noise.
CString RecognitionTitle(const CString& linkTitle, const CString& page);
// The page's "base href" address; empty when it names none.
CString PageBaseURL(const CString& page);

}  // namespace SpiderRecognition
