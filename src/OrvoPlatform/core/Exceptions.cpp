/*
 * Builds the message texts of the exception classes and translates errno values into file causes.
 * Each constructor hands its finished text to CException, which keeps it in two forms, one for
 * what() and one for GetErrorMessage. CauseFromErrno stands apart from construction: a caller uses
 * it to get the cause that it then passes to CFileException.
 */
#include "OrvoPlatform/core/Exceptions.h"

#include <cerrno>

#include "OrvoPlatform/core/CodePage.h"

// what() can only return bytes, so the base gets the message as UTF-8, while m_message keeps the
// wide text unchanged. Code that puts what() into a CString must decode it as UTF-8, not as ANSI.
CException::CException(const CString& message)
    : std::runtime_error(WideToUtf8(message.GetString())), m_message(message) {}
CException::~CException() = default;

CInvalidArgException::CInvalidArgException(const CString& message) : CException(message) {}
CInvalidArgException::~CInvalidArgException() = default;

namespace {

const wchar_t* CauseText(CFileException::Cause cause) {
    switch (cause) {
        case CFileException::none:
            return L"No error occurred.";
        case CFileException::fileNotFound:
            return L"The file could not be located.";
        case CFileException::badPath:
            return L"All or part of the path is invalid.";
        case CFileException::tooManyOpenFiles:
            return L"The permitted number of open files was exceeded.";
        case CFileException::accessDenied:
            return L"The file could not be accessed.";
        case CFileException::invalidFile:
            return L"There was an attempt to use an invalid file handle.";
        case CFileException::removeCurrentDir:
            return L"The current working directory cannot be removed.";
        case CFileException::directoryFull:
            return L"There are no more directory entries.";
        case CFileException::badSeek:
            return L"There was an error trying to set the file pointer.";
        case CFileException::hardIO:
            return L"There was a hardware error.";
        case CFileException::sharingViolation:
            return L"A sharing violation occurred.";
        case CFileException::lockViolation:
            return L"There was an attempt to lock a region that was already locked.";
        case CFileException::diskFull:
            return L"The disk is full.";
        case CFileException::endOfFile:
            return L"The end of file was reached.";
        case CFileException::genericException:
            // Leaves the switch for the shared text below, which also serves a value outside the
            // enumeration.
            break;
    }
    return L"An unspecified error occurred.";
}

// With fileNotFound and "a.txt" this gives "The file could not be located. (a.txt)"; an empty name
// leaves the sentence alone.
CString FileMessage(CFileException::Cause cause, const CString& fileName) {
    CString text = CauseText(cause);
    if (!fileName.IsEmpty())
        text += L" (" + fileName + L")";
    return text;
}

}  // namespace

// The base is built before the members, so the message is made from the parameters. osError is
// only stored and does not appear in the text.
CFileException::CFileException(Cause cause, const CString& fileName, int osError)
    : CException(FileMessage(cause, fileName)),
      m_cause(cause),
      m_strFileName(fileName),
      m_lOsError(osError) {}
CFileException::~CFileException() = default;

// Several errno values share one cause, so the original number is lost unless the caller also
// passes it as osError. Values not listed become genericException. removeCurrentDir,
// directoryFull, lockViolation and endOfFile are never answered here.
CFileException::Cause CFileException::CauseFromErrno(int error) {
    switch (error) {
        case 0:
            return none;
        case ENOENT:
            return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return badPath;
        case EMFILE:
        case ENFILE:
            return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return accessDenied;
        case EBADF:
            return invalidFile;
        case EBUSY:
            return sharingViolation;
        case ENOSPC:
        case EDQUOT:
            return diskFull;
        case ESPIPE:
            return badSeek;
        case EIO:
            return hardIO;
        default:
            return genericException;
    }
}

// The text becomes the message as it stands; the code is not added to it.
CInternetException::CInternetException(DWORD error, const CString& text)
    : CException(text), m_dwError(error) {}
CInternetException::~CInternetException() = default;
