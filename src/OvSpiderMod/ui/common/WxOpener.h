// SpiderUi::CDesktopOpener: the opener of the running desktop (wxLaunchDefaultBrowser and
// wxLaunchDefaultApplication, xdg-open underneath). Installed by the spider windows object.
#pragma once

#include "OvSpiderMod/ui/common/Opener.h"

namespace SpiderUi {

class CDesktopOpener : public IOpener {
public:
    void OpenAddress(const CString& url) override;
    void OpenFile(const CString& path) override;
};

}  // namespace SpiderUi
