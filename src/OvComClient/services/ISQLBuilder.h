// ISQLBuilder: the SQL text builder, registered under "GUID_WHATSQLBUILDER" and found by GetSQLBuilder.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

class ISQLBuilder {
public:
    virtual ~ISQLBuilder();
};
