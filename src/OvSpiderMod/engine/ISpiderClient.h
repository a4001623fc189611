// ISpiderClient: the crawler as other modules reach it ("GUID_OVSPIDERCLIENT"). So far only its
// run status, which the next-page walk reads without a lock.
#pragma once

class ISpiderClient {
public:
    virtual ~ISpiderClient();

    // 0 idle, 1 stopping or pausing at the user's request, 3 running.
    virtual int GetSpiderRunStatus() = 0;
};
