// The window messages through which the crawler and the attachment downloader report to the
// three list windows (task list, gathered-URL log list, download log list). They are posted,
// never sent. A heap payload belongs to the receiver once PostSpiderMessage answers 1, and the
// receiver deletes it after handling (ReleaseSpiderMessage does it for any of them); when the
// post fails the sender's helper deletes it, and a message dropped before delivery (its window
// gone) is freed by the release function. So a payload is freed exactly once.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;

// wParam 0; lParam heap COXObject: "SPIDER_RUNSTATUS" ("3" or "0"), at the end also
// "PAM_SPIDER_TOTALCOUNT".
#define WM_SPIDER_RUNSTATUS 0x2500
// wParam 0 queued, 1 started, 2 ended, 3 interrupted or not loadable, 4 not due; lParam heap
// COXObject of the PAM_SPIDERSITE_ values.
#define WM_SPIDER_SITEEVENT 0x2501
// wParam 0; lParam heap CString.
#define WM_SPIDER_STATUSTEXT 0x2502
// wParam 0; lParam the number of active crawl threads.
#define WM_SPIDER_THREADCOUNT 0x2503
// wParam addresses done; lParam addresses known in total.
#define WM_SPIDER_PROGRESS 0x2504
// wParam 0; lParam heap SPIDERURLLOGINFO.
#define WM_SPIDER_URLLOG 0x2505
// wParam the new record id; lParam heap CString (the record values as text).
#define WM_SPIDER_NEWRECORD 0x2506
// lParam heap COXObject.
#define WM_SPIDER_SHEETCHANGE 0x2507
// wParam (id << 16) | code, the id uncut (wParam >> 16); lParam per code (the downloader's
// ReleaseDownloadLogPayload).
#define WM_SPIDER_DOWNLOADLOG 0x2508
// wParam 0; lParam heap COXObject: the counts of the running site, "PAM_SPIDERURLCOUNT" (addresses done),
// "PAM_URLSTOTALCOUNT" (known), "PAM_SPIDERRECORDCOUNT" (records stored), "PAM_SPIDERFAILCOUNT" (pages
// failed).
#define WM_SPIDER_RUNCOUNTS 0x2509

// One row of the gathered-URL log list.
struct SPIDERURLLOGINFO {
    CString strURL;
    CString strTitle;
    CString strText;
    int nLevel = 0;
    int nSuccess = 0;  // 1 unless the row's result code is 1
};

// Deletes the heap payload of a spider message, if it has one (the receiver's last step, and the
// release function of every post).
void ReleaseSpiderMessage(UINT msg, WPARAM wParam, LPARAM lParam);

// Posts msg to window with the payload; 1 when queued (the payload then belongs to the
// receiver), else 0 with the payload deleted. A null window posts nothing (0, deleted).
int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, COXObject* payload);
int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, CString* payload);
int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, SPIDERURLLOGINFO* payload);
// A message without a heap payload.
int PostSpiderMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
