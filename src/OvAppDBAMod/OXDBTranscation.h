// COXDBTranscation: the current transaction of a COXDBConnection. Made and begun by the
// connection's BeginTransaction; Commit and Rollback answer 1 and end the object when the engine
// agrees (gone for its caller: the connection keeps it to begin its next transaction with), and 0
// (the object stays current) when it does not. Engine failures are written
// to g_SQLLogger as "COXDBTranscation Error" lines. Used on the connection's thread only.
#pragma once

#include "OvAppDBAMod/IDbConnection.h"

class COXDBConnection;

class COXDBTranscation : public IDbTransaction {
public:
    explicit COXDBTranscation(COXDBConnection* connection) : m_connection(connection) {}
    COXDBTranscation(const COXDBTranscation&) = delete;
    COXDBTranscation& operator=(const COXDBTranscation&) = delete;
    ~COXDBTranscation() override;

    IDbConnection* GetConnection() override;
    int GetReserved() override { return m_reserved; }
    int Begin() override;
    int Commit() override;
    int Rollback() override;
    int Abort() override { return Rollback(); }

    // The engine's text of the last failed step; empty when none failed.
    const CString& LastError() const { return m_lastError; }
    CString LastErrorText() override { return m_lastError; }

private:
    // Commit or rollback: hands this object back to the connection on success.
    int Finish(bool commit);

    COXDBConnection* m_connection;
    int m_reserved = 0;
    CString m_lastError;
};
