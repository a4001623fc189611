// ISysCardField: an element of a card, a row of SysCardField (class id 1009) merged with its
// FieldProp document: the record field it edits, where it sits and how it behaves. The interface
// holds the owning card (set by the card's LoadFields, not by AddField). Operations in the
// interface's fixed order: GetCard, then the properties.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysCard;

// clang-format off
#define ORVO_SYSCARDFIELD_PROPS(X) \
    X(Int, FieldID) \
    X(Int, SysCardID) \
    X(Text, FieldName) \
    X(Text, FieldCode) \
    X(Int, ParentID) \
    X(Int, GroupFlag) \
    X(Text, Caption) \
    X(Text, DefaultValue) \
    X(Text, FieldDisc) \
    X(Int, InputType) \
    X(Int, Enable) \
    X(Int, Visible) \
    X(Int, ReadOnly) \
    X(Int, IsNotNull) \
    X(Text, FieldProp) \
    X(Int, ValueToXML) \
    X(Text, ValueToField) \
    X(Int, Top) \
    X(Int, Left) \
    X(Int, Width) \
    X(Int, Height) \
    X(Int, PowerID) \
    X(Int, EnableControl) \
    X(Text, EnableExpress) \
    X(Int, VisibleControl) \
    X(Text, VisibleExpress)
// clang-format on

class ISysCardField : public IComObjBase {
public:
    ~ISysCardField() override;

    // The owning card; null for a field no card loaded.
    ISysCard* GetCard() { return m_card; }
    void SetCard(ISysCard* card) { m_card = card; }
    ORVO_SYSCARDFIELD_PROPS(ORVO_DECLARE_GETTER)

private:
    ISysCard* m_card = nullptr;
};
