// IFileTransClient: the file-transfer client, registered under "GUID_FILETRANSCLIENT" and found by
// GetFileTransClient.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IFileTransClient {
public:
    virtual ~IFileTransClient();
};
