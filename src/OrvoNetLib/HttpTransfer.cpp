// The state of one libcurl transfer.
#include "OrvoNetLib/HttpTransfer.h"

#include <algorithm>
#include <cstring>

namespace {

// The parts of a body in the order they are sent.
enum BodyPart { kHead, kMiddle, kFile, kTail, kEnd };

}  // namespace

// Serves a request body made of strings and an optional file as one run of bytes, and closes what
// the transfer opened. ReadBody and SeekBody share one read position: bodyPart with bodyOffset, or
// for the file its own position with uploadFileLeft. Both must be kept in step, since ReadBody
// goes on from wherever SeekBody left them. The close methods null their pointer, so the
// destructor may follow an earlier close.
HttpTransfer::~HttpTransfer() {
    CloseFile();
    CloseUpload();
    if (headerList)
        curl_slist_free_all(headerList);
}

void HttpTransfer::CloseFile() {
    if (file) {
        std::fclose(file);
        file = nullptr;
    }
}

void HttpTransfer::CloseUpload() {
    if (uploadFile) {
        std::fclose(uploadFile);
        uploadFile = nullptr;
    }
}

// Goes through as many parts as fit into room, so one call can cross from the head over the file
// into the tail. On failure it returns 0 and the bytes already copied in this call do not count.
size_t HttpTransfer::ReadBody(char* buffer, size_t room, bool& failed) {
    failed = false;
    size_t filled = 0;
    while (filled < room && bodyPart < kEnd) {
        if (bodyPart == kFile) {
            if (!uploadFile || uploadFileLeft <= 0) {
                bodyPart++;
                continue;
            }
            // Never asks for more than was announced, so a file that has grown meanwhile does not
            // lengthen the body.
            size_t want = static_cast<size_t>(std::min<long long>(uploadFileLeft, room - filled));
            size_t got = std::fread(buffer + filled, 1, want, uploadFile);
            if (got == 0) {
                failed = true;  // shorter than announced
                return 0;
            }
            filled += got;
            uploadFileLeft -= static_cast<long long>(got);
            continue;
        }
        const std::string& part = bodyPart == kHead ? bodyHead : bodyPart == kMiddle ? bodyMiddle : bodyTail;
        size_t take = std::min(part.size() - bodyOffset, room - filled);
        std::memcpy(buffer + filled, part.data() + bodyOffset, take);
        filled += take;
        bodyOffset += take;
        // An empty part is finished at once with nothing copied.
        if (bodyOffset == part.size()) {
            bodyPart++;
            bodyOffset = 0;
        }
    }
    return filled;
}

bool HttpTransfer::SeekBody(long long offset) {
    if (offset < 0 || offset > bodyLength)
        return false;
    const long long sizes[] = {static_cast<long long>(bodyHead.size()),
                               static_cast<long long>(bodyMiddle.size()), uploadFile ? uploadFileLength : 0,
                               static_cast<long long>(bodyTail.size())};
    int part = kHead;
    long long within = offset;
    // With parts of 10, 5, 100 and 20 bytes, offset 30 leaves 20, then 15, and stops in the file
    // at its byte 15. Offset 135 runs through to kEnd, where ReadBody returns 0.
    while (part < kEnd && within >= sizes[part]) {
        within -= sizes[part];
        part++;
    }
    // The file is positioned in every case: it is read from where the seek leaves it.
    if (uploadFile) {
        // Before the file it is rewound, behind it it stands at its end with nothing left to send.
        long long fileOffset = part < kFile ? 0 : part == kFile ? within : uploadFileLength;
        if (std::fseek(uploadFile, static_cast<long>(fileOffset), SEEK_SET) != 0)
            return false;
        uploadFileLeft = uploadFileLength - fileOffset;
    }
    bodyPart = part;
    bodyOffset = part == kFile ? 0 : static_cast<size_t>(within);
    return true;
}
