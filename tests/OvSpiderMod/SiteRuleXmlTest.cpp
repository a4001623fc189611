// The XML form of a site rule: a stored document read as written, a full rule written and read
// back, refused texts, and the reader's mends (record-set keys once, proxies indexed).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"

namespace {

using namespace SpiderObjects;

// An element of a document being built: its text, or its children.
struct Node {
    // Tag name, held as a bare pointer. The nodes in this document are built from string literals,
    // so the pointer outlives the tree.
    const wchar_t* name;
    CString text;
    std::vector<Node> children;
};

// AddElem leaves the new element current, IntoElem makes the following AddElem calls its children,
// and OutOfElem restores the level so that the caller's next node becomes a sibling. Without the
// OutOfElem call, each later section would nest inside the previous one. A leaf returns before
// IntoElem and needs no matching exit.
void Write(COXMarkup& doc, const Node& node) {
    doc.AddElem(node.name, node.text);
    if (node.children.empty())
        return;
    doc.IntoElem();
    for (const Node& child : node.children)
        Write(doc, child);
    doc.OutOfElem();
}

// The document as the markup class writes it: every item text escaped.
CString Document(const Node& root) {
    COXMarkup doc;
    Write(doc, root);
    return doc.GetDoc();
}

// Serializes a property bag to the text form that item elements carry. The result is an XML
// document of its own, so a Bag used as a value inside another Bag is escaped once more at each
// level.
CString Bag(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> pairs) {
    COXObject bag = Row(pairs);
    return COXStringHelper::toString(&bag);
}

// A leaf element whose text is a serialized bag. Tests also pass broken text here to imitate a
// damaged item.
Node Item(const wchar_t* name, CString bag) {
    return Node{name, bag, {}};
}

// Sorting makes two bags comparable by content, whatever order the map hands out its entries in.
std::vector<std::pair<CString, CString>> Pairs(const COXObject& bag) {
    std::vector<std::pair<CString, CString>> pairs;
    POSITION pos = bag.GetStartPosition();
    while (pos) {
        CString key, value;
        bag.GetNextAssoc(pos, key, value);
        pairs.emplace_back(key, value);
    }
    std::sort(pairs.begin(), pairs.end());
    return pairs;
}

// Sorts within each bag but keeps the order of the list, so comparing two results also catches
// items that came back in a different order.
template <class Item>
std::vector<std::vector<std::pair<CString, CString>>> ListBags(CArray<Item*>& items) {
    std::vector<std::vector<std::pair<CString, CString>>> bags;
    for (Item* item : items)
        bags.push_back(Pairs(*item->GetProps()));
    return bags;
}

// The names of the root's children, in order.
std::vector<CString> Sections(const CString& xml) {
    COXMarkup doc;
    EXPECT_TRUE(doc.SetDoc(xml));
    std::vector<CString> names;
    EXPECT_TRUE(doc.FindElem(L"ROOT"));
    doc.IntoElem();
    while (doc.FindElem()) {
        names.push_back(doc.GetTagName());
        // Looks inside the section through a copy, because entering it with the original would
        // move the cursor and the outer loop would lose its place among the root's children.
        COXMarkup section(doc);
        section.IntoElem();
        // The info element holds its bag as text, and the fields section is left out of the check,
        // so neither name gets a plus sign even when fields were written.
        if (names.back() != L"SPIDERSITEINFO" && names.back() != L"SPIDERSITEFIELDS" && section.FindElem())
            names.back() += L"+";  // has children
    }
    return names;
}

// Builds rules and their list items by numeric class id. The tests either load a document
// assembled by hand, which pins the stored format, or save a rule and load it again, which checks
// that writer and reader agree.
class SiteRuleXmlTest : public SpiderModTest {
protected:
    Owned<IOXSpiderSite> NewRule() { return Make<IOXSpiderSite>(6001); }

    // Creates an item, fills it from the row and appends it. release() gives up the local
    // ownership, so afterwards the list holds the raw pointer. The row is taken by value so that a
    // temporary can be passed while InitProps still gets an address.
    template <class I>
    I* Add(CArray<I*>& list, int classId, COXObject row) {
        I* item = Make<I>(classId).release();
        item->InitProps(&row);
        list.Add(item);
        return item;
    }
};

// The document is put together by hand rather than with SaveToXML, so a change made alike in
// writer and reader still fails here. It also has no RECDFIELDFILTERS section, which must not
// hinder the load.
TEST_F(SiteRuleXmlTest, StoredDocumentReadsAsWritten) {
    Node root{L"ROOT", L"", {}};
    // SYSRESID 7 is the sheet id that the first field, stored with an empty SHEETID, ends up with.
    // PAM_SEARCHPARAMS is a bag within the bag and carries the value for a parameter declared in a
    // later section.
    root.children.push_back(
        Item(L"SPIDERSITEINFO", Bag({{L"SiteName", L"新闻站"},
                                     {L"SYSRESID", L"7"},
                                     {L"NeedCheckHtmlPage", L"0"},
                                     {L"PAM_SEARCHPARAMS", Bag({{L"KEYWORDS", L"体育"}})}})));
    // Label words and find/replace items are siblings that follow their field, not children of it.
    // The reader has to tie them to the field just before them, and when that field is skipped as
    // a duplicate, they must be dropped too instead of landing on the field kept earlier.
    root.children.push_back(
        Node{L"SPIDERSITEFIELDS",
             L"",
             {
                 Item(L"SPIDERSITEFIELD",
                      Bag({{L"FIELDNAME", L" 标题 "}, {L"SHEETID", L""}, {L"ExtractFieldMethod", L"1"}})),
                 Node{L"FIELD_LABELWORDS", L"", {Item(L"FIELD_LABELWORD", Bag({{L"Keywords", L"a,b"}}))}},
                 Node{L"FIELD_FINDREPLACE",
                      L"",
                      {Item(L"REPLACEITEM",
                            Bag({{L"FINDSTR", L"<b>"}, {L"REPLACESTR", L"&"}, {L"REGEXPRMODE", L"1"}}))}},
                 // Same trimmed name and sheet: skipped with its items.
                 Item(L"SPIDERSITEFIELD", Bag({{L"FIELDNAME", L"标题"}, {L"SHEETID", L"7"}})),
                 Node{L"FIELD_LABELWORDS", L"", {Item(L"FIELD_LABELWORD", Bag({{L"Keywords", L"lost"}}))}},
                 Node{L"FIELD_FINDREPLACE", L"", {Item(L"REPLACEITEM", Bag({{L"FINDSTR", L"lost"}}))}},
             }});
    root.children.push_back(
        Node{L"SITESEARCHPARAMS", L"", {Item(L"SITESEARCHPARAM", Bag({{L"ParamName", L"keywords"}}))}});
    root.children.push_back(
        Node{L"SPIDERSITEURLFILTERS",
             L"",
             {Item(L"URLFILTER", Bag({{L"FilterPosition", L"2"}, {L"FilterKeywords", L"x"}}))}});
    // An empty section in the middle must not keep the proxies and parameters after it from being
    // read.
    root.children.push_back(Node{L"SPIDERSITEPAGES", L"", {}});
    root.children.push_back(
        Node{L"SPIDERSITEPROXIES",
             L"",
             {Item(L"PROXY", Bag({{L"ProxyServer", L"127.0.0.1"}, {L"ProxyPort", L"3128"}}))}});
    // Each parameter is named after the section that holds it, so the checks at the end can tell
    // which section filled which list.
    for (const wchar_t* section :
         {L"EXTRURLPARAMS", L"EXTRLISTPARAMS", L"EXTRPAGEPARAMS", L"EXTRLOGONPARAMS"})
        root.children.push_back(Node{section, L"", {Item(L"PARAM", Bag({{L"ParamName", section}}))}});
    CString xml = Document(root);
    ASSERT_GE(xml.Find(L"&lt;ROOT&gt;"), 0);  // item documents are text

    auto rule = NewRule();
    ASSERT_EQ(rule->LoadFromXML(xml), 1);
    EXPECT_EQ(rule->GetSiteName(), L"新闻站");

    ASSERT_EQ(rule->GetSiteFields().GetSize(), 1);
    ISpiderSiteField* field = rule->GetSiteFields()[0];
    // The stored SHEETID is empty, so the field takes 7 from the rule's SYSRESID. That also makes
    // the second field, stored with sheet 7, a duplicate.
    EXPECT_EQ(field->GetSheetID(), 7);
    // The name keeps its spaces as stored, while the lookup below finds the field by the trimmed
    // name. Trimming belongs to the key, not to the property.
    EXPECT_EQ(field->GetFieldName(), L" 标题 ");
    EXPECT_EQ(rule->FindSiteField(L"标题", 7), field);
    ASSERT_EQ(field->GetLabelWords().GetSize(), 1);
    EXPECT_EQ(field->GetLabelWords()[0]->GetProps()->GetValue(L"KEYWORDS"), L"a,b");
    ASSERT_EQ(field->GetFindReplaceItems().GetSize(), 1);
    // The markup characters went through two layers of escaping, the item's own document and the
    // outer one, and must come out as plain text.
    EXPECT_EQ(field->GetFindReplaceItems()[0].m_strFindStr, L"<b>");
    EXPECT_EQ(field->GetFindReplaceItems()[0].m_strReplaceStr, L"&");
    EXPECT_EQ(field->GetFindReplaceItems()[0].m_nRegExprMode, 1);
    EXPECT_EQ(rule->GetHasAutoRegField(), 1);

    // The info element stores NeedCheckHtmlPage as 0, yet the loaded rule answers 1. The document
    // also holds a URL filter with FilterPosition 2.
    EXPECT_EQ(rule->GetNeedCheckHtmlPage(), 1);
    // The value stands in the info element, ahead of the section that creates the parameter, so it
    // can be applied only once that parameter exists. The names differ in case, KEYWORDS against
    // keywords, and still match.
    ISiteSearchParam* param = rule->FindSearchParam(L"KEYWORDS");
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->GetParamValue(), L"体育");
    EXPECT_EQ(rule->GetSiteProxies()->GetProxies().GetSize(), 1);

    // The parameter sections stay crossed as stored rules have them.
    EXPECT_EQ(rule->GetExtrURLParams()[0]->GetParamName(), L"EXTRURLPARAMS");
    // What is stored under EXTRLISTPARAMS goes to the page parameters, and EXTRPAGEPARAMS goes to
    // the list parameters. Uncrossing reader and writer together would still pass the round trip
    // below but would swap the two lists of rules already stored.
    EXPECT_EQ(rule->GetExtrPageParams()[0]->GetParamName(), L"EXTRLISTPARAMS");
    EXPECT_EQ(rule->GetExtrListParams()[0]->GetParamName(), L"EXTRPAGEPARAMS");
    EXPECT_EQ(rule->GetExtrLogonParams()[0]->GetParamName(), L"EXTRLOGONPARAMS");
}

// Sections are written even when they have no items, and none of the names here carries the plus
// sign. The sequence matters as well, because the reader loses sections that stand out of order.
TEST_F(SiteRuleXmlTest, EmptyRuleWritesTheInfoAndTenEmptySections) {
    auto rule = NewRule();
    EXPECT_EQ(Sections(rule->SaveToXML()),
              (std::vector<CString>{L"SPIDERSITEINFO", L"SPIDERSITEFIELDS", L"SITESEARCHPARAMS",
                                    L"SPIDERSITEURLFILTERS", L"SPIDERSITEPAGES", L"SPIDERSITEPROXIES",
                                    L"EXTRURLPARAMS", L"EXTRLISTPARAMS", L"EXTRPAGEPARAMS",
                                    L"RECDFIELDFILTERS", L"EXTRLOGONPARAMS"}));
}

// Fills each list with values that can be told apart, saves, loads into a second rule and compares
// the two. The list comparisons are sensitive to order.
TEST_F(SiteRuleXmlTest, FullRuleWritesElevenSectionsAndReadsBackEqual) {
    auto rule = NewRule();
    // The site name contains angle brackets, an ampersand and quotes, so a missed escape breaks
    // the document or changes the value.
    COXObject settings =
        Row({{L"SiteName", L"a <b> & \"c\""}, {L"SYSRESID", L"3"}, {L"MaxSpiderDepth", L"2"}});
    rule->InitProps(&settings);
    rule->SetNeedCheckHtmlPage(1);
    for (const wchar_t* name : {L"title", L"body"}) {
        // The last argument is the sheet id, the 3 used with FindSiteField after loading. The
        // field must be non-null before it is filled.
        ISpiderSiteField* field = rule->AddSiteField(name, 1, 3);
        ASSERT_NE(field, nullptr);
        field->SetExtractParam1(L"<div class=\"x\">");
        // The first label word and the first replacement text repeat the field's name, so items
        // attached to the wrong field show up as a difference.
        Add(field->GetLabelWords(), 6008, Row({{L"Keywords", name}, {L"TextColor", L"255"}}));
        Add(field->GetLabelWords(), 6008, Row({{L"Keywords", L"second"}}));
        field->GetFindReplaceItems().Add(_tagFindReplaceItem{L"&nbsp;", name, 0});
        field->GetFindReplaceItems().Add(_tagFindReplaceItem{L"\\s+", L" ", 1});
    }
    Add(rule->GetSiteSearchParams(), 6013, Row({{L"ParamName", L"q"}, {L"ParamValue", L"v"}}));
    // Positions 2 and then 1 are deliberately not ascending, so a reader or writer that sorted the
    // filters would fail the comparison.
    Add(rule->GetURLFilters(), 6006, Row({{L"FilterPosition", L"2"}}));
    Add(rule->GetURLFilters(), 6006, Row({{L"FilterPosition", L"1"}}));
    Add(rule->GetSitePages(), 6004, Row({{L"PageURL", L"http://a/{1,3}"}}));
    Add(rule->GetExtrURLParams(), 6005, Row({{L"ParamName", L"u"}}));
    // The page list gets p and the list parameters get l, so crossing the sections on one side
    // alone would exchange them and fail.
    Add(rule->GetExtrPageParams(), 6005, Row({{L"ParamName", L"p"}}));
    Add(rule->GetExtrListParams(), 6005, Row({{L"ParamName", L"l"}}));
    Add(rule->GetRecdFieldFilters(), 6007, Row({{L"FilterKeywords", L"k"}}));
    Add(rule->GetExtrLogonParams(), 6005, Row({{L"ParamName", L"o"}}));
    COXObject proxyRow = Row({{L"ProxyServer", L"127.0.0.1"}, {L"ProxyPort", L"8080"}});
    ASSERT_NE(rule->GetSiteProxies()->AddProxy(&proxyRow), nullptr);

    CString xml = rule->SaveToXML();
    // The plus signs show that the items were written inside their sections. SPIDERSITEFIELDS has
    // none because the helper does not look into it, so the fields are checked after loading.
    EXPECT_EQ(Sections(xml),
              (std::vector<CString>{L"SPIDERSITEINFO", L"SPIDERSITEFIELDS", L"SITESEARCHPARAMS+",
                                    L"SPIDERSITEURLFILTERS+", L"SPIDERSITEPAGES+", L"SPIDERSITEPROXIES+",
                                    L"EXTRURLPARAMS+", L"EXTRLISTPARAMS+", L"EXTRPAGEPARAMS+",
                                    L"RECDFIELDFILTERS+", L"EXTRLOGONPARAMS+"}));

    auto back = NewRule();
    ASSERT_EQ(back->LoadFromXML(xml), 1);
    EXPECT_EQ(Pairs(*back->GetProps()), Pairs(*rule->GetProps()));
    ASSERT_EQ(back->GetSiteFields().GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        ISpiderSiteField* original = rule->GetSiteFields()[i];
        ISpiderSiteField* read = back->GetSiteFields()[i];
        SCOPED_TRACE(original->GetFieldName().str());
        EXPECT_EQ(Pairs(*read->GetProps()), Pairs(*original->GetProps()));
        EXPECT_EQ(ListBags(read->GetLabelWords()), ListBags(original->GetLabelWords()));
        // Decimal 255 is 0x0000FF, with red in the low byte as in a Windows COLORREF. Written red
        // first, it reads FF0000.
        EXPECT_EQ(read->GetLabelWords()[0]->GetTextColorHex(), L"FF0000");
        ASSERT_EQ(read->GetFindReplaceItems().GetSize(), 2);
        for (int j = 0; j < 2; ++j) {
            EXPECT_EQ(read->GetFindReplaceItems()[j].m_strFindStr,
                      original->GetFindReplaceItems()[j].m_strFindStr);
            EXPECT_EQ(read->GetFindReplaceItems()[j].m_strReplaceStr,
                      original->GetFindReplaceItems()[j].m_strReplaceStr);
            EXPECT_EQ(read->GetFindReplaceItems()[j].m_nRegExprMode,
                      original->GetFindReplaceItems()[j].m_nRegExprMode);
        }
        // Finding the same pointer shows that loading also makes fields reachable by name and
        // sheet, not just present in the list.
        EXPECT_EQ(back->FindSiteField(original->GetFieldName(), 3), read);
    }
    EXPECT_EQ(ListBags(back->GetSiteSearchParams()), ListBags(rule->GetSiteSearchParams()));
    EXPECT_EQ(ListBags(back->GetURLFilters()), ListBags(rule->GetURLFilters()));
    EXPECT_EQ(ListBags(back->GetSitePages()), ListBags(rule->GetSitePages()));
    EXPECT_EQ(ListBags(back->GetExtrURLParams()), ListBags(rule->GetExtrURLParams()));
    EXPECT_EQ(ListBags(back->GetExtrPageParams()), ListBags(rule->GetExtrPageParams()));
    EXPECT_EQ(ListBags(back->GetExtrListParams()), ListBags(rule->GetExtrListParams()));
    EXPECT_EQ(ListBags(back->GetRecdFieldFilters()), ListBags(rule->GetRecdFieldFilters()));
    EXPECT_EQ(ListBags(back->GetExtrLogonParams()), ListBags(rule->GetExtrLogonParams()));
    EXPECT_EQ(ListBags(back->GetSiteProxies()->GetProxies()), ListBags(rule->GetSiteProxies()->GetProxies()));
    // The parameter was stored as q and is looked up as Q, so the lookup after loading must ignore
    // case.
    EXPECT_EQ(back->FindSearchParam(L"Q"), back->GetSiteSearchParams()[0]);
}

// A load that answers 0 must not have cleared anything first. The rule gets a name and a field
// beforehand, and both must survive the failed call.
TEST_F(SiteRuleXmlTest, EmptyAndMalformedTextAnswerZeroAndLeaveTheRule) {
    struct Case {
        const char* name;
        const wchar_t* text;
        // Text that some log line must contain. The entry for broken XML ends after the colon, so
        // whatever follows it is not pinned.
        const wchar_t* logLine;
    } cases[] = {
        {"empty", L"", L"Load Spider Site From XML Error XML is Empty"},
        {"not XML", L"<ROOT><SPIDERSITEINFO>", L"Load Spider Site From XML Error: "},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The capture has to exist before LoadFromXML runs, or the message would be missed.
        AppLogCapture log;
        auto rule = NewRule();
        rule->SetSiteName(L"kept");
        rule->AddSiteField(L"f", 1, 1);
        EXPECT_EQ(rule->LoadFromXML(row.text), 0);
        EXPECT_EQ(rule->GetSiteName(), L"kept");
        EXPECT_EQ(rule->GetSiteFields().GetSize(), 1);
        std::vector<CString> lines = log.WideLines();
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                                [&](const CString& line) { return line.Find(row.logLine) >= 0; }));
    }
}

// The reader looks for sections in a fixed order and moves forward only. Finding SITESEARCHPARAMS
// passes the pages, so the later search for them comes up empty, yet that miss does not stop
// EXTRLOGONPARAMS from being found. The missing info element does not fail the load either.
TEST_F(SiteRuleXmlTest, SectionOutOfOrderLosesTheSectionsItJumpedOver) {
    CString xml = Document(
        Node{L"ROOT",
             L"",
             {Node{L"SPIDERSITEPAGES", L"", {Item(L"SPIDERSITEPAGE", Bag({{L"PageURL", L"p"}}))}},
              Node{L"SITESEARCHPARAMS", L"", {Item(L"SITESEARCHPARAM", Bag({{L"ParamName", L"q"}}))}},
              Node{L"EXTRLOGONPARAMS", L"", {Item(L"PARAM", Bag({{L"ParamName", L"o"}}))}}}});
    auto rule = NewRule();
    ASSERT_EQ(rule->LoadFromXML(xml), 1);
    // The search parameters come first in the section order; the pages stood before them.
    EXPECT_EQ(rule->GetSiteSearchParams().GetSize(), 1);
    EXPECT_EQ(rule->GetSitePages().GetSize(), 0);
    EXPECT_EQ(rule->GetExtrLogonParams().GetSize(), 1);
}

// A broken item does not fail the whole load. It counts as a bag without properties, and the
// result depends on its kind: a field without a name is dropped, while a page is kept with nothing
// in it.
TEST_F(SiteRuleXmlTest, MalformedItemReadsAsAnEmptyBag) {
    CString xml =
        Document(Node{L"ROOT",
                      L"",
                      {Item(L"SPIDERSITEINFO", Bag({{L"SiteName", L"s"}})),
                       Node{L"SPIDERSITEFIELDS", L"", {Item(L"SPIDERSITEFIELD", L"<ROOT><FIELDNAME>")}},
                       Node{L"SPIDERSITEPAGES", L"", {Item(L"SPIDERSITEPAGE", L"<x")}}}});
    auto rule = NewRule();
    ASSERT_EQ(rule->LoadFromXML(xml), 1);
    EXPECT_EQ(rule->GetSiteFields().GetSize(), 0);
    ASSERT_EQ(rule->GetSitePages().GetSize(), 1);
    EXPECT_EQ(rule->GetSitePages()[0]->GetProps()->GetCount(), 0);
}

// The record-set keys used to stay in the bag, so each write and read of the rule added their
// page models, find/replace items and URL filters once more.
TEST_F(SiteRuleXmlTest, RecordSetKeysConvertOnceAcrossTwoRounds) {
    CString replaces =
        L"<ROOT><RECORD><RECORD_ITEM><FINDSTR>a</FINDSTR><REPLACESTR>b</REPLACESTR>"
        L"<REGEXPRMODE>1</REGEXPRMODE></RECORD_ITEM></RECORD></ROOT>";
    // The row belongs to the record set, so it is filled in place through the pointer. The
    // find/replace text is itself a record set stored as one value of that row.
    COXRecordSet fields;
    COXObject* fieldRow = fields.GetAt(fields.AddRecord(L""));
    fieldRow->SetAt(L"FIELDNAME", L"title");
    fieldRow->SetAt(L"SHEETID", L"3");
    fieldRow->SetAt(L"ExtractParam1", L"<h1>");
    fieldRow->SetAt(L"FIELD_FINDREPLACE", replaces);
    // The title field appears twice, in PAM_FIELDSEXTRACT with sheet 3 and in SPIDERSITEFIELDS
    // without a sheet. The empty sheet falls back to SYSRESID 3, so both mean one field, and the
    // properties from the record set must end up on it.
    CString xml = Document(Node{
        L"ROOT",
        L"",
        {Item(L"SPIDERSITEINFO",
              Bag({{L"SYSRESID", L"3"},
                   {L"PAM_SPIDERURLPAGES",
                    L"<ROOT><RECORD><RECORD_ITEM><PAGEURL>http://a/</PAGEURL></RECORD_ITEM></RECORD></ROOT>"},
                   {L"PAM_FIELDSEXTRACT", fields.RecordsToXML()},
                   {L"PAM_SITEURLFILTERS",
                    L"<ROOT><RECORD><RECORD_ITEM><FILTERPOSITION>2</FILTERPOSITION></RECORD_ITEM></RECORD></"
                    L"ROOT>"},
                   {L"PAM_PRESETVALUES", Bag({{L"AREA", L"north"}})}})),
         Node{L"SPIDERSITEFIELDS", L"", {Item(L"SPIDERSITEFIELD", Bag({{L"FIELDNAME", L"title"}}))}}}});

    // Round one reads the document built by hand and round two reads what round one saved. A key
    // that stayed in the bag would be converted again, giving two pages or two filters in the
    // second round.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        auto rule = NewRule();
        ASSERT_EQ(rule->LoadFromXML(xml), 1);
        EXPECT_EQ(rule->GetSitePages().GetSize(), 1);
        EXPECT_EQ(rule->GetURLFilters().GetSize(), 1);
        EXPECT_EQ(rule->GetNeedCheckHtmlPage(), 1);
        ASSERT_EQ(rule->GetSiteFields().GetSize(), 1);
        EXPECT_EQ(rule->GetSiteFields()[0]->GetFindReplaceItems().GetSize(), 1);
        EXPECT_EQ(rule->GetSiteFields()[0]->GetProps()->GetValue(L"EXTRACTPARAM1"), L"<h1>");
        // The converted key reads as empty after loading, so the page lives in the page list
        // alone. The preset values checked next are not a record set and must survive both rounds.
        EXPECT_EQ(rule->GetProps()->GetValue(L"PAM_SPIDERURLPAGES"), L"");
        EXPECT_EQ(rule->GetPresetValues()->GetValue(L"AREA"), L"north");
        xml = rule->SaveToXML();
    }
}

// Proxies read from a rule used to stay out of the pool's index: HasProxy missed them and
// AddProxy added a duplicate.
TEST_F(SiteRuleXmlTest, ProxyReadFromXmlIsIndexed) {
    // The same proxy is stored twice. The reader keeps both in the list, so the size is 2,
    // although they share one identity in the index.
    CString proxy = Bag({{L"ProxyServer", L"127.0.0.1"}, {L"ProxyPort", L"8080"}, {L"ProxyUserName", L"u"}});
    CString xml = Document(Node{
        L"ROOT", L"", {Node{L"SPIDERSITEPROXIES", L"", {Item(L"PROXY", proxy), Item(L"PROXY", proxy)}}}});
    auto rule = NewRule();
    ASSERT_EQ(rule->LoadFromXML(xml), 1);
    ISpiderProxies* pool = rule->GetSiteProxies();
    ASSERT_EQ(pool->GetProxies().GetSize(), 2);
    COXObject row = Row({{L"ProxyServer", L"127.0.0.1"}, {L"ProxyPort", L"8080"}, {L"ProxyUserName", L"u"}});
    EXPECT_EQ(pool->HasProxy(&row), 1);
    // Null here means the proxy is already known, and nothing is added.
    EXPECT_EQ(pool->AddProxy(&row), nullptr);
    EXPECT_EQ(pool->FreeProxy(&row), 1);
    // Removing the unindexed duplicate keeps the first one found.
    EXPECT_EQ(pool->RemoveProxy(pool->GetProxies()[1]), 1);
    // Both entries look alike to the index, so a removal that went by the proxy's values instead
    // of the object would also have unlisted the first one.
    EXPECT_EQ(pool->HasProxy(&row), 1);
}

// Values are handed to declared parameters by name, ignoring case. OTHER has no declared
// parameter, so its value creates none and the list stays at one.
TEST_F(SiteRuleXmlTest, SearchValuesFindParametersWithoutCase) {
    CString xml = Document(Node{
        L"ROOT",
        L"",
        {Item(L"SPIDERSITEINFO", Bag({{L"PAM_SEARCHPARAMS", Bag({{L"KEYWORDS", L"k"}, {L"OTHER", L"o"}})}})),
         Node{L"SITESEARCHPARAMS", L"", {Item(L"SITESEARCHPARAM", Bag({{L"ParamName", L"KeyWords"}}))}}}});
    auto rule = NewRule();
    ASSERT_EQ(rule->LoadFromXML(xml), 1);
    EXPECT_EQ(rule->GetSiteSearchParams().GetSize(), 1);
    EXPECT_EQ(rule->FindSearchParam(L"keywords")->GetParamValue(), L"k");
    EXPECT_EQ(rule->FindSearchParam(L"OTHER"), nullptr);
    // Unlike the record-set keys, this one stays in the bag after loading. Applying it again sets
    // the same value and does not add items.
    EXPECT_NE(rule->GetProps()->GetValue(L"PAM_SEARCHPARAMS"), L"");
}

// The log-on and proxy passwords and the log-on's post data never stand in the clear in the rule's document;
// a rule stored with them in the clear reads as before.
TEST_F(SiteRuleXmlTest, PasswordsAreWrittenEncryptedAndReadBack) {
    auto rule = NewRule();
    rule->SetLogonUser(L"reader");
    // Mixes Latin and Chinese characters, so the encryption must carry wide text through
    // unchanged.
    rule->SetLogonPswd(L"secret pass 密码");
    rule->SetSiteLoginData(L"user=reader&pass=secret+word");
    COXObject proxy =
        Row({{L"ProxyServer", L"127.0.0.1"}, {L"ProxyPort", L"8080"}, {L"ProxyUserPswd", L"proxy pw"}});
    ASSERT_NE(rule->GetSiteProxies()->AddProxy(&proxy), nullptr);
    const CString xml = rule->SaveToXML();
    // The word secret occurs in both the log-on password and the post data, so one search covers
    // the two. Find answers -1 when the text is absent.
    for (const wchar_t* secret : {L"secret", L"proxy pw"})
        EXPECT_EQ(xml.Find(secret), -1) << xml.ToUtf8();
    // The user name stays readable, which shows that the log-on settings were really written and
    // the searches above did not pass on an empty document.
    EXPECT_NE(xml.Find(L"reader"), -1);

    auto back = NewRule();
    ASSERT_EQ(back->LoadFromXML(xml), 1);
    // The getters return the original text, so callers never deal with the encrypted form.
    EXPECT_EQ(back->GetLogonPswd(), L"secret pass 密码");
    EXPECT_EQ(back->GetSiteLoginData(), L"user=reader&pass=secret+word");
    ASSERT_EQ(back->GetSiteProxies()->GetProxies().GetSize(), 1);
    EXPECT_EQ(back->GetSiteProxies()->GetProxies()[0]->GetProps()->GetValue(L"ProxyUserPswd"), L"proxy pw");

    // A password stored in the clear must come back as it stands. The reader therefore has to tell
    // the two forms apart and not try to decrypt whatever it finds.
    auto old = NewRule();
    ASSERT_EQ(
        old->LoadFromXML(Document(Node{
            L"ROOT", L"", {Item(L"SPIDERSITEINFO", Bag({{L"LogonPswd", L"clear"}, {L"SiteName", L"s"}}))}})),
        1);
    EXPECT_EQ(old->GetLogonPswd(), L"clear");
}

}  // namespace
