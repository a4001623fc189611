// The caption of a message box: "<application title> - <word>", the word the language package's
// for the box's icon (错误, 警告, 询问, else 提示) in section "<APPLICATION NAME>_MESSAGEBOXES".
// The language package's own boxes and a box asked without a caption both take it.
#pragma once

#include "OrvoPlatform/core/String.h"

class ILanguagePackage;

CString OXBoxCaption(ILanguagePackage& language, unsigned int style);
