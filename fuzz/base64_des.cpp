// Decoders of outside text: Base64 and the hexadecimal DES form, on any bytes taken as ANSI
// text, and the byte-level DES decryption with a key of any length up to 8.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoPlatform/core/CodePage.h"

using DataEncrypt::COXDataEncrypt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CString text(AnsiToWide(bytes));

    COXDataEncrypt::DecryptStringByBase64(text);
    COXDataEncrypt::DecryptStringByDes(text, L"12345678");
    // The first byte picks a key length of 0-8 taken from the following bytes.
    if (size > 0) {
        int keyLength = static_cast<int>(data[0] % 9);
        if (static_cast<size_t>(keyLength) < size) {
            CString key(AnsiToWide(bytes.substr(1, keyLength)));
            COXDataEncrypt::DecryptStringByDes(text, key);
        }
        unsigned char* plain = nullptr;
        int rest = static_cast<int>(size - 1);
        int keyBytes = keyLength < rest ? keyLength : rest;
        COXDataEncrypt::DecryptDataByDes(data + 1, rest, data + 1, keyBytes, &plain);
        std::unique_ptr<unsigned char[]> owned(plain);
    }
    return 0;
}
