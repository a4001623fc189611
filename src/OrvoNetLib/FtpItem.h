// CFtpItem: one FTP job as a plain value: the server and log-on, the paths, the operation code
// and, after the run, the outcome (status, error text, bytes moved, listing, test result). A
// value used by one thread at a time; each job run works on its own copy.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CFtpItem {
public:
    // m_nOperation values.
    enum Operation {
        kNone = 0,
        kDownload = 1,
        kUpload = 2,
        kCreateFolders = 3,
        kDelete = 4,
        kList = 5,
        kTest = 6
    };

    CFtpItem() = default;
    CFtpItem(const CFtpItem& other) = default;
    // Copies every field but m_nReserved.
    CFtpItem& operator=(const CFtpItem& other);
    virtual ~CFtpItem();

    CString m_strHost;  // server host name or dotted address
    int m_nPort = 21;
    CString m_strUser;  // empty: anonymous log-on
    CString m_strPassword;
    int m_nOption = 0;        // stored by the upload call; no step reads it
    CString m_strRemotePath;  // remote file, remote folder, or ";"-separated paths, by operation
    CString m_strLocalPath;
    CString m_strFileList;  // the raw listing of the list operation
    CString m_strReserved;
    int m_nTestResult = 0;  // connection test: 0 no log-on, 1 logged on, 2 path reached
    int m_bCreateRemoteDir = 1;
    ULONGLONG m_nTransferred = 0;  // bytes written by a download, bytes sent by an upload
    int m_nReserved = 0;
    int m_nOperation = kNone;
    int m_bCompleted = 0;         // the operation ran to its end
    CString m_strError;           // text of the failure that ended the operation
    CString m_strRootDir = L"/";  // the server's directory right after log-on
    int m_nStatus = 0;            // 0 ok, 1 protocol, 2 stopped, 3 missing, 4 refused set-up, 5 no log-on
};
