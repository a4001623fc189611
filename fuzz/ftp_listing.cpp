// FTP listings and reply bytes on any input: the listing parser over the input as an ANSI text,
// and the reply helpers over the same bytes read as a reply.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoNetLib/FtpClient.h"
#include "OrvoNetLib/OXNetLibHelper.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    CString text = CString::FromAnsi(input);

    CArray<CFTPFileStatus> entries;
    const int count = CFtpClient::ParseFtpDirectoryInfo(text, entries);
    Check(count == entries.GetSize());
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        const CFTPFileStatus& entry = entries[i];
        Check(entry.Name().GetLength() <= text.GetLength());
        Check(entry.SizeType() == 0 || entry.SizeType() == 1);
    }

    const int end = COXNetLibHelper::IsResponseEnd(text);
    Check(end == 0 || end == 1);
    const int code = COXNetLibHelper::GetResponseCode(text);
    Check(code >= 0 && code <= 999);
    if (text.IsEmpty())
        Check(end == 0 && code == 0);
    return 0;
}
