/*
 * Gives row times and the freshness limit one UTC format, so they compare as plain text: at
 * 03:14:05Z the limit is 03:04:05Z.
 */
#include "OrvoCmnDll/foundation/OXProgramBeat.h"

#include <unistd.h>

#include <chrono>
#include <ctime>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/Time.h"

namespace OXProgramBeat {

long long NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(Clock::CurrentTime().time_since_epoch()).count();
}

CString TimeText(long long seconds) {
    return CTime(static_cast<std::time_t>(seconds)).FormatGmt(L"%Y-%m-%dT%H:%M:%SZ");
}

CString FreshSinceText() {
    return TimeText(NowSeconds() - kLostSeconds);
}

CString ProgramCode() {
    char host[256] = {};
    // The zeroed buffer and the byte held back keep the name terminated; on failure the folder
    // alone tells programs apart.
    if (gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return DataEncrypt::COXDataEncrypt::EncryptStringByMd5(CString::FromUtf8(host) + L"|" + GetAppFolder());
}

}  // namespace OXProgramBeat
