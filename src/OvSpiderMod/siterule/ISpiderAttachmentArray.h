// ISpiderAttachmentArray: the attachments of one record being built, at most one per address
// (FileURL, compared without case). The array owns its attachments; it travels as record-set
// text. One thread builds and uses an array.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class ISpiderAttachment;

class ISpiderAttachmentArray : public CArray<ISpiderAttachment*> {
public:
    ~ISpiderAttachmentArray() override;

    // Empties the address index, releases the attachments from the last to the first and
    // empties the array.
    virtual void RemoveAllAttachments() = 0;
    // A new attachment with FileURL set, appended and indexed; null for an empty address or one
    // already present.
    virtual ISpiderAttachment* AddAttachment(const wchar_t* fileUrl) = 0;
    // 1 when an attachment of the address (without case) is present, else 0.
    virtual int HasAttachment(const wchar_t* fileUrl) = 0;
    // The rows-only record-set text of every attachment's bag in array order; empty without any.
    virtual CString AttachmentsToXML() = 0;
    // Replaces the attachments by the rows of a record-set text; rows with an empty or repeated
    // address are dropped. 1, or 0 for empty text (the array then empty).
    virtual int AttachmentsFromXML(const wchar_t* xml) = 0;
};
