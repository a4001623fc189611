// CSysCard: a card (ISysCard, class id 1008) owning its fields. Loading empties the bag, copies
// the row and merges CARDPROP. Thread safety as CComObjBag; fields are loaded before the card is
// shared.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ChildList.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"

class CSysCard : public CComObjBag<ISysCard> {
    DECLARE_DYNCREATE(CSysCard)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"CARDPROP");
        return 1;
    }
    int LoadFields(COXRecordSet* rows) override;
    CArray<ISysCardField*>& GetFields() override { return *m_fields.Items(); }
    ISysCardField* GetFieldByID(int fieldId) override { return m_fields.FindById(fieldId); }
    ISysCardField* GetFieldByName(const wchar_t* name) override { return m_fields.FindByName(name); }
    int RemoveField(ISysCardField* field) override;
    int AddField(ISysCardField* field, CString* error) override;
    ORVO_SYSCARD_PROPS(ORVO_DEFINE_PROP)

private:
    CChildList<ISysCardField> m_fields;
};
