// IFileTransServer: the file-transfer service, registered under "GUID_FILETRANSSERVER" and found by
// GetFileTransServer.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class IFileTransServer {
public:
    virtual ~IFileTransServer();
};
