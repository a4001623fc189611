/*
 * Checks path handling as pure text work: joining, splitting, the guard for folders near the root,
 * and joins that must not leave their folder. Only the program folder test looks at the real file
 * system.
 */
#include "OrvoPlatform/core/Path.h"

#include <gtest/gtest.h>

namespace {

TEST(Path, Parts) {
    EXPECT_EQ(PathCombine(L"/a/", L"/b"), L"/a/b");
    EXPECT_EQ(PathCombine(L"", L"b"), L"b");
    EXPECT_EQ(PathFolder(L"/a/b.log"), L"/a");
    EXPECT_EQ(PathFolder(L"/b.log"), L"/");
    EXPECT_EQ(PathFileName(L"/a/b.log"), L"b.log");
    // Only a dot in the file name counts, and a leading one starts a name, not an extension.
    EXPECT_EQ(PathExtension(L"/a.d/b.tar.gz"), L".gz");
    EXPECT_EQ(PathExtension(L"/a.d/.hidden"), L"");
    EXPECT_EQ(PathRemoveExtension(L"/a/b.log"), L"/a/b");
    EXPECT_TRUE(PathIsAbsolute(L"/x"));
    EXPECT_FALSE(PathIsAbsolute(L"x/y"));
}

TEST(Path, RootGuard) {
    struct Row {
        const wchar_t* path;
        bool rootLike;
    } rows[] = {{L"/", true},          {L"/usr", true},        {L"/home/", true},
                {L"/home/x/..", true}, {L"/home/user", false}, {L"relative", false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(CString(row.path).ToUtf8().GetString());
        EXPECT_EQ(PathIsRootLike(row.path), row.rootLike);
    }
}

TEST(Path, OutsideNamesStayInsideTheirFolder) {
    EXPECT_EQ(PathJoinInside(L"/data", L"a/./b.txt"), L"/data/a/b.txt");
    EXPECT_EQ(PathJoinInside(L"/data", L"../etc/passwd"), L"");
    // The climb is counted along the way: "a" goes one down, the two ".." go one above "/data", so
    // the answer is empty.
    EXPECT_EQ(PathJoinInside(L"/data", L"a/../../x"), L"");
    EXPECT_EQ(PathJoinInside(L"/data", L"/etc/passwd"), L"");
    EXPECT_EQ(PathJoinInside(L"/data", L"//"), L"");
}

TEST(Path, ProgramFolderIsAbsolute) {
    EXPECT_TRUE(PathIsAbsolute(GetProgramFolder()));
    EXPECT_TRUE(PathIsFolder(GetProgramFolder()));
}

}  // namespace
