// COXBBSTemplArray: a list of forum templates that owns them: RemoveAll and the destructor delete
// every template (a failure deleting one does not stop the others). Not thread-safe.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"

namespace SpiderObjects {

class COXBBSTemplArray : public CArray<COXBBSTempl*> {
public:
    COXBBSTemplArray() = default;
    ~COXBBSTemplArray() override;
    COXBBSTemplArray(const COXBBSTemplArray&) = delete;
    COXBBSTemplArray& operator=(const COXBBSTemplArray&) = delete;

    void RemoveAll();
};

}  // namespace SpiderObjects
