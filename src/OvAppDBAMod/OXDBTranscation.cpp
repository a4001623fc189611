#include "OvAppDBAMod/OXDBTranscation.h"

#include "OvAppDBAMod/OXDBConnection.h"

COXDBTranscation::~COXDBTranscation() = default;

IDbConnection* COXDBTranscation::GetConnection() {
    return m_connection;
}

int COXDBTranscation::Begin() {
    m_lastError.Empty();
    return m_connection->RunTransactionStep(COXDBConnection::TransactionStep::Begin, m_lastError);
}

int COXDBTranscation::Commit() {
    return Finish(true);
}

int COXDBTranscation::Rollback() {
    return Finish(false);
}

int COXDBTranscation::Finish(bool commit) {
    if (m_connection->m_transaction != this)
        return 0;
    m_lastError.Empty();
    auto step =
        commit ? COXDBConnection::TransactionStep::Commit : COXDBConnection::TransactionStep::Rollback;
    if (!m_connection->RunTransactionStep(step, m_lastError))
        return 0;
    m_connection->m_transaction = nullptr;
    // Gone for its caller; kept for the connection's next transaction (one a record for units of one
    // add) rather than freed.
    delete m_connection->m_spareTransaction;
    m_connection->m_spareTransaction = this;
    return 1;
}
