// COXBBSTempl: a forum template, one row of SYSBBSTEMPL: how to recognise a page made by one kind
// of forum software (rule lists A and B of COXMatch) and how to cut its boards out of it (item
// rules). The properties live in one bag (keys upper-cased, every column of the row kept); the
// rule lists are kept beside it and stored in MatchTemplRule and MatchItemRule as XML:
// MatchTemplRule the bag form of {MATCHRULEA, MATCHRULEB}, each the record-list form of its list
// (PREFIX, SUBFIX, MATCHVAL); MatchItemRule the record-list form of the item rules' bags.
// A text getter answers a pointer into the bag, valid until that key changes.
// Not thread-safe; the template owns its item rules.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvSpiderMod/siterule/OXMatch.h"
#include "OvSpiderMod/siterule/OXMatchBBSItem.h"

namespace SpiderObjects {

class COXBBSTempl {
public:
    // The built-in defaults: PowerdBy "PHPWind", TemplName "PHPWind 6.0", an empty test address
    // (nothing is tried that the user did not name); the other keys unset; empty rule lists.
    COXBBSTempl();
    virtual ~COXBBSTempl();
    COXBBSTempl(const COXBBSTempl&) = delete;
    COXBBSTempl& operator=(const COXBBSTempl&) = delete;

    virtual void SetTemplID(int id);
    virtual int GetTemplID();
    virtual void SetTemplName(const wchar_t* name);
    virtual const wchar_t* GetTemplName();
    virtual void SetPoweredBy(const wchar_t* name);
    virtual const wchar_t* GetPoweredBy();
    virtual void SetTestBBSURL(const wchar_t* url);
    virtual const wchar_t* GetTestBBSURL();
    virtual void SetTemplVer(const wchar_t* version);
    virtual const wchar_t* GetTemplVer();
    virtual void SetMatchTemplRule(const wchar_t* xml);
    virtual const wchar_t* GetMatchTemplRule();
    virtual void SetMatchItemRule(const wchar_t* xml);
    virtual const wchar_t* GetMatchItemRule();
    virtual void SetSiteID(int id);
    virtual int GetSiteID();

    COXObject* GetProperties() { return &m_props; }
    // Replaces the properties with the row's and appends the rules its two XML columns hold (text
    // that is not XML adds nothing); 1. Called once on a new template: the lists are not emptied.
    int Init(COXObject* row);
    // Writes the three rule lists into MatchTemplRule and MatchItemRule; 1.
    int SaveToXML();

    CArray<COXMatch>& GetMatchRulesA() { return m_rulesA; }
    CArray<COXMatch>& GetMatchRulesB() { return m_rulesB; }
    // Owned: the template deletes them.
    CArray<COXMatchBBSItem*>& GetItemRules() { return m_items; }
    // Deletes the item rules and empties all three lists.
    void RemoveAllRules();

private:
    const wchar_t* Text(const wchar_t* key);

    COXObject m_props;
    CArray<COXMatch> m_rulesA;
    CArray<COXMatch> m_rulesB;
    CArray<COXMatchBBSItem*> m_items;
};

}  // namespace SpiderObjects
