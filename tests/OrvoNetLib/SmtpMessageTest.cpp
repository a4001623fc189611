// The mail model: address and list parsing, texts, subjects, the header block with a fixed
// clock, the body structure and the body stream as a server receives it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "OrvoNetLib/SmtpBase64Encode.h"
#include "OrvoNetLib/SmtpMessage.h"
#include "OrvoPlatform/core/Clock.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "common/ScopedTimeZone.h"
#include "common/ScratchFolder.h"

namespace {

// Checks the mail model from the smallest piece to the whole: addresses and recipient lists, part
// texts, folded subjects, the header block, the tree of body parts and the byte stream. The date
// depends on a clock and a time zone, so tests that compare headers install fixed ones before they
// build a message. The stream tests collect the pieces that WriteBodyStream hands to its callback
// and compare them with text built from GetHeader and the message's own boundaries.
std::string Str(const CStringA& text) {
    return text.str();
}

// The using-declaration makes the inherited helper public here, so a test can call it without a
// change to the class itself.
class AddressProbe : public CSmtpAddress {
public:
    using CSmtpAddress::RemoveQuotes;
};

// Opens the HTML converter to the tests in the same way as AddressProbe does for the quotes.
class MessageProbe : public CSmtpMessage {
public:
    using CSmtpMessage::ConvertHTMLToPlainText;
};

// Decodes one "=?charset?Q?...?=" word to its bytes.
std::string DecodeQ(const std::string& word) {
    // The word must contain "?Q?"; the data starts 3 characters after its position.
    const size_t start = word.find("?Q?");
    std::string out;
    // Stops at the closing "?=". For "=D6=D0" the two digits after "=" give byte 0xD6, i skips
    // them, and the loop step lands on the next "=".
    for (size_t i = start + 3; i + 2 <= word.size() && word.compare(i, 2, "?=") != 0; ++i) {
        if (word[i] == '=') {
            out += static_cast<char>(std::stoi(word.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += word[i];
        }
    }
    return out;
}

// Collects the streamed bytes and returns them even when the stream fails, so a test can look at
// what was sent until then. Without ok a failure is reported here together with the error text;
// with ok the caller judges the result.
std::string Stream(CSmtpMessage& message, int* ok = nullptr) {
    std::string out;
    CString error;
    const int result = message.WriteBodyStream(
        [&out](const char* bytes, int length) {
            out.append(bytes, static_cast<size_t>(length));
            return 1;
        },
        &error);
    if (ok)
        *ok = result;
    else
        EXPECT_EQ(result, 1) << error.ToUtf8().str();
    return out;
}

TEST(SmtpAddress, Parsing) {
    // Outer blanks and the quotes or parentheses around a name are dropped. Empty angle brackets
    // are kept as the address instead of leaving it empty.
    struct Row {
        const char* name;
        const wchar_t* text;
        const wchar_t* display;
        const wchar_t* address;
    } rows[] = {
        {"quoted name with angle brackets", L"  \"Li Lei\" <li@example.com> ", L"Li Lei", L"li@example.com"},
        {"name in parentheses", L"li@example.com (Li Lei)", L"Li Lei", L"li@example.com"},
        {"empty angle brackets", L"<>", L"", L"<>"},
        {"bare address", L"li@example.com", L"", L"li@example.com"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CSmtpAddress address{CString(row.text)};
        EXPECT_EQ(address.m_strFriendlyName, CString(row.display));
        EXPECT_EQ(address.m_strEmailAddress, CString(row.address));
    }
    // A bare pair of quotes has nothing between them and comes back unchanged.
    EXPECT_EQ(AddressProbe::RemoveQuotes(L"\"\""), CString(L"\"\""));
    // Without a display name the address stands alone; with one, the name is quoted and the
    // address goes into angle brackets.
    EXPECT_EQ(CSmtpAddress(L"", L"a@b").GetRegularFormat(), CString(L"a@b"));
    EXPECT_EQ(CSmtpAddress(L"A", L"a@b").GetRegularFormat(), CString(L"\"A\" <a@b>"));
}

TEST(SmtpAddress, RecipientListWithQuotedCommaAndEmptyPiece) {
    // Both the semicolon and the comma separate recipients, but a comma inside quotes belongs to
    // the name. The empty piece between the two commas is skipped, so four pieces give 3 entries.
    CArray<CSmtpAddress> list;
    EXPECT_EQ(CSmtpMessage::ParseMultipleRecipients(L"a@x.org; \"Smith, John\" <j@x.org>,, c@x.org", list),
              3);
    EXPECT_EQ(list[0].m_strEmailAddress, CString(L"a@x.org"));
    EXPECT_EQ(list[1].m_strFriendlyName, CString(L"Smith, John"));
    EXPECT_EQ(list[1].m_strEmailAddress, CString(L"j@x.org"));
    EXPECT_EQ(list[2].m_strEmailAddress, CString(L"c@x.org"));
}

TEST(SmtpBodyPart, TextsAndDots) {
    CSmtpBodyPart part;
    // A lone CR, a lone LF and a CR LF pair each become one CR LF; the pair must not turn into two
    // line ends.
    part.SetText(L"a\rb\nc\r\nd");
    EXPECT_EQ(part.GetText(), CString(L"a\r\nb\r\nc\r\nd"));

    // SMTP ends the message at a line holding a single dot, so a dot at the start of a line is
    // doubled and the receiver removes it again. Dots elsewhere in a line stay as they are.
    struct Row {
        const char* name;
        const char* text;
        const char* stuffed;
    } rows[] = {
        {"first line", ".a\r\nb", "..a\r\nb"},
        {"a dot line", "a\r\n.\r\nb", "a\r\n..\r\nb"},
        {"dot inside a line", "a.b\r\nc.", "a.b\r\nc."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringA narrow(row.text);
        CSmtpBodyPart::FixSingleDotA(narrow);
        EXPECT_EQ(Str(narrow), row.stuffed);
        // The wide variant has to give the same result as the narrow one for each row.
        CString wide = CString::FromUtf8(row.text);
        CSmtpBodyPart::FixSingleDotT(wide);
        EXPECT_EQ(wide, CString::FromUtf8(row.stuffed));
    }
}

TEST(SmtpSubject, FoldingAndWholeCharacters) {
    struct Row {
        const char* name;
        CString subject;
        // Null stands for the one row whose expected line is built in the loop, from 78 letters.
        const char* expected;
    } rows[] = {
        {"78 bytes: one word", CString(L'a', 78), nullptr},
        {"empty", CString(),
         "Subject: =?gb2312?Q?"
         "?="},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string line = Str(CSmtpBodyPart::FoldSubjectHeader(row.subject, L"gb2312"));
        if (row.expected)
            EXPECT_EQ(line, row.expected);
        else
            EXPECT_EQ(line, "Subject: =?gb2312?Q?" + std::string(78, 'a') + "?=");
    }
    // 79 bytes: a first word of 62 - 6 bytes, then the 23 left.
    EXPECT_EQ(
        Str(CSmtpBodyPart::FoldSubjectHeader(CString(L'b', 79), L"gb2312")),
        "Subject: =?gb2312?Q?" + std::string(56, 'b') + "?=\r\n =?gb2312?Q?" + std::string(23, 'b') + "?=");

    // A Chinese subject of 100 characters: every word holds whole characters.
    CString chinese;
    // The characters run from U+4E00 to U+50B5 in steps of 7. Each takes 3 bytes in UTF-8, so a
    // fold counted in bytes alone could cut one in two.
    for (int i = 0; i < 100; ++i)
        chinese.AppendChar(static_cast<wchar_t>(0x4E00 + i * 7));
    for (const wchar_t* charset : {L"UTF-8", L"gb2312"}) {
        SCOPED_TRACE(CString(charset).ToUtf8().str());
        const std::string line = Str(CSmtpBodyPart::FoldSubjectHeader(chinese, charset));
        CString joined;
        size_t pos = 0;
        int words = 0;
        while ((pos = line.find("=?", pos)) != std::string::npos) {
            // The search for the closing "?=" must start behind "?Q?". In "?Q?=D6" the last "?"
            // and the first "=" already look like an end mark, and the word would come out empty.
            const size_t end = line.find("?=", line.find("?Q?", pos) + 3);
            const std::string bytes = DecodeQ(line.substr(pos, end + 2 - pos));
            // Each word is decoded by itself, as a mail reader does it. The gb2312 case relies on
            // FromAnsi reading these bytes in a matching code page.
            const CString piece =
                CString(charset) == L"UTF-8" ? CString::FromUtf8(bytes) : CString::FromAnsi(bytes);
            // U+FFFD takes the place of bytes that cannot be decoded, which is how a character
            // split over two words would show.
            EXPECT_EQ(piece.Find(L'\xFFFD'), -1);
            // Encoding the piece again must give the same bytes, which also catches a cut that
            // happens to decode to other characters.
            EXPECT_EQ(CSmtpBodyPart::ToCharset(piece, charset).str(), bytes);
            joined += piece;
            pos = end + 2;
            ++words;
        }
        // Makes sure that the subject was really folded, as one long word would pass the checks
        // above.
        EXPECT_GT(words, 2);
        EXPECT_EQ(joined, chinese);
    }
}

TEST(SmtpMessageHeader, DateZonesPrioritiesAndEmptyTo) {
    // 2024-03-10 04:05:06 UTC.
    ManualClock clock(std::chrono::system_clock::from_time_t(1710043506));
    // The clock is declared first and so outlives the scope that points to it.
    ScopedClock useClock(&clock);
    // One instant is shown in several zones: 04:05:06 plus 8 hours is 12:05:06, and minus 3:30 it
    // is 00:35:06. The half-hour zone proves that the minutes of the offset are kept and that its
    // sign covers both parts.
    struct Row {
        const char* zone;
        CSmtpMessage::PRIORITY priority;
        const char* date;
        const char* priorityLine;
    } rows[] = {
        {"Asia/Shanghai", CSmtpMessage::Low, "Date: Sun, 10 Mar 2024 12:05:06 +0800\r\n",
         "X-Priority: 5\r\n"},
        {"America/St_Johns", CSmtpMessage::Normal, "Date: Sun, 10 Mar 2024 00:35:06 -0330\r\n",
         "X-Priority: 3\r\n"},
        {"UTC", CSmtpMessage::High, "Date: Sun, 10 Mar 2024 04:05:06 +0000\r\n", "X-Priority: 1\r\n"},
        {"UTC", CSmtpMessage::NoPriority, "Date: Sun, 10 Mar 2024 04:05:06 +0000\r\n", nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.zone);
        // The zone is set before the message is built and stays until the header has been read.
        ScopedTimeZone zone(row.zone);
        CSmtpMessage message;
        message.SetFromAddr(L"Me <me@x.org>");
        message.SetSubject(L"Hi");
        message.SetMessagePriority(row.priority);
        message.AddCustomHeader(L"X-Custom: 1");
        message.AddTextBody(L"body");
        const std::string header = Str(message.GetHeader());
        // The To line is present even without recipients. The priority line is left out for
        // NoPriority, and the custom header comes last.
        const std::string expected =
            std::string("From: \"Me\" <me@x.org>\r\nTo: \r\nSubject: =?gb2312?Q?Hi?=\r\n") +
            "X-Mailer: Ruvedovur v6.0\r\nContent-Type: text/plain;\r\n\tcharset=\"gb2312\"\r\n" + row.date +
            (row.priorityLine ? row.priorityLine : "") + "X-Custom: 1\r\n";
        EXPECT_EQ(header, expected);
    }
}

TEST(SmtpMessageBody, HtmlBodiesAndPlainText) {
    CSmtpMessage message;
    message.SetMime(1);
    message.AddHTMLBody(L"<b>1</b>", L"http://base/");
    // A second HTML body replaces the text of the first instead of adding a part. Its empty base
    // leaves the earlier one in place.
    message.AddHTMLBody(L"<b>2</b>", L"");
    ASSERT_EQ(message.GetNumberOfBodyParts(), 1);
    EXPECT_EQ(message.GetBodyPart(0)->GetText(), CString(L"<b>2</b>"));
    EXPECT_EQ(message.GetBodyPart(0)->GetContentBase(), CString(L"http://base/"));
    EXPECT_EQ(message.GetHTMLBody(), CString(L"<b>2</b>"));

    // With a text body in front, the HTML becomes an alternative to it: the root turns into
    // multipart/alternative, and GetHTMLBody gives an empty string.
    CSmtpMessage textFirst;
    textFirst.SetMime(1);
    textFirst.AddTextBody(L"text");
    textFirst.AddHTMLBody(L"<p>x</p>", L"");
    EXPECT_EQ(textFirst.GetHTMLBody(), CString());
    EXPECT_EQ(textFirst.m_RootPart.GetContentType(), CString(L"multipart/alternative"));

    MessageProbe probe;
    // A ">" that closes no tag is kept as text.
    EXPECT_EQ(probe.ConvertHTMLToPlainText(L"a > b <i>c</i>"), CString(L"a > b c"));
    // The body tag is found in capitals and with attributes. Blanks at the edges go, and "<br>"
    // leaves nothing behind, so "t" and "u" meet.
    EXPECT_EQ(probe.ConvertHTMLToPlainText(L"<html><BODY class=x> t<br>u </body></html>"), CString(L"tu"));

    // An index past the end, a negative one and one into an empty list all throw.
    EXPECT_THROW(message.GetBodyPart(5), CInvalidArgException);
    EXPECT_THROW(message.RemoveBodyPart(-1), CInvalidArgException);
    EXPECT_THROW(message.GetCustomHeader(0), CInvalidArgException);
}

// Gives each test its own folder plus a fixed time and zone. Without the fixed time, a header
// built for the expected text and the one in the stream could differ by a second.
class SmtpBodyStream : public ::testing::Test {
protected:
    void SetUp() override {
        m_clock = std::make_unique<ManualClock>(std::chrono::system_clock::from_time_t(1710043506));
        m_useClock = std::make_unique<ScopedClock>(m_clock.get());
        m_zone = std::make_unique<ScopedTimeZone>("UTC");
    }
    CString WriteFile(const char* name, const std::string& bytes) {
        const auto path = m_folder.path() / name;
        // Binary mode keeps the bytes free of line-end translation. The temporary stream closes at
        // the end of the statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return CString::FromUtf8(path.string());
    }

    ScratchFolder m_folder;
    // Members are destroyed in reverse order, so the scope that holds a raw pointer to this clock
    // ends before the clock does.
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<ScopedClock> m_useClock;
    std::unique_ptr<ScopedTimeZone> m_zone;
};

TEST_F(SmtpBodyStream, PlainMessage) {
    CSmtpMessage message;
    message.SetFromAddr(L"me@x.org");
    message.SetMessageTo(L"a@x.org, b@x.org");
    message.AddTextBody(L".first\nsecond");
    // The text is changed on its way out: the leading dot is doubled, the lone LF becomes CR LF,
    // and the line with a single dot closes the message.
    const std::string expected = Str(message.GetHeader()) + "\r\n..first\r\nsecond\r\n.\r\n";
    EXPECT_EQ(Stream(message), expected);
    // The recipient list is folded after the comma; the blank that opens the next line marks it as
    // a continuation.
    EXPECT_NE(expected.find("To: a@x.org,\r\n b@x.org\r\n"), std::string::npos);
}

TEST_F(SmtpBodyStream, TextBodyAndOneAttachment) {
    // The first three bytes need an explicit length because they begin with a zero. The 203 bytes
    // make 272 Base64 characters, three full lines of 76 and one of 44, so both line ends and
    // padding occur.
    const std::string file = std::string("\x00\x01\xFF", 3) + std::string(200, 'z');
    CSmtpMessage message;
    message.SetFromAddr(L"me@x.org");
    message.SetMessageTo(L"a@x.org");
    message.AddTextBody(L"hello");
    ASSERT_EQ(message.AddMultipleAttachments(WriteFile("data.bin", file)), 1);
    ASSERT_EQ(message.GetNumberOfBodyParts(), 2);
    const CSmtpBodyPart& text = *message.GetBodyPart(0);
    const CSmtpBodyPart& attachment = *message.GetBodyPart(1);
    // The boundary is read from the message, since the test cannot know it beforehand.
    const std::string root = message.m_RootPart.GetBoundary().ToUtf8().str();
    CSmtpBase64Encode base64;
    base64.Encode(reinterpret_cast<const unsigned char*>(file.data()), static_cast<int>(file.size()), 0);

    const std::string header = Str(message.GetHeader());
    EXPECT_NE(header.find("Content-Type: multipart/mixed; boundary=\"" + root + "\"\r\n"), std::string::npos);
    const std::string expected = header + "\r\nThis is a multi-part message in MIME format" + "\r\n--" +
                                 root +
                                 "\r\nContent-Type: text/plain; charset=\"gb2312\"\r\n"
                                 "Content-Transfer-Encoding: quoted-printable\r\n\r\nhello" +
                                 "\r\n\r\n--" + root +
                                 "\r\nContent-Type: application/octet-stream; name=\"data.bin\"\r\n"
                                 "Content-Transfer-Encoding: base64\r\n"
                                 "Content-Disposition: attachment; filename=\"data.bin\"\r\n\r\n" +
                                 base64.Result() + "\r\n--" + root + "--\r\n.\r\n";
    EXPECT_EQ(Stream(message), expected);
    EXPECT_TRUE(text.GetParentBodyPart() == &message.m_RootPart);
    EXPECT_EQ(attachment.GetTitle(), CString(L"data.bin"));
}

TEST_F(SmtpBodyStream, TextHtmlAndAttachmentNestAnAlternative) {
    std::string file;
    // The size runs over three chunk borders and ends in a short chunk of 5 bytes. The values
    // repeat after 256 steps, so bytes lost or doubled at a border would change the decoded file.
    for (int i = 0; i < 3 * CSmtpBodyPart::kAttachmentChunk + 5; ++i)
        file += static_cast<char>(i * 31 + 7);
    CSmtpMessage message;
    message.SetMime(1);
    message.AddTextBody(L"plain");
    message.AddHTMLBody(L"<p>rich</p>", L"");
    message.AddMultipleAttachments(WriteFile("big.bin", file));
    const std::string stream = Stream(message);
    const std::string root = message.m_RootPart.GetBoundary().ToUtf8().str();

    EXPECT_NE(stream.find("Content-Type: multipart/mixed; boundary=\"" + root + "\""), std::string::npos);
    // The text ends with the opening quote, so the inner boundary starts right behind the match
    // and runs to the next quote.
    const std::string nested = "\r\n--" + root + "\r\nContent-Type: multipart/alternative; boundary=\"";
    const size_t at = stream.find(nested);
    ASSERT_NE(at, std::string::npos);
    const size_t innerStart = at + nested.size();
    const std::string inner = stream.substr(innerStart, stream.find('"', innerStart) - innerStart);
    EXPECT_NE(inner, root);
    const size_t plain = stream.find("\r\n--" + inner + "\r\nContent-Type: text/plain");
    const size_t html = stream.find("\r\n--" + inner + "\r\nContent-Type: text/html");
    const size_t innerEnd = stream.find("\r\n--" + inner + "--");
    // The inner multipart has to be closed before the root opens its next part, or the attachment
    // would count as a third alternative.
    const size_t attached = stream.find("\r\n\r\n--" + root + "\r\nContent-Type: application/octet-stream");
    EXPECT_LT(at, plain);
    EXPECT_LT(plain, html);
    EXPECT_LT(html, innerEnd);
    EXPECT_LT(innerEnd, attached);

    // The match for the attachment itself begins with an empty line. Adding 4 steps over it, so
    // the search finds the empty line that ends the part's headers; the second 4 moves to the
    // first body byte.
    const size_t bodyStart = stream.find("\r\n\r\n", attached + 4) + 4;
    const size_t bodyEnd = stream.find("\r\n--" + root + "--", bodyStart);
    ASSERT_NE(bodyEnd, std::string::npos);
    CSmtpBase64Encode decoder;
    // The length is passed because the stream goes on behind the body with the closing boundary.
    decoder.Decode(stream.data() + bodyStart, static_cast<int>(bodyEnd - bodyStart));
    EXPECT_EQ(std::string(decoder.Result(), static_cast<size_t>(decoder.ResultSize())), file);
    // The parts keep their order of text, HTML and attachment after the nested stream, so index 2
    // is the file.
    EXPECT_EQ(Str(message.GetBodyPart(2)->GetBody(0)), stream.substr(bodyStart, bodyEnd - bodyStart));
}

TEST_F(SmtpBodyStream, MissingAttachmentFails) {
    CSmtpMessage message;
    message.AddTextBody(L"x");
    // Adding a path does not need the file to exist; its absence comes up when the attachments are
    // checked or streamed.
    message.AddMultipleAttachments(CString::FromUtf8((m_folder.path() / "gone.bin").string()));
    CString error;
    EXPECT_EQ(message.CheckAttachments(&error), 0);
    EXPECT_EQ(error.Find(L"cannot read attachment file: "), 0);
    // Starts at 1, so the 0 below must come from the stream call.
    int ok = 1;
    const std::string stream = Stream(message, &ok);
    EXPECT_EQ(ok, 0);
    // The closing dot line must be missing, or a server would take the cut message as complete.
    EXPECT_EQ(stream.find("\r\n.\r\n"), std::string::npos);
    EXPECT_TRUE(message.GetBodyPart(1)->GetBody(0).IsEmpty());
}

}  // namespace
