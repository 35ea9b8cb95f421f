/*
 * Runs the file helpers on real files in a scratch folder made anew by each test, then inspects
 * the disk. That matters most for MY_CreateDirectory and MY_DeleteFile, whose return value of 1
 * says nothing about success.
 */
#include "foundation/file_helpers.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/scratch_dir.h"
#include "support/text_tables.h"

namespace ombrecalc {

using test_support::ScratchDir;

namespace {

namespace fs = std::filesystem;

TEST(FileHelpers, CreateDirectory) {
    ScratchDir folder;
    std::string made = folder / "result.res";
    EXPECT_EQ(MY_CreateDirectory(made.c_str()), 1);
    ASSERT_TRUE(fs::is_directory(made));
    // The mask can be read only by setting it, so it is cleared and put back at once. With a mask
    // of 077 the folder is expected to have 0700.
    mode_t mask = umask(0);
    umask(mask);
    struct stat info;
    ASSERT_EQ(stat(made.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0755u & ~mask);
    EXPECT_EQ(MY_CreateDirectory(made.c_str()), 1);  // already there
    // One level is created at a time, so a missing parent makes the call fail. It still returns 1,
    // and no part of the path appears.
    EXPECT_EQ(MY_CreateDirectory((folder / "no/such/parent").c_str()), 1);
    EXPECT_FALSE(fs::exists(folder / "no"));
}

TEST(FileHelpers, DeleteFile) {
    ScratchDir folder;
    std::string file = folder / "tempProj.omp";
    std::ofstream(file) << "data";
    EXPECT_EQ(MY_DeleteFile(file.c_str()), 1);
    EXPECT_FALSE(fs::exists(file));

    std::string absent = folder / "absent.txt";
    EXPECT_EQ(MY_DeleteFile(absent.c_str()), 1);
    EXPECT_FALSE(fs::exists(absent));

    std::string nowhere = folder / "missing/file.txt";
    EXPECT_EQ(MY_DeleteFile(nowhere.c_str()), 1);
    EXPECT_FALSE(fs::exists(folder / "missing"));

    std::string folderPath = folder / "sub";
    fs::create_directory(folderPath);
    // The attempt to open a folder for writing fails, which keeps the helper from reaching
    // std::remove; that call would delete an empty folder.
    EXPECT_EQ(MY_DeleteFile(folderPath.c_str()), 1);
    EXPECT_TRUE(fs::is_directory(folderPath));
}

TEST(FileHelpers, FileThatCannotBeOpenedForWritingStays) {
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind the superuser";
    ScratchDir folder;
    std::string file = folder / "locked.txt";
    std::ofstream(file) << "keep";
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_EQ(MY_DeleteFile(file.c_str()), 1);
    EXPECT_EQ(test_support::readFile(file), "keep");
    fs::permissions(file, fs::perms::owner_all);
}

// A folder opens for reading like a file but holds no lines: it must not
// pass for an empty settings or definitions file.
TEST(FileHelpers, ReadableFile) {
    ScratchDir folder;
    folder.write("text.txt", "x\n");
    folder.write("empty.txt", "");
    fs::create_directory(folder / "inner");
    EXPECT_TRUE(readable_file(folder.file("text.txt")));
    EXPECT_TRUE(readable_file(folder.file("empty.txt")));
    EXPECT_FALSE(readable_file(folder.file("inner")));
    EXPECT_FALSE(readable_file(folder.file("absent.txt")));
    EXPECT_FALSE(readable_file(""));
}

// The old content stays until the new one is whole; then the new one
// replaces it at once, and no file of the process is left beside it.
TEST(FileHelpers, ReplacingFileAppearsWholeWhenClosed) {
    ScratchDir folder;
    const std::string path = folder.file("out.txt");
    folder.write("out.txt", "old\n");
    {
        ReplacingFile file(path);
        file.stream() << "new ";
        // The text goes to the part file, so the target keeps its old content whether or not the
        // stream has flushed.
        EXPECT_EQ(test_support::readFile(path), "old\n");
        file.stream() << "content\n";
        EXPECT_TRUE(file.close());
        EXPECT_EQ(test_support::readFile(path), "new content\n");
        // The second call does no further rename and reports the state left by the first.
        EXPECT_TRUE(file.close()) << "closed once";
    }
    {
        ReplacingFile file(path);
        file.stream() << "by the destructor\n";
    }
    EXPECT_EQ(test_support::readFile(path), "by the destructor\n");
    // One entry means that both part files were renamed away and out.txt alone remains.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(folder.path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1u);

    // The part file would lie in the same missing folder, so opening it fails and close has
    // nothing to put in place.
    ReplacingFile nowhere(folder.file("missing/out.txt"));
    nowhere.stream() << "lost";
    EXPECT_FALSE(nowhere.close());
    EXPECT_FALSE(fs::exists(folder / "missing"));
}

TEST(FileHelpers, SameFile) {
    ScratchDir folder;
    folder.write("a.txt", "a");
    // Same content as a.txt on purpose: the comparison is about the identity of the file, not its
    // bytes.
    folder.write("b.txt", "a");
    fs::create_directory(folder / "sub");
    EXPECT_TRUE(same_file(folder.file("a.txt"), folder.file("sub/../a.txt")));
    EXPECT_FALSE(same_file(folder.file("a.txt"), folder.file("b.txt")));
    EXPECT_FALSE(same_file(folder.file("a.txt"), folder.file("absent.txt")));
    // Even identical paths do not count when nothing exists there, because the library call
    // reports an error.
    EXPECT_FALSE(same_file(folder.file("absent.txt"), folder.file("absent.txt")));
}

}  // namespace

}  // namespace ombrecalc
