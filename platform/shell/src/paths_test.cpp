#include "shell/paths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

TEST(Paths, UrlsBeginWithASchemeOfTwoOrMoreCharacters)
{
    struct Case {
        const char* text;
        bool url;
    } cases[] = {
        {"http://example.com/book.xlsx", true},
        {"https://example.com", true},
        {"ftp://host/a.xlsx", true},
        {"mailto:someone@example.com", true},
        {"file:///home/a.xlsx", true},
        {"svn+ssh://host", true},
        {"ab:", true},
        {"C:\\Data\\book.xlsx", false},  // a drive letter is not a scheme
        {"c:", false},
        {"/home/user/book.xlsx", false},
        {"book.xlsx", false},
        {"data/x:y", false},
        {"1http://x", false},
        {"", false},
        {"http", false},
        {":http", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::isUrl(c.text), c.url) << c.text;
}

TEST(Paths, ExistenceOfFilesAndFolders)
{
    auto dir = std::filesystem::temp_directory_path() / ("shell_paths_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string file = (dir / "a book.xlsx").string();
    std::ofstream(file) << "x";

    EXPECT_TRUE(shell::pathExists(file));
    EXPECT_TRUE(shell::fileExists(file));
    EXPECT_FALSE(shell::folderExists(file));
    EXPECT_TRUE(shell::pathExists(dir.string()));
    EXPECT_TRUE(shell::folderExists(dir.string()));
    EXPECT_FALSE(shell::fileExists(dir.string()));
    EXPECT_FALSE(shell::pathExists((dir / "missing.xlsx").string()));
    EXPECT_FALSE(shell::pathExists(""));

    std::filesystem::remove_all(dir);
}

TEST(Paths, Components)
{
    EXPECT_EQ(shell::fileName("/a/b.xlsx"), "b.xlsx");
    EXPECT_EQ(shell::fileName("b.xlsx"), "b.xlsx");
    EXPECT_EQ(shell::parentFolder("/a/b.xlsx"), "/a");
    EXPECT_EQ(shell::parentFolder("/b.xlsx"), "/");
    EXPECT_EQ(shell::parentFolder("b.xlsx"), "");
    EXPECT_EQ(shell::joinPath("/a", "b"), "/a/b");
    EXPECT_EQ(shell::joinPath("/a/", "/b"), "/a/b");
}
