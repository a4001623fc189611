// COrvoSpiderWxApp: the program's wx application. It owns the headless application object
// (COrvoSpiderApp), whose start-up creates the main frame through the wx GUI host.
#pragma once

#include "OrvoAppLib/wx/OXWinApp.h"
#include "OrvoSpider/OrvoSpiderApp.h"

class COrvoSpiderWxApp : public COXWinApp {
public:
    COXAppBase& GetAppObject() override { return m_app; }

private:
    COrvoSpiderApp m_app;
};
