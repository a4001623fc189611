// The TLS session of COXSocket over OpenSSL. The session writes through a BIO of its own that
// sends with MSG_NOSIGNAL, so a peer that went away never raises SIGPIPE.
#include <arpa/inet.h>
#include <errno.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>

#include "OrvoNetLib/OXSocket.h"

namespace {

// Stands in for the socket BIO's write. The retry flag is what lets SSL_get_error answer
// SSL_ERROR_WANT_WRITE; without it a full send buffer during the handshake would look like a fatal
// error to StartTls. It is cleared first so that no flag from an earlier call lingers.
int BioWrite(BIO* bio, const char* data, int size) {
    BIO_clear_retry_flags(bio);
    while (true) {
        ssize_t n =
            send(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<size_t>(size), MSG_NOSIGNAL);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_write(bio);
        return -1;
    }
}

// The reading counterpart of BioWrite: would-block sets the read retry flag, a signal repeats the
// call, and 0 from recv is passed on as the end of the stream.
int BioRead(BIO* bio, char* data, int size) {
    BIO_clear_retry_flags(bio);
    while (true) {
        ssize_t n = recv(static_cast<int>(BIO_get_fd(bio, nullptr)), data, static_cast<size_t>(size), 0);
        if (n >= 0)
            return static_cast<int>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            BIO_set_retry_read(bio);
        return -1;
    }
}

int BioPuts(BIO* bio, const char* text) {
    return BioWrite(bio, text, static_cast<int>(strlen(text)));
}

// The socket BIO's own control (descriptor, flush, EOF) with our read and write.
BIO_METHOD* NoSignalMethod() {
    // Built once, on first use, and kept until the process ends, because a BIO refers to its
    // method table for as long as it lives.
    static BIO_METHOD* method = [] {
        const BIO_METHOD* socketMethod = BIO_s_socket();
        BIO_METHOD* m = BIO_meth_new(BIO_TYPE_SOCKET, "orvo socket");
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_puts(m, BioPuts);
        BIO_meth_set_ctrl(m, BIO_meth_get_ctrl(socketMethod));
        BIO_meth_set_create(m, BIO_meth_get_create(socketMethod));
        BIO_meth_set_destroy(m, BIO_meth_get_destroy(socketMethod));
        return m;
    }();
    return method;
}

// Takes the oldest entry of the thread's OpenSSL error queue and drops the others. With an empty
// queue the text is empty.
CString OpenSslText() {
    unsigned long code = ERR_get_error();
    char text[256] = {};
    if (code != 0)
        ERR_error_string_n(code, text, sizeof(text));
    ERR_clear_error();
    return CString::FromUtf8(text);
}

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

}  // namespace

// m_ssl is set only after a completed handshake, so a failed attempt leaves the object without a
// session. The socket itself stays open either way.
int COXSocket::StartTls(const wchar_t* host, const wchar_t* caFile, int ignoreCertErrors, CString* error) {
    if (m_hSocket == INVALID_SOCKET || m_ssl) {
        SetError(error, L"TLS needs a connected socket without a session");
        return 0;
    }
    // SSL_get_error also consults the thread's error queue, so entries left by earlier calls could
    // be mistaken for a failure of this handshake.
    ERR_clear_error();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    if (!context) {
        SetError(error, L"TLS context failed: " + OpenSslText());
        return 0;
    }
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(context);
    // The given CA file is added to the system's default locations and does not replace them.
    if (caFile && *caFile) {
        CStringA path = CString(caFile).ToUtf8();
        if (SSL_CTX_load_verify_locations(context, path.GetString(), nullptr) != 1) {
            SetError(error, L"cannot read CA file " + CString(caFile) + L": " + OpenSslText());
            SSL_CTX_free(context);
            return 0;
        }
    }
    SSL_CTX_set_verify(context, ignoreCertErrors ? SSL_VERIFY_NONE : SSL_VERIFY_PEER, nullptr);
    SSL* ssl = SSL_new(context);
    SSL_CTX_free(context);  // the session keeps its own reference
    if (!ssl) {
        SetError(error, L"TLS session failed: " + OpenSslText());
        return 0;
    }
    CStringA name = CString(host ? host : L"").ToAnsi();
    in6_addr probe{};
    // The 16 bytes of probe are enough for either family; just the parse result is used.
    const bool isAddress = inet_pton(AF_INET, name.GetString(), &probe) == 1 ||
                           inet_pton(AF_INET6, name.GetString(), &probe) == 1;
    if (!name.IsEmpty()) {
        // An address is matched against the certificate's IP entries and gets no server name
        // extension, which is defined for host names only. A name is used for both the match and
        // the extension.
        if (isAddress) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.GetString());
        } else {
            SSL_set1_host(ssl, name.GetString());
            SSL_set_tlsext_host_name(ssl, name.GetString());
        }
    }
    BIO* bio = BIO_new(NoSignalMethod());
    // With BIO_NOCLOSE, freeing the session leaves the descriptor open; it still belongs to the
    // COXSocket.
    BIO_set_fd(bio, m_hSocket, BIO_NOCLOSE);
    // The session takes over the BIO for both directions, so SSL_free releases it and it must not
    // be freed separately.
    SSL_set_bio(ssl, bio, bio);

    // The handshake over a non-blocking socket, bounded by the read wait.
    SetBlocking(false);
    const unsigned long long deadline = MonotonicMs() + m_readTimeout;
    int done = 0;
    CString failure;
    while (true) {
        int rc = SSL_connect(ssl);
        if (rc == 1) {
            done = 1;
            break;
        }
        int reason = SSL_get_error(ssl, rc);
        // The two "want" answers say which readiness to wait for before SSL_connect is called
        // again; anything else ends the handshake.
        short events = reason == SSL_ERROR_WANT_READ ? POLLIN : reason == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
        if (events == 0) {
            // The certificate result is asked for first, since it gives a more precise reason than
            // the general error queue.
            long verify = SSL_get_verify_result(ssl);
            if (verify != X509_V_OK)
                failure =
                    L"certificate verify failed: " + CString::FromUtf8(X509_verify_cert_error_string(verify));
            else
                failure = L"TLS handshake failed: " + OpenSslText();
            break;
        }
        unsigned long long now = MonotonicMs();
        // A wait that fails ends here too, under the same text as one that runs out.
        if (now >= deadline || WaitFor(events, static_cast<DWORD>(deadline - now)) != 1) {
            failure = L"TLS handshake timed out";
            break;
        }
    }
    // Blocking mode is restored on success and failure alike, before the outcome is examined.
    SetBlocking(true);
    if (!done) {
        ERR_clear_error();
        SSL_free(ssl);
        SetError(error, failure);
        return 0;
    }
    // A blocking read inside a record never outlasts the read wait.
    timeval limit{static_cast<time_t>(m_readTimeout / 1000),
                  static_cast<suseconds_t>((m_readTimeout % 1000) * 1000)};
    setsockopt(m_hSocket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    setsockopt(m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
    m_ssl = ssl;
    return 1;
}

// Does nothing without a session, so it can be called repeatedly. SSL_shutdown runs once and the
// peer's own closing message is not waited for. The socket stays open.
void COXSocket::EndTls() {
    if (!m_ssl)
        return;
    SSL_shutdown(m_ssl);
    SSL_free(m_ssl);
    m_ssl = nullptr;
    ERR_clear_error();
}

// Needs a live m_ssl. The size check also keeps a negative value from becoming a huge size_t.
int COXSocket::TlsSend(const void* buffer, int size) {
    if (size <= 0)
        return 0;
    size_t written = 0;
    if (SSL_write_ex(m_ssl, buffer, static_cast<size_t>(size), &written) != 1) {
        ERR_clear_error();
        return SOCKET_ERROR;
    }
    return static_cast<int>(written);
}

int COXSocket::TlsReceive(void* buffer, int size) {
    if (size <= 0)
        return 0;
    size_t read = 0;
    if (SSL_read_ex(m_ssl, buffer, static_cast<size_t>(size), &read) == 1)
        return static_cast<int>(read);
    // SSL_read_ex reports failure as 0, hence the constant. The reason must be fetched before the
    // queue is cleared, because SSL_get_error reads that queue.
    int reason = SSL_get_error(m_ssl, 0);
    ERR_clear_error();
    // Zero stands for the peer's orderly TLS close; a connection that ends without it yields
    // SOCKET_ERROR.
    return reason == SSL_ERROR_ZERO_RETURN ? 0 : SOCKET_ERROR;
}

// Counts bytes already decrypted but not yet handed out. Polling the socket cannot reveal them,
// since they have left the kernel's buffer.
int COXSocket::TlsPending() const {
    return SSL_pending(m_ssl);
}
