// The forum template page's values (key 2 of the site-rule wizard in forum-template mode,
// "BBSTEMPLRULE"): the template's name, publisher, version and test address, the test account of
// the template's site, and the two lists of match rules, a working copy that reaches the template
// only through Save; with the match test and what the forum windows share: a forum page fetched
// with a client of its own and the boards of a record set. Headless; the fetch is a worker-thread
// call, the rest GUI thread.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/siterule/OXMatch.h"

class COXRecordSet;
class IOXSpiderSite;
namespace SpiderObjects {
class COXBBSTempl;
}

namespace SpiderRuleCfg {

// "ID_<word>_<key>" of section "SPIDERCLIENT_<word>".
CString ForumPageText(const wchar_t* word, const wchar_t* key, const wchar_t* defaultText);

// A forum page fetched with an HTTP client of its own (never the crawler's, which a running
// gathering holds). Worker thread.
struct ForumPage {
    BOOL ok = FALSE;  // fetched, with text
    CString address;  // after redirections
    CString text;
};
ForumPage FetchForumPage(const CString& address);

// One board (channel) of a forum as the lists show it.
struct ForumBoard {
    CString name;
    CString url;
    BOOL ticked = FALSE;
};
// The records with both "FORUMNAME" and "FORUMURL", in record order, unticked.
std::vector<ForumBoard> BoardsOf(COXRecordSet& records);

// The match test of a template's two rule lists against a page.
class CForumMatchTest {
public:
    static constexpr const wchar_t* kMatched = L"符合论坛匹配规则";
    static constexpr const wchar_t* kNotMatched = L"不符合论坛匹配规则";

    // List A must have a satisfied row (only the first one counts); then list B must be empty or
    // have one. Answers kMatched or kNotMatched.
    static CString Test(const CString& page, const CArray<SpiderObjects::COXMatch>& a,
                        const CArray<SpiderObjects::COXMatch>& b);
    // The text between the rule's marks (first occurrence, case ignored) holds its match value
    // (case ignored); never for an empty value or match value.
    static BOOL Satisfies(const CString& page, const SpiderObjects::COXMatch& rule);
};

class CBBSTemplMatchRuleModel {
public:
    // The example a new page shows until a template is loaded.
    CBBSTemplMatchRuleModel();

    // The rule dialog's values for a new rule.
    static SpiderObjects::COXMatch DefaultRule();

    // Keeps both (not owned) and reads them; nothing when either is null.
    void Load(SpiderObjects::COXBBSTempl* templ, IOXSpiderSite* site);
    // Stores the fields and the two lists (the template's lists replaced, the account into the
    // site); 0 without a template or site, or without a test address (errorText says so, nothing
    // stored).
    int Save();
    SpiderObjects::COXBBSTempl* GetTemplate() const { return m_templ; }

    CString templName;
    CString poweredBy;
    CString templVer;
    CString testURL;
    CString logonUser;
    CString logonPswd;
    CArray<SpiderObjects::COXMatch> rulesA;
    CArray<SpiderObjects::COXMatch> rulesB;
    CString errorText;

private:
    SpiderObjects::COXBBSTempl* m_templ = nullptr;
    IOXSpiderSite* m_site = nullptr;
};

}  // namespace SpiderRuleCfg
