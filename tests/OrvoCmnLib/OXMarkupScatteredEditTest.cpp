// COXMarkup: edits scattered over a document long enough that its text is held in pieces once
// edited away from its end. Each case is a sequence of steps; the same steps run on a document
// whose text is parsed afresh before every step. The edited document is read in place (no
// copy, which would join its pieces) and must read exactly as a fresh parse of the other
// document's text, and at the end both texts must be equal.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "OXMarkupTestUtil.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

namespace {

constexpr int kRows = 2000;

CString MakeText() {
    std::wstring text = L"<?xml version=\"1.0\"?>\r\n<rows>\r\n";
    for (int r = 0; r < kRows; ++r)
        text +=
            L"<row id=\"" + std::to_wstring(r) + L"\"><a>value " + std::to_wstring(r) + L"</a><b/></row>\r\n";
    text += L"</rows>\r\n";
    return CString(text.c_str());
}

CString Number(int n) {
    return CString(std::to_wstring(n).c_str());
}

// Main position on row r (child position none).
void GoToRow(COXMarkup& doc, int r) {
    doc.ResetPos();
    ASSERT_TRUE(doc.FindElem());
    ASSERT_TRUE(doc.IntoElem());
    for (int i = 0; i <= r; ++i)
        ASSERT_TRUE(doc.FindElem()) << "row " << r;
}

// Every node of the document, read where it is.
std::wstring ReadInPlace(COXMarkup& doc) {
    std::wstring out;
    doc.ResetPos();
    oxmarkup_test::WalkNodes(doc, out, 0);
    return out;
}

using Step = std::function<void(COXMarkup&)>;

Step AddChild(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.AddChildElem(L"n", L"new & " + Number(r)));
    };
}
Step RemoveLastChild(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        while (doc.FindChildElem()) {
        }
        EXPECT_TRUE(doc.RemoveChildElem());
    };
}
Step InsertRow(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.InsertElem(L"row", L"inserted " + Number(r)));
    };
}
Step RemoveRow(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.RemoveElem());
    };
}
Step SetAttrib(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.SetAttrib(L"mark", L"edited \"" + Number(r) + L"\""));
    };
}
Step SetChildData(int r, const wchar_t* value) {
    return [r, value](COXMarkup& doc) {
        GoToRow(doc, r);
        ASSERT_TRUE(doc.FindChildElem(L"a"));
        EXPECT_TRUE(doc.SetChildData(value));
    };
}
Step AddSubDoc(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.AddSubDoc(L"<piece><p>1</p><q/></piece>"));
    };
}
Step InsertComment(int r) {
    return [r](COXMarkup& doc) {
        GoToRow(doc, r);
        EXPECT_TRUE(doc.InsertNode(COXMarkup::XNT_COMMENT, L" before row " + Number(r) + L" "));
    };
}
// Reads only: every node, attribute and value.
Step ReadAll() {
    return [](COXMarkup& doc) { EXPECT_FALSE(ReadInPlace(doc).empty()); };
}

// Rows far apart in turn: 0, the last, 1, the one before the last, ...
int Alternating(int i) {
    return i % 2 ? kRows - 1 - i / 2 : i / 2;
}

struct Case {
    const char* name;
    std::vector<Step> steps;
    size_t compareEvery = 1;  // steps between two comparisons; 0: at the end only
};

std::vector<Case> Cases() {
    std::vector<Case> cases = {
        {"start, middle and end in turn",
         {AddChild(0), AddChild(kRows / 2), AddChild(kRows - 1), RemoveLastChild(kRows / 2), SetAttrib(0),
          SetAttrib(kRows - 1), RemoveLastChild(0), RemoveLastChild(kRows - 1), RemoveLastChild(kRows / 2)}},
        {"rows removed and inserted at both ends",
         {RemoveRow(0), InsertRow(kRows - 2), RemoveRow(kRows - 2), InsertRow(0), RemoveRow(kRows / 2),
          InsertRow(kRows / 2), RemoveRow(0)}},
        // An addition removed again gives back the text as set only when nothing else changed it.
        {"additions taken back beside other edits",
         {AddChild(kRows / 2), RemoveLastChild(kRows / 2), RemoveRow(3), AddChild(kRows / 2),
          RemoveLastChild(kRows / 2), SetAttrib(7), AddChild(0), RemoveLastChild(0), InsertRow(0),
          AddChild(1), RemoveLastChild(1), RemoveRow(0), AddChild(kRows - 2), RemoveLastChild(kRows - 2)}},
        {"data, pieces and nodes far apart",
         {SetChildData(kRows - 1, L"end <x>"), SetChildData(0, L""), AddSubDoc(kRows / 3), InsertComment(1),
          SetChildData(kRows / 3, L"a longer value & more"), AddSubDoc(kRows - 1), InsertComment(kRows - 1)}},
    };
    Case alternating{"additions and removals alternating between far rows", {}, 10};
    for (int i = 0; i < 40; ++i) {
        alternating.steps.push_back(AddChild(Alternating(i)));
        if (i % 3 == 2)
            alternating.steps.push_back(RemoveLastChild(Alternating(i - 1)));
    }
    cases.push_back(std::move(alternating));

    // More pieces than a text of this length keeps: they are joined on the way (no reads in
    // between, which may join them earlier).
    Case scattered{"many scattered additions, then their removal", {}, 0};
    for (int i = 0; i < 200; ++i)
        scattered.steps.push_back(AddChild(i * 37 % kRows));
    for (int i = 0; i < 200; ++i)
        scattered.steps.push_back(RemoveLastChild(i * 53 % kRows));
    cases.push_back(std::move(scattered));

    // Start tags edited in their middle read across pieces, until the copies made for such
    // reads pass their bound and the pieces are joined in the middle of a read.
    Case reads{"reads across pieces until they are joined", {}, 0};
    for (int i = 0; i < 120; ++i)
        reads.steps.push_back(SetAttrib(i * 13 % kRows));
    for (int i = 0; i < 8; ++i)
        reads.steps.push_back(ReadAll());
    reads.steps.push_back(AddChild(7));
    cases.push_back(std::move(reads));
    return cases;
}

TEST(COXMarkupScatteredEdits, ReadAsAFreshParseOfTheSameEdits) {
    const CString text = MakeText();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        COXMarkup edited(text);  // its text is never taken whole until the end
        CString reference = text;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            c.steps[i](edited);
            COXMarkup parsed(reference);
            c.steps[i](parsed);
            reference = parsed.GetDoc();
            if ((c.compareEvery && i % c.compareEvery == 0) || i + 1 == c.steps.size()) {
                COXMarkup fresh(reference);
                ASSERT_EQ(ReadInPlace(edited), ReadInPlace(fresh));
            }
        }
        EXPECT_EQ(edited.GetDoc(), reference);
        // A copy of an edited document, and the document once its text was taken whole.
        COXMarkup copy(edited);
        COXMarkup fresh(reference);
        EXPECT_EQ(ReadInPlace(copy), ReadInPlace(fresh));
        EXPECT_EQ(ReadInPlace(edited), ReadInPlace(fresh));
    }
}

// A copy taken while the text is in pieces reads as the original, and edits of either leave
// the other as it was.
TEST(COXMarkupScatteredEdits, CopyOfAnEditedDocumentIsIndependent) {
    COXMarkup edited(MakeText());
    AddChild(kRows / 2)(edited);
    SetAttrib(3)(edited);
    COXMarkup copy(edited);
    COXMarkup assigned;
    assigned = edited;
    const CString text = COXMarkup(edited).GetDoc();
    AddChild(10)(copy);
    RemoveRow(kRows - 1)(edited);
    EXPECT_EQ(assigned.GetDoc(), text);
    COXMarkup fresh(text);
    EXPECT_EQ(ReadInPlace(assigned), ReadInPlace(fresh));
    EXPECT_NE(copy.GetDoc(), edited.GetDoc());
}

}  // namespace
