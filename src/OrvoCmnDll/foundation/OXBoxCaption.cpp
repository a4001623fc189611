/*
 * Builds a message box caption by turning the icon bits of the style into a text id and a Chinese
 * word, then asking the language package for the text in the application's section.
 */
#include "OrvoCmnDll/foundation/OXBoxCaption.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/services/ILanguagePackage.h"

CString OXBoxCaption(ILanguagePackage& language, unsigned int style) {
    const wchar_t* id = L"ID_MESSAGEBOXES_MESSAGECAPTION";
    const wchar_t* word = L"提示";
    // Keeps only the icon bits, so 0x34, a warning with Yes and No buttons, is matched as 0x30.
    switch (style & 0x000000F0) {
        case MB_ICONERROR:
            id = L"ID_MESSAGEBOXES_ERRORCAPTION";
            word = L"错误";
            break;
        case MB_ICONWARNING:
            id = L"ID_MESSAGEBOXES_WARNINGCAPTION";
            word = L"警告";
            break;
        case MB_ICONQUESTION:
            id = L"ID_MESSAGEBOXES_QUESTIONCAPTION";
            word = L"询问";
            break;
        default:
            break;
    }
    IOXWinApp* app = GetAppInterface();
    // Without an application object the section has no name in front.
    CString section = app ? app->GetAppFileName() + L"_MESSAGEBOXES" : CString(L"_MESSAGEBOXES");
    section.MakeUpper();
    return CString(FormatText(L"%s - %s", language.GetAppTitle(),
                              language.GetLanguageString(id, word, section.GetString())));
}
