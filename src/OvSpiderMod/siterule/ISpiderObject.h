// ISpiderObject: the persistence facade of the gathering data, registered as
// "GUID_OVSPIDEROBJECT". For now it holds the URL-log operations that the URL queue calls.
// Error texts go to err when it is not null.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;

class ISpiderObject {
public:
    virtual ~ISpiderObject();

    // Appends the site's known URL hashes to hashes; 1 on success. The paging values are
    // those of the remote route (pageNo 0 and null pointers: every hash at once).
    virtual int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int pageNo,
                                  int* pageSize, int* pageCount) = 0;
    // Closes the site's stored URL log; 1 unless it failed.
    virtual int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) = 0;
    // Stores one URL-log row (URLHASH, URLADDR, URLTITLE, URLLEVEL, SPIDERFLAG).
    virtual int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) = 0;
};
