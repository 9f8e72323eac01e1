// The engine and the program reach the host's classes through its typed views; the
// casts that remain are few, whatever their spelling.

#include "tools/layout/host_casts.h"

#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;

TEST(HostCasts, EverySpellingIsCountedAndTestsAreAside)
{
    const fs::path root = fs::temp_directory_path() / ("kelvor_casts_" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("engine/model/a.cpp", "auto r = objectAs<xl::Range>(o);\nauto w = std::dynamic_pointer_cast<xl::Worksheet>(s);\n");
    write("app/x/b.h", "auto* c = dynamic_cast<const xl::Chart*>(p); auto q = std::static_pointer_cast<xl::Name>(n);\n");
    write("app/x/b_test.cpp", "auto r = objectAs<xl::Range>(o);\n");
    write("app/x/b_test_support.h", "auto r = objectAs<xl::Range>(o);\n");
    write("app/x/c.cpp", "auto p = objectAs<ModelPart>(o); auto w = dynamic_cast<QWidget*>(p);\n");
    write("platform/xl/src/d.cpp", "auto r = objectAs<xl::Range>(o);\n");
    const auto found = layout::hostCasts(root);
    fs::remove_all(root);
    EXPECT_EQ(found.size(), 4u);
}

TEST(HostCasts, TheTreeKeepsThemFew)
{
    const auto found = layout::hostCasts(KELVOR_SOURCE_DIR);
    if (found.size() > layout::kMostHostCasts) {
        std::string where;
        for (const auto& c : found)
            where += "\n  " + c.file + ":" + std::to_string(c.line) + ": " + c.text;
        ADD_FAILURE() << found.size() << " casts of the host's objects, more than " << layout::kMostHostCasts
                      << "; use the host's typed views:" << where;
    }
}
