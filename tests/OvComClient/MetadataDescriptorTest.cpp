// Resource templates, their dictionary, fields and links, loaded from fixture rows.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/SysResObject.h"
#include "common/FakeTemplateMetadata.h"
#include "common/FakeWinApp.h"
#include "common/ServiceCaches.h"

namespace {

std::unique_ptr<COXRecordSet> Rows(std::initializer_list<COXObject> rows) {
    auto set = std::make_unique<COXRecordSet>();
    for (const COXObject& row : rows)
        set->Add(new COXObject(row));
    return set;
}

struct ReleaseTemplate {
    void operator()(IResObject* resObject) const { resObject->Release(); }
};
using TemplatePtr = std::unique_ptr<IResObject, ReleaseTemplate>;

TEST(MetadataDescriptorTest, TemplateMergesItsPropertyDocumentAndKeepsIt) {
    TemplatePtr resObject(new CSysResObject);
    COXObject stale = Row({{L"STALE", L"1"}});
    resObject->InitProps(&stale);
    COXObject row = Row({{L"SYSRESID", L"7"},
                         {L"SysResName", L"Sites"},
                         {L"FilterSQL", L"A=1"},
                         {L"AddNewPowerID", L"12abc"},
                         {L"ResProp", L"<ROOT><FILTERSQL>B=2</FILTERSQL></ROOT>"}});
    EXPECT_EQ(resObject->InitProps(&row), 1);
    EXPECT_EQ(resObject->GetSYSRESID(), 7);
    EXPECT_EQ(resObject->GetSysResName(), L"Sites");
    EXPECT_EQ(resObject->GetProp(L"filtersql"), L"B=2");
    EXPECT_EQ(resObject->GetProp(L"ResProp"), L"<ROOT><FILTERSQL>B=2</FILTERSQL></ROOT>");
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
    COXObject readonlyField = FieldRow(2, L" Title ", 0, 80);
    readonlyField.SetAt(L"FieldProp", L"<ROOT><READONLY>1</READONLY></ROOT>");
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
    EXPECT_EQ(title->GetProp(L"FieldProp"), L"");
    EXPECT_EQ(title->GetFieldLen(), 80);
    EXPECT_EQ(fields->GetFieldByName(L"tITLE"), title);
    EXPECT_EQ(fields->GetFieldByName(L" Title "), nullptr);
    EXPECT_EQ(fields->GetFieldByID(1)->GetFieldName(), L"Other") << "a later id takes the index";
    EXPECT_EQ(fields->GetFieldByName(L"siteid")->GetFieldType(), 2);

    // Loading again leaves only the new set.
    auto again = Rows({FieldRow(5, L"Body", 4)});
    ASSERT_EQ(resObject->LoadTableFields(again.get()), 1);
    EXPECT_EQ(fields->GetFields()->GetSize(), 1);
    EXPECT_EQ(fields->GetFieldByName(L"TITLE"), nullptr);
    EXPECT_EQ(fields->GetFieldByID(5)->GetFieldType(), 4);
}

TEST(MetadataDescriptorTest, LinksReplaceTheLinksLoadedBefore) {
    TemplatePtr resObject(new CSysResObject);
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
    app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
    IResObject* owners =
        metadata.AddTemplate(9, L"OWNERS", L"OWNERS", L"OWNERID", {FieldRow(1, L"OWNERID", 2)}, 1);

    COXObject byTemplate = FieldRow(3, L"OWNER", 2);
    byTemplate.SetAt(L"RefType", L"2");
    byTemplate.SetAt(L"RefID", L"9");
    byTemplate.SetAt(L"RefResAtPos", L"1");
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
    EXPECT_EQ(metadata.GetResObject(8, 1, &error), nullptr);
    EXPECT_FALSE(error.IsEmpty());

    metadata.AddStatusDict(9, {{1, L"open"}, {2, L"closed"}});
    CString text;
    EXPECT_EQ(metadata.GetSysStatusDict(9)->GetItemExprValue(text, 2), 1);
    EXPECT_EQ(text, L"closed");
    EXPECT_EQ(metadata.GetSysStatusDict(9)->GetItemExprValue(text, 3), 0);
    EXPECT_EQ(text, L"");

    gOXWinApp = nullptr;
    ResetServiceCaches();
}

}  // namespace
