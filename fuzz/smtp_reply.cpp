// The SMTP client's reply reader over a byte stream from a server, delivered in pieces whose
// sizes the input's first byte chooses. Every reply either completes with a three-digit code or
// fails; nothing is read past the stream and the last reply stays within the bound.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvoNetLib/SmtpClient.h"

#include "FuzzSupport.h"

namespace {

class StreamClient : public CSmtpClient {
public:
    StreamClient(std::string bytes, size_t piece) : m_bytes(std::move(bytes)), m_piece(piece) {
        SetTimeout(0);
    }

protected:
    int _IsReadible(DWORD) override { return m_at < m_bytes.size(); }
    int _Receive(char* buffer, int size) override {
        const size_t n = std::min({m_piece, m_bytes.size() - m_at, static_cast<size_t>(size)});
        std::copy_n(m_bytes.data() + m_at, n, buffer);
        m_at += n;
        return static_cast<int>(n);
    }

private:
    std::string m_bytes;
    size_t m_piece;
    size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const size_t piece = 1 + data[0] % 32;
    StreamClient client(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), piece);
    client.SetTimeout(1000);
    for (int i = 0; i < 64; ++i) {
        CStringA buffer;
        CString error;
        if (!client.ReadSmtpResponse(buffer, &error))
            break;
        const int code = client.GetLastCommandResponseCode();
        Check(code >= 0 && code <= 999);
        Check(buffer.GetLength() >= 5 && buffer.GetLength() <= CSmtpClient::kMaxReplyBytes);
    }
    return 0;
}
