// ISysCard: a card (the generated record form), one row of SysCard (class id 1008) merged with
// its CARDPROP document, with its fields (owned; found by FieldID and by upper-cased FieldName).
// Operations in the interface's fixed order: the fields, then the properties (SysResID and
// ResAtPos with a setter before the getter).
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXRecordSet;
class ISysCardField;

// clang-format off
#define ORVO_SYSCARD_PROPS(X) \
    X(G, Int, SysCardID) \
    X(SG, Int, SysResID) \
    X(SG, Int, ResAtPos) \
    X(G, Text, CardCode) \
    X(G, Text, CardName) \
    X(G, Text, Caption) \
    X(G, Int, AutoLoad) \
    X(G, Int, ReadOnly) \
    X(G, Int, Width) \
    X(G, Int, Height) \
    X(G, Int, SQLExePos)
// clang-format on

class ISysCard : public IComObjBase {
public:
    ~ISysCard() override;

    // Releases the fields held, then makes one per row in row order, each owned by this card; 1.
    virtual int LoadFields(COXRecordSet* rows) = 0;
    virtual CArray<ISysCardField*>& GetFields() = 0;
    virtual ISysCardField* GetFieldByID(int fieldId) = 0;
    // Without regard to case.
    virtual ISysCardField* GetFieldByName(const wchar_t* name) = 0;
    // Releases a field of the card; 0 for null, else 1 (another owner's field changes nothing).
    virtual int RemoveField(ISysCardField* field) = 0;
    // Adds a field, which then belongs to the card; 0 with the reason in *error (when not null)
    // for null ("卡片字段指针为空"), a known FieldID ("已有相同编号的卡片字段") or a known non-empty
    // FieldName ("已有相同卡片名称的卡片字段"); the refused field stays the caller's.
    virtual int AddField(ISysCardField* field, CString* error) = 0;
    ORVO_SYSCARD_PROPS(ORVO_DECLARE_PROP)
};
