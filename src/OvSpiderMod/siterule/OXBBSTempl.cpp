// Forum templates: the template's bag and rule lists, their XML forms, the item rule and the
// owning template list.
#include "OvSpiderMod/siterule/OXBBSTempl.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/siterule/OXBBSTemplArray.h"

namespace SpiderObjects {

namespace {

// Init reads and SaveToXML writes the two lists under these keys, so a changed key loses the rules
// of templates already stored.
const wchar_t kRuleA[] = L"MATCHRULEA";
const wchar_t kRuleB[] = L"MATCHRULEB";

// Appends to the list without emptying it, so rules that are already there stay in front.
void AppendMatches(const CString& xml, CArray<COXMatch>& rules) {
    if (xml.IsEmpty())
        return;
    COXRecordSet rows;
    rows.RecordsFormXML(xml);
    for (int r = 0; r < rows.GetCount(); ++r) {
        COXObject* row = rows.GetAt(r);
        COXMatch match;
        match.m_strPreFix = row->GetValue(L"PREFIX");
        match.m_strSubFix = row->GetValue(L"SUBFIX");
        match.m_strMatchVal = row->GetValue(L"MATCHVAL");
        rules.Add(match);
    }
}

CString MatchesToXML(CArray<COXMatch>& rules) {
    COXRecordSet rows;
    for (INT_PTR r = 0; r < rules.GetSize(); ++r) {
        // Nothing here deletes the row: from Add on it belongs to the record set.
        auto* row = new COXObject;
        row->SetAt(L"PREFIX", rules[r].m_strPreFix);
        row->SetAt(L"SUBFIX", rules[r].m_strSubFix);
        row->SetAt(L"MATCHVAL", rules[r].m_strMatchVal);
        rows.Add(row);
    }
    return rows.RecordsToXML();
}

}  // namespace

// ---- The item rule.

void COXMatchBBSItem::Init(COXObject* props) {
    // Cleared first, as Append alone would leave behind old properties that props does not name.
    m_props.ClearAll();
    if (props)
        m_props.Append(props);
}

int COXMatchBBSItem::GetInt(const wchar_t* key) const {
    return COXStringHelper::ParseINT(m_props.GetValue(key));
}

// ---- The template.

COXBBSTempl::COXBBSTempl() {
    // These defaults last only until Init, which clears the bag: a row without TemplName leaves
    // the template without that name.
    m_props.SetAt(L"PowerdBy", L"PHPWind");
    m_props.SetAt(L"TemplName", L"PHPWind 6.0");
    m_props.SetAt(L"TestBBSURL", L"");
}

COXBBSTempl::~COXBBSTempl() {
    RemoveAllRules();
}

const wchar_t* COXBBSTempl::Text(const wchar_t* key) {
    // Reads the text stored in the bag, not a copy as from GetValue: a pointer into a local copy
    // would dangle on return.
    return m_props[key].GetString();
}

void COXBBSTempl::SetTemplID(int id) {
    m_props.SetParamValue(L"TemplID", id);
}
int COXBBSTempl::GetTemplID() {
    return COXStringHelper::ParseINT(m_props.GetValue(L"TemplID"));
}
void COXBBSTempl::SetTemplName(const wchar_t* name) {
    // A null name is stored as empty text; the other text setters do the same.
    m_props.SetAt(L"TemplName", name ? name : L"");
}
const wchar_t* COXBBSTempl::GetTemplName() {
    return Text(L"TemplName");
}
void COXBBSTempl::SetPoweredBy(const wchar_t* name) {
    m_props.SetAt(L"PowerdBy", name ? name : L"");
}
const wchar_t* COXBBSTempl::GetPoweredBy() {
    return Text(L"PowerdBy");
}
void COXBBSTempl::SetTestBBSURL(const wchar_t* url) {
    m_props.SetAt(L"TestBBSURL", url ? url : L"");
}
const wchar_t* COXBBSTempl::GetTestBBSURL() {
    return Text(L"TestBBSURL");
}
void COXBBSTempl::SetTemplVer(const wchar_t* version) {
    m_props.SetAt(L"TemplVer", version ? version : L"");
}
const wchar_t* COXBBSTempl::GetTemplVer() {
    return Text(L"TemplVer");
}
void COXBBSTempl::SetMatchTemplRule(const wchar_t* xml) {
    // Changes the stored text alone. The lists A and B keep their rules, and the next SaveToXML
    // overwrites this text from them.
    m_props.SetAt(L"MatchTemplRule", xml ? xml : L"");
}
const wchar_t* COXBBSTempl::GetMatchTemplRule() {
    return Text(L"MatchTemplRule");
}
void COXBBSTempl::SetMatchItemRule(const wchar_t* xml) {
    // As with MatchTemplRule, the item rules in m_items are not rebuilt from the new text.
    m_props.SetAt(L"MatchItemRule", xml ? xml : L"");
}
const wchar_t* COXBBSTempl::GetMatchItemRule() {
    return Text(L"MatchItemRule");
}
void COXBBSTempl::SetSiteID(int id) {
    m_props.SetParamValue(L"SiteID", id);
}
int COXBBSTempl::GetSiteID() {
    return COXStringHelper::ParseINT(m_props.GetValue(L"SiteID"));
}

// The row goes into the bag first, because both rule columns are then read from the bag. An empty
// column is skipped and its list stays as it was.
int COXBBSTempl::Init(COXObject* row) {
    m_props.ClearAll();
    if (row)
        m_props.Append(row);
    const CString rules = m_props.GetValue(L"MatchTemplRule");
    COXObject lists;
    if (!rules.IsEmpty() && COXStringHelper::ParseProperty(rules, &lists, 1)) {
        AppendMatches(lists.GetValue(kRuleA), m_rulesA);
        AppendMatches(lists.GetValue(kRuleB), m_rulesB);
    }
    const CString items = m_props.GetValue(L"MatchItemRule");
    if (!items.IsEmpty()) {
        COXRecordSet rows;
        rows.RecordsFormXML(items);
        for (int r = 0; r < rows.GetCount(); ++r) {
            auto* item = new COXMatchBBSItem;
            // The item fills a bag of its own, so it does not depend on rows, which goes at the
            // end of this block.
            item->Init(rows.GetAt(r));
            m_items.Add(item);
        }
    }
    return 1;
}

// Edits made through GetMatchRulesA, GetMatchRulesB or GetItemRules reach the bag only here, so
// call it before the properties are stored. Whatever the two columns held before is replaced.
int COXBBSTempl::SaveToXML() {
    COXObject lists;
    lists.SetAt(kRuleA, MatchesToXML(m_rulesA));
    lists.SetAt(kRuleB, MatchesToXML(m_rulesB));
    m_props.SetAt(L"MatchTemplRule", lists.ToXML());
    COXRecordSet rows;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i])
            rows.Add(new COXObject(*m_items[i]->GetProperties()));
    m_props.SetAt(L"MatchItemRule", rows.RecordsToXML());
    return 1;
}

void COXBBSTempl::RemoveAllRules() {
    // The list holds plain pointers, so the rules are deleted before RemoveAll forgets them.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i)
        delete m_items[i];
    m_items.RemoveAll();
    m_rulesA.RemoveAll();
    m_rulesB.RemoveAll();
}

// ---- The template list.

COXBBSTemplArray::~COXBBSTemplArray() {
    RemoveAll();
}

void COXBBSTemplArray::RemoveAll() {
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        try {
            delete GetAt(i);
        } catch (...) {
        }
    }
    // The base class is named because a plain RemoveAll() would call this method again without
    // end.
    CArray<COXBBSTempl*>::RemoveAll();
}

}  // namespace SpiderObjects
