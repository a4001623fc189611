// Resource templates, their dictionary, fields and links, and status dictionaries, loaded from
// fixture rows.
#include <gtest/gtest.h>

#include <functional>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/SysResLink.h"
#include "OvComClient/metadata/SysResObject.h"
#include "OvComClient/metadata/SysStatusDict.h"
#include "OvComClient/metadata/SysTableField.h"
#include "common/FakeTemplateMetadata.h"
#include "common/FakeWinApp.h"
#include "common/ServiceCaches.h"

// Texts in test messages as UTF-8.
inline void PrintTo(const CString& text, std::ostream* os) {
    *os << '"' << text.ToUtf8().GetString() << '"';
}

namespace {

// The elements of an initializer list are constant and gone after the call, so each row is copied
// to the heap before the set takes its pointer. The caller owns the set and must keep it alive
// while a loader reads from it.
std::unique_ptr<COXRecordSet> Rows(std::initializer_list<COXObject> rows) {
    auto set = std::make_unique<COXRecordSet>();
    for (const COXObject& row : rows)
        set->Add(new COXObject(row));
    return set;
}

// Descriptors are given up through Release and not through delete, so the smart pointer needs its
// own deleter. It also releases the template when a failed ASSERT leaves a test early.
struct ReleaseTemplate {
    void operator()(IResObject* resObject) const { resObject->Release(); }
};
using TemplatePtr = std::unique_ptr<IResObject, ReleaseTemplate>;

// ---- Typed readings, the same on every descriptor class ----

struct Descriptor {
    const char* name;
    // Returns a new object that the caller has to release.
    std::function<IComObjBase*()> make;
    const wchar_t* intName;  // an integer property and its getter
    // The getter receives the base pointer and casts it to the interface of its own row. The cast
    // result is not checked, so make and the getters of a row must belong to the same class.
    std::function<int(IComObjBase*)> getInt;
    const wchar_t* textName;  // a text property and its getter
    std::function<CString(IComObjBase*)> getText;
};

// One integer and one text property stand for each class, so a single test body covers all five. A
// further descriptor class is covered by adding a row.
const Descriptor kDescriptors[] = {
    {"template", [] { return new CSysResObject; }, L"SYSRESID",
     [](IComObjBase* o) { return dynamic_cast<IResObject*>(o)->GetSYSRESID(); }, L"SysResCode",
     [](IComObjBase* o) { return dynamic_cast<IResObject*>(o)->GetSysResCode(); }},
    {"field", [] { return new CSysTableField; }, L"RefID",
     [](IComObjBase* o) { return dynamic_cast<ISysTableField*>(o)->GetRefID(); }, L"AutoCodeTempl",
     [](IComObjBase* o) { return dynamic_cast<ISysTableField*>(o)->GetAutoCodeTempl(); }},
    {"link", [] { return new CSysResLink; }, L"ResLinkType",
     [](IComObjBase* o) { return dynamic_cast<ISysResLink*>(o)->GetResLinkType(); }, L"ResLinkCode",
     [](IComObjBase* o) { return dynamic_cast<ISysResLink*>(o)->GetResLinkCode(); }},
    {"table dictionary", [] { return new CSysTableDict; }, L"LogdeleteFlag",
     [](IComObjBase* o) { return dynamic_cast<ISysTableDict*>(o)->GetLogdeleteFlag(); }, L"UnionidNameSep",
     [](IComObjBase* o) { return dynamic_cast<ISysTableDict*>(o)->GetUnionidNameSep(); }},
    {"status dictionary", [] { return new CSysStatusDict; }, L"CalcByExpr",
     [](IComObjBase* o) { return dynamic_cast<ISysStatusDict*>(o)->GetCalcByExpr(); }, L"CalcExpress",
     [](IComObjBase* o) { return dynamic_cast<ISysStatusDict*>(o)->GetCalcExpress(); }},
};

// Works for any descriptor held by a pointer that converts to IComObjBase, including the concrete
// classes used in the tests below.
struct Released {
    void operator()(IComObjBase* object) const { object->Release(); }
};

TEST(MetadataDescriptorTest, ReadingsAreLenientAndNamesHaveNoCase) {
    // An integer is read from the leading number of the text: "12abc" gives 12, a leading blank is
    // skipped, and text without a leading number gives 0.
    const struct {
        const wchar_t* stored;
        int reads;
    } kValues[] = {{L"12abc", 12}, {L"abc", 0}, {L"-3", -3}, {L" 7", 7}, {L"", 0}};
    for (const Descriptor& row : kDescriptors) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<IComObjBase, Released> object(row.make());
        // Absent: 0 and empty text, and then present with empty text.
        EXPECT_EQ(row.getInt(object.get()), 0);
        EXPECT_EQ(row.getText(object.get()), L"");
        for (const wchar_t* name : {row.intName, row.textName}) {
            // The value starts as "x", so the empty text found afterwards must come from Lookup.
            // The two getter calls above have added the missing names to the bag.
            CString value = L"x";
            EXPECT_TRUE(object->GetProps()->Lookup(name, value)) << CString(name).ToUtf8().GetString();
            EXPECT_EQ(value, L"");
        }
        for (const auto& value : kValues) {
            // The value is stored under the lower-case name while the getter uses its own
            // spelling, so a case-sensitive bag would still read the earlier value.
            CString lower(row.intName);
            lower.MakeLower();
            object->SetProp(lower, value.stored);
            EXPECT_EQ(row.getInt(object.get()), value.reads) << CString(value.stored).ToUtf8().GetString();
        }
        COXObject loaded;
        // The same rule is checked for loading: the row carries the name in lower case, and the
        // text is read through the getter and under the upper-case name.
        loaded.SetAt(CString(row.textName).MakeLower(), L"Mixed Text");
        object->InitProps(&loaded);
        EXPECT_EQ(row.getText(object.get()), L"Mixed Text");
        EXPECT_EQ(object->GetProp(CString(row.textName).MakeUpper()), L"Mixed Text");
    }
}

// Setter results are read back as raw text under names in another case, which shows the stored
// form: the number -42 becomes the text "-42".
TEST(MetadataDescriptorTest, SettersStoreDecimalTextAndText) {
    std::unique_ptr<CSysResObject, Released> resObject(new CSysResObject);
    resObject->SetSYSRESID(-42);
    resObject->SetSysResCode(L"RES_SITES");
    resObject->SetDisableCheckExist(1);
    EXPECT_EQ(resObject->GetProp(L"sysresid"), L"-42");
    EXPECT_EQ(resObject->GetProp(L"SYSRESCODE"), L"RES_SITES");
    EXPECT_EQ(resObject->GetDisableCheckExist(), 1);

    std::unique_ptr<CSysTableField, Released> field(new CSysTableField);
    field->SetFieldLen(255);
    field->SetDateTimeFormat(L"%Y-%m-%d");
    field->SetRefResAtPos(1);
    EXPECT_EQ(field->GetProp(L"FIELDLEN"), L"255");
    EXPECT_EQ(field->GetDateTimeFormat(), L"%Y-%m-%d");
    EXPECT_EQ(field->GetRefResAtPos(), 1);
}

TEST(MetadataDescriptorTest, TemplateMergesItsPropertyDocumentAndKeepsIt) {
    TemplatePtr resObject(new CSysResObject);
    // The first load puts in a name that the second row lacks, so it can only disappear if
    // InitProps clears the bag before filling it.
    COXObject stale = Row({{L"STALE", L"1"}});
    resObject->InitProps(&stale);
    // FilterSQL comes twice, as the column A=1 and inside the document as B=2. The document is
    // merged after the columns, so B=2 is what the getter returns.
    COXObject row = Row({{L"SYSRESID", L"7"},
                         {L"SysResName", L"Sites"},
                         {L"FilterSQL", L"A=1"},
                         {L"AddNewPowerID", L"12abc"},
                         {L"ResProp", L"<ROOT><FILTERSQL>B=2</FILTERSQL></ROOT>"}});
    EXPECT_EQ(resObject->InitProps(&row), 1);
    EXPECT_EQ(resObject->GetSYSRESID(), 7);
    EXPECT_EQ(resObject->GetSysResName(), L"Sites");
    EXPECT_EQ(resObject->GetFilterSQL(), L"B=2");
    // A template still holds its whole property document after the merge, whereas a field gives
    // its FieldProp up, as the next test shows.
    EXPECT_EQ(resObject->GetResProp(), L"<ROOT><FILTERSQL>B=2</FILTERSQL></ROOT>");
    EXPECT_EQ(resObject->GetAddNewPowerID(), 12);
    EXPECT_EQ(resObject->GetProp(L"STALE"), L"") << "loading empties the bag first";
    // An unset column reads 0 and is then present with empty text.
    EXPECT_EQ(resObject->GetDeletePowerID(), 0);
    CString value = L"x";
    EXPECT_TRUE(resObject->GetProps()->Lookup(L"DELETEPOWERID", value));
    EXPECT_EQ(value, L"");
    // Without fields the collection is there and empty.
    ASSERT_NE(resObject->GetTableFields(), nullptr);
    EXPECT_EQ(resObject->GetTableFields()->GetFields()->GetSize(), 0);
}

TEST(MetadataDescriptorTest, FieldsAreFoundByIdAndTrimmedNameWithoutCase) {
    TemplatePtr resObject(new CSysResObject);
    COXObject dict = Row({{L"TABLENAME", L"SITES"}, {L"KEYFIELDNAME", L"SITEID"}, {L"LogupdateFlag", L"1"}});
    EXPECT_EQ(resObject->InitTableDict(&dict), 1);
    // The blanks around the name and the READONLY entry in the document test two steps of field
    // loading: trimming the name for the lookup and merging FieldProp.
    COXObject readonlyField = FieldRow(2, L" Title ", 0, 80);
    readonlyField.SetAt(L"FieldProp", L"<ROOT><READONLY>1</READONLY></ROOT>");
    // Rows one and three share id 1. Both stay in the list, so the size is 3, but the id lookup
    // answers with the later one, while the name lookup still finds SiteID.
    auto rows = Rows({FieldRow(1, L"SiteID", 2), readonlyField, FieldRow(1, L"Other", 3)});
    ASSERT_EQ(resObject->LoadTableFields(rows.get()), 1);

    ISysTableDict* tableDict = resObject->GetTableDict();
    EXPECT_EQ(tableDict->GetKeyFieldName(), L"SITEID");
    EXPECT_EQ(tableDict->GetLogupdateFlag(), 1);
    EXPECT_EQ(tableDict->GetLogdeleteFlag(), 0);

    ISysTableFields* fields = resObject->GetTableFields();
    ASSERT_EQ(fields->GetFields()->GetSize(), 3);
    ISysTableField* title = fields->GetFields()->GetAt(1);
    EXPECT_EQ(title->GetReadonly(), 1);
    // Once its entries are merged into the field, the document itself reads as empty.
    EXPECT_EQ(title->GetProp(L"FieldProp"), L"");
    EXPECT_EQ(title->GetFieldLen(), 80);
    EXPECT_EQ(fields->GetFieldByName(L"tITLE"), title);
    // Only the indexed name is trimmed, not the name asked for, so a caller has to pass it without
    // surrounding blanks.
    EXPECT_EQ(fields->GetFieldByName(L" Title "), nullptr);
    EXPECT_EQ(fields->GetFieldByID(1)->GetFieldName(), L"Other") << "a later id takes the index";
    EXPECT_EQ(fields->GetFieldByName(L"siteid")->GetFieldType(), 2);
    EXPECT_EQ(fields->GetTableDict(), tableDict);

    // A third field with that id is refused and stays the caller's.
    ISysTableField* third = fields->NewField(nullptr);
    COXObject thirdRow = FieldRow(1, L"Third", 0);
    third->InitProps(&thirdRow);
    EXPECT_FALSE(fields->AddField(third));
    EXPECT_FALSE(fields->AddField(nullptr));
    EXPECT_EQ(fields->GetFields()->GetSize(), 3);
    third->Release();

    // Loading again leaves only the new set.
    auto again = Rows({FieldRow(5, L"Body", 4)});
    ASSERT_EQ(resObject->LoadTableFields(again.get()), 1);
    // The collection pointer fetched before the reload is still good, because loading refills the
    // same object. Field pointers such as title belong to the old set and must not be used any
    // more.
    EXPECT_EQ(fields->GetFields()->GetSize(), 1);
    EXPECT_EQ(fields->GetFieldByName(L"TITLE"), nullptr);
    EXPECT_EQ(fields->GetFieldByID(5)->GetFieldType(), 4);
}

TEST(MetadataDescriptorTest, FieldBatchesRemovalAndReferences) {
    TemplatePtr resObject(new CSysResObject);
    // RefType 3 makes RefID name a field of the same collection. PARENT points to field 1, which
    // exists, and LOST to 99, which does not.
    COXObject byField = FieldRow(3, L"PARENT", 2);
    byField.SetAt(L"RefType", L"3");
    byField.SetAt(L"RefID", L"1");
    COXObject byUnknown = FieldRow(4, L"LOST", 2);
    byUnknown.SetAt(L"RefType", L"3");
    byUnknown.SetAt(L"RefID", L"99");
    auto rows = Rows({FieldRow(1, L"ID", 2), FieldRow(2, L"TITLE", 0), byField, byUnknown});
    ASSERT_EQ(resObject->LoadTableFields(rows.get()), 1);
    ISysTableFields* fields = resObject->GetTableFields();

    CArray<ISysTableField*> found;
    // The result follows the order of the list and not that of the fields: "title,,id" gives field
    // 2 and then field 1. The empty entry in the middle is skipped.
    fields->GetFieldsByList(L',', L"title,,id", found);
    ASSERT_EQ(found.GetSize(), 2);
    EXPECT_EQ(found[0]->GetFieldID(), 2);
    EXPECT_EQ(found[1]->GetFieldID(), 1);
    CUIntArray ids;
    for (UINT id : {4u, 77u, 1u})
        ids.Add(id);
    CArray<ISysTableField*> byIds;
    // Three ids are asked for and 77 is unknown, so the call returns 3 while the array holds 2
    // fields. Loops must use the size of the array, not the returned number.
    EXPECT_EQ(fields->GetFieldsByIDs(ids, byIds), 3) << "the number asked, found or not";
    ASSERT_EQ(byIds.GetSize(), 2);
    EXPECT_EQ(byIds[0]->GetFieldName(), L"LOST");

    EXPECT_EQ(fields->GetFieldByID(3)->GetRefField(), fields->GetFieldByID(1));
    EXPECT_EQ(fields->GetFieldByID(4)->GetRefField(), nullptr) << "no field has RefID 99";
    EXPECT_EQ(fields->GetFieldByID(1)->GetRefResObject(), nullptr) << "RefType 0";
    EXPECT_EQ(fields->GetFieldByID(1)->GetRefField(), nullptr);

    // A field of another collection with the same id and name changes nothing.
    TemplatePtr other(new CSysResObject);
    auto otherRows = Rows({FieldRow(2, L"TITLE", 0)});
    other->LoadTableFields(otherRows.get());
    ISysTableField* foreign = other->GetTableFields()->GetFieldByID(2);
    // Removal goes by object identity, not by id or name. The call returns 1 even though nothing
    // was removed, so the result does not tell whether the field belonged to the collection.
    EXPECT_EQ(fields->RemoveField(foreign), 1);
    EXPECT_EQ(fields->GetFields()->GetSize(), 4);
    EXPECT_NE(fields->GetFieldByName(L"TITLE"), nullptr);
    EXPECT_EQ(other->GetTableFields()->GetFieldByID(2), foreign) << "not released";

    // Its own field goes from the list and both lookups.
    EXPECT_EQ(fields->RemoveField(fields->GetFieldByID(2)), 1);
    EXPECT_EQ(fields->GetFields()->GetSize(), 3);
    EXPECT_EQ(fields->GetFieldByID(2), nullptr);
    EXPECT_EQ(fields->GetFieldByName(L"TITLE"), nullptr);
}

// ---- Status dictionaries ----

class StatusDictTest : public ::testing::Test {
protected:
    // Clears the service caches first so that nothing kept from an earlier test is used, then sets
    // the two run-time parameters that the macros @SHOWCLOSED@ and @SITE@ read.
    void SetUp() override {
        ResetServiceCaches();
        gOXWinApp = &app;
        app.SetAppRunTimeParam(L"SHOWCLOSED", L"0");
        app.SetAppRunTimeParam(L"SITE", L"news");
    }
    // The global points at a member of this fixture, so it has to be reset before the fixture is
    // destroyed.
    void TearDown() override {
        gOXWinApp = nullptr;
        ResetServiceCaches();
    }
    // An item row; statusProp (may be null) is its STATUSPROP document.
    static COXObject Item(int value, const wchar_t* name, const wchar_t* statusProp = nullptr,
                          const wchar_t* refValue = nullptr) {
        // The value of an item is stored under SYSRESID. Optional columns are left out altogether
        // when their argument is null, which is not the same as storing empty text.
        COXObject row = Row({{L"SYSRESID", COXStringHelper::toString(value)}, {L"STATUSNAME", name}});
        if (statusProp)
            row.SetAt(L"STATUSPROP", statusProp);
        if (refValue)
            row.SetAt(L"REFFIELDVALUE", refValue);
        return row;
    }

    FakeWinApp app;
};

TEST_F(StatusDictTest, ItemsPassTheirConditionAndAreFoundExactly) {
    std::unique_ptr<CSysStatusDict, Released> dict(new CSysStatusDict);
    COXObject group = Row({{L"SGROUPID", L"5"}});
    dict->InitProps(&group);
    // With SHOWCLOSED at 0 the condition of item 2 becomes 0 and drops it. Items 1, 3, 4 and 5
    // remain at indexes 0 to 3, which is why value 3 is found at index 1 and value 4 at index 2.
    auto rows = Rows(
        {Item(1, L"Open"),
         Item(2, L"Closed", L"<ROOT><ENABLECTRL>1</ENABLECTRL><ENABLEEXPR>@SHOWCLOSED@</ENABLEEXPR></ROOT>"),
         Item(3, L"Odd", L"<ROOT><ENABLECTRL>1</ENABLECTRL><ENABLEEXPR>1/0</ENABLEEXPR></ROOT>"),
         Item(4, L"Broken", L"<ROOT><unclosed></ROOT>"), Item(5, L"")});
    ASSERT_EQ(dict->LoadItems(rows.get()), 1);

    ASSERT_EQ(dict->GetItems()->GetSize(), 4) << "Closed is filtered out";
    EXPECT_EQ(dict->FindItemByValue(2), -1);
    EXPECT_EQ(dict->FindItemByValue(3), 1) << "an expression that does not evaluate keeps its item";
    EXPECT_EQ(dict->FindItemByValue(4), 2) << "an unreadable document keeps its item";
    EXPECT_EQ(dict->FindItemByName(L"Odd"), 1);
    EXPECT_EQ(dict->FindItemByName(L"odd"), -1) << "names compare with case";
    EXPECT_EQ(dict->GetValueByName(L"Open"), 1);
    EXPECT_EQ(dict->GetValueByName(L"Nope"), -1);
    CString text;
    EXPECT_EQ(dict->GetStatusNameByValue(text, 4), L"Broken");
    EXPECT_EQ(dict->GetItemValue(text, 9, L"STATUSNAME"), L"");
    EXPECT_EQ(dict->GetItemExprValue(text, 1), 1);
    EXPECT_EQ(text, L"Open");
    // The text still holds "Open" from the call before, so this also shows that a miss empties it
    // instead of leaving the old name.
    EXPECT_EQ(dict->GetItemExprValue(text, 8), 0);
    EXPECT_EQ(text, L"");
    EXPECT_EQ(dict->GetGroupName(text), L"STATUSNAME");

    CStringArray names;
    CUIntArray values;
    names.Add(L"a");
    names.Add(L"b");
    // The names are appended to the two already there, while the values start empty. Item 5 has no
    // name and is skipped, so items 1, 3 and 4 give 2 + 3 = 5 names but 3 values. The arrays match
    // by index only if both are empty at the start.
    EXPECT_EQ(dict->GetItemList(names, values), 5) << "two held before, three named items";
    EXPECT_EQ(values.GetSize(), 3);

    // Loading again leaves only the new items.
    auto again = Rows({Item(7, L"New")});
    dict->LoadItems(again.get());
    EXPECT_EQ(dict->GetItems()->GetSize(), 1);
    EXPECT_EQ(dict->FindItemByValue(1), -1);
}

TEST_F(StatusDictTest, ReturnFieldShowsTheReferenceValueWithItsMacros) {
    std::unique_ptr<CSysStatusDict, Released> dict(new CSysStatusDict);
    // ReturnField switches the shown column from STATUSNAME to REFFIELDVALUE, DynRefValue turns on
    // the run-time macros, and CalcByExpr makes GetItemIntValue work its value out from
    // CalcExpress.
    COXObject group = Row({{L"ReturnField", L"1"},
                           {L"DynRefValue", L"1"},
                           {L"CalcByExpr", L"1"},
                           {L"CalcExpress", L"@A@+@B@"}});
    dict->InitProps(&group);
    auto rows = Rows({Item(3, L"Three", nullptr, L"site @SITE@ of @OWNER@")});
    dict->LoadItems(rows.get());
    CString text;
    EXPECT_EQ(dict->GetGroupName(text), L"REFFIELDVALUE");
    EXPECT_EQ(dict->GetItemExprValue(text, 3), 1);
    // OWNER is not a run-time parameter, and an unknown macro stays in the text as it was written.
    EXPECT_EQ(text, L"site news of @OWNER@") << "macros from the run-time parameters";

    // The value is computed from CalcExpress over the parameters (1+2), and the macros left are
    // filled from them.
    COXObject params = Row({{L"A", L"1"}, {L"B", L"2"}, {L"OWNER", L"desk"}});
    // @A@+@B@ becomes 1+2, and the result 3 selects the only item. @SITE@ is then filled from the
    // run-time parameters and @OWNER@ from the row passed in. The second argument has no effect
    // while CalcByExpr is 1.
    EXPECT_EQ(dict->GetItemIntValue(text, L"ignored", &params), L"site news of desk");
    dict->SetProp(L"DynRefValue", L"0");
    // With DynRefValue off only the run-time step is skipped: @SITE@ stays, but @OWNER@ is still
    // filled from the passed row.
    EXPECT_EQ(dict->GetItemIntValue(text, L"ignored", &params), L"site @SITE@ of desk");
}

TEST(MetadataDescriptorTest, LinksReplaceTheLinksLoadedBefore) {
    TemplatePtr resObject(new CSysResObject);
    // The first set holds a link to resource 3, so the single link to 9 found later proves that
    // the second load replaced the list and did not add to it.
    auto first = Rows({Row({{L"LinkResID", L"3"}})});
    resObject->LoadResLinks(first.get());
    auto rows = Rows({Row({{L"LINKRESID", L"9"},
                           {L"SYSRESFIELD", L"SITEID"},
                           {L"LINKRESFIELD", L"OWNERID"},
                           {L"RESLINKTYPE", L"2"}})});
    EXPECT_EQ(resObject->LoadResLinks(rows.get()), 1);
    CArray<ISysResLink*>* links = resObject->GetResLinks();
    ASSERT_EQ(links->GetSize(), 1);
    EXPECT_EQ(links->GetAt(0)->GetLinkResID(), 9);
    EXPECT_EQ(links->GetAt(0)->GetSysResField(), L"SITEID");
    EXPECT_EQ(links->GetAt(0)->GetLinkResField(), L"OWNERID");
    EXPECT_EQ(links->GetAt(0)->GetResLinkType(), 2);
}

TEST(MetadataDescriptorTest, ReferredTemplateComesFromTheMetadataObject) {
    ResetServiceCaches();
    FakeWinApp app;
    gOXWinApp = &app;
    FakeTemplateMetadata metadata;
    // The fields find the metadata object through this registration, so it has to be in place
    // before a reference is resolved.
    app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    IResObject* owners =
        metadata.AddTemplate(9, L"OWNERS", L"OWNERS", L"OWNERID", {FieldRow(1, L"OWNERID", 2)}, 1);

    // RefType 2 refers to a template. RefResAtPos 1 matches the last argument with which template
    // 9 was added, so id and position together lead to owners.
    COXObject byTemplate = FieldRow(3, L"OWNER", 2);
    byTemplate.SetAt(L"RefType", L"2");
    byTemplate.SetAt(L"RefID", L"9");
    byTemplate.SetAt(L"RefResAtPos", L"1");
    // This field carries the same RefID 9 but RefType 1. Template 9 does exist, so a null result
    // can only come from the reference kind.
    COXObject byStatus = FieldRow(4, L"STATE", 2);
    byStatus.SetAt(L"RefType", L"1");
    byStatus.SetAt(L"RefID", L"9");
    IResObject* sites = metadata.AddTemplate(8, L"sites", L"SITES", L"SITEID", {byTemplate, byStatus});

    EXPECT_EQ(sites->GetTableFields()->GetFieldByName(L"OWNER")->GetRefResObject(), owners);
    int lookups = metadata.resObjectLookups;
    EXPECT_EQ(sites->GetTableFields()->GetFieldByName(L"STATE")->GetRefResObject(), nullptr);
    EXPECT_EQ(metadata.resObjectLookups, lookups) << "another reference kind asks nothing";
    EXPECT_EQ(metadata.GetResObjectByCode(L"SITES", 0, nullptr), sites);
    CString error;
    // Template 8 was added without a position argument and is not found at position 1. The failed
    // lookup returns null and leaves a message in error.
    EXPECT_EQ(metadata.GetResObject(8, 1, &error), nullptr);
    EXPECT_FALSE(error.IsEmpty());

    metadata.AddStatusDict(9, {{1, L"open"}, {2, L"closed"}});
    CString text;
    EXPECT_EQ(metadata.GetSysStatusDict(9)->GetItemExprValue(text, 2), 1);
    EXPECT_EQ(text, L"closed");
    EXPECT_EQ(metadata.GetSysStatusDict(9)->GetItemExprValue(text, 3), 0);
    EXPECT_EQ(text, L"");

    // The global must be cleared before the local app goes out of scope. The test uses EXPECT
    // throughout, so a failed check does not skip this cleanup; an ASSERT would return early and
    // leave the pointer dangling.
    gOXWinApp = nullptr;
    ResetServiceCaches();
}

}  // namespace
