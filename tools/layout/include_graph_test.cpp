// The tree keeps its include graph: a folder includes only the folders before it.

#include "tools/layout/include_graph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A small tree: the files that exist, for resolving directives without a disk.
const std::set<std::string> kFiles = {
    "platform/xl/include/xl/range.h", "platform/xl/numfmt/number_format.h", "platform/xl/src/store.h",
    "platform/xl/xlsx/xlsx_errors.h", "platform/automation/include/automation/error.h",
    "platform/xlview/include/xlview/sheet_view.h", "platform/shell/include/shell/paths.h",
    "engine/errortrap/procedure.h", "engine/model/model_part.h", "engine/drill/drill_down.h",
    "app/errortrap/app_trap.h", "app/context/app_context.h", "app/settings/settings.h",
    "app/automation/application.h", "app/mapwindow/tree_form.h", "app/newfolder/thing.h",
};

std::string judge(const std::string& file, const std::string& name, bool quoted)
{
    const auto target = layout::resolve(file, name, quoted, [](const std::string& p) { return kFiles.count(p) > 0; });
    if (!target)
        return "unresolved";
    const std::string why = layout::refusal(layout::folderOf(file), *target);
    return why.empty() ? "ok" : why;
}

}  // namespace

TEST(IncludeGraph, FoldersIncludeOnlyThoseBeforeThem)
{
    struct Case {
        const char* file;
        const char* name;
        bool quoted;
        bool allowed;
    } cases[] = {
        {"engine/model/model_part.cpp", "engine/errortrap/procedure.h", true, true},
        {"engine/model/model_part.cpp", "xl/range.h", false, true},
        {"engine/model/model_part.cpp", "QString", false, true},
        {"engine/model/model_part.cpp", "engine/drill/drill_down.h", true, false},  // later engine folder
        {"engine/model/model_part.cpp", "app/settings/settings.h", true, false},    // the program
        {"engine/model/model_part.cpp", "numfmt/number_format.h", true, false},     // host internals
        {"engine/drill/drill_linked_books.cpp", "xl/xlsx/xlsx_errors.h", true, false},
        {"engine/drill/drill_linked_books.cpp", "xl/xlsx/xlsx_errors.h", false, false},
        {"engine/model/model_part.cpp", "xl/range.h", true, false},                 // a library's header in quotes
        {"engine/model/model_part.cpp", "engine/errortrap/procedure.h", false, false},
        {"platform/xl/src/range.cpp", "src/store.h", true, true},                  // inside the host
        {"platform/xl/src/range.cpp", "QObject", false, false},                     // the host has no Qt
        {"platform/xl/src/range.cpp", "automation/error.h", false, true},
        {"platform/automation/src/error.cpp", "xl/range.h", false, false},
        {"platform/xlview/src/sheet_view.cpp", "xl/range.h", false, true},
        {"platform/xlview/src/sheet_view.cpp", "QWidget", false, true},
        {"platform/xlview/src/sheet_view.cpp", "shell/paths.h", false, false},
        {"platform/xlview/src/sheet_view.cpp", "engine/model/model_part.h", true, false},
        {"engine/drill/drill_down.cpp", "xlview/sheet_view.h", false, false},      // only the program
        {"app/xlclient/client.cpp", "xlview/sheet_view.h", false, true},
        {"app/errortrap/host_mail.h", "app/context/app_context.h", true, false},
        {"app/settings/options_form.cpp", "app/context/app_context.h", true, true},
        {"app/settings/options_form.cpp", "app/automation/application.h", true, false},
        {"app/mapwindow/tree_form.cpp", "app/automation/application.h", true, true},
        {"app/automation/application.cpp", "app/mapwindow/tree_form.h", true, false},
        {"app/main.cpp", "app/mapwindow/tree_form.h", true, true},
        {"app/newfolder/thing.cpp", "app/settings/settings.h", true, false},       // no place in the order
    };
    for (const auto& c : cases)
        EXPECT_EQ(judge(c.file, c.name, c.quoted) == "ok", c.allowed)
            << c.file << " including " << (c.quoted ? '"' : '<') << c.name << ": " << judge(c.file, c.name, c.quoted);
}

TEST(IncludeGraph, TheHostsFoldersKeepTheirOrderAndOneIncludeStyle)
{
    const std::set<std::string> files = {
        "platform/xl/include/xl/range.h", "platform/xl/numfmt/number_format.h", "platform/xl/formula/parser.h",
        "platform/xl/crypt/file_error.h", "platform/xl/xlsx/opc.h",   "platform/xl/src/store.h",
        "platform/xl/newpart/thing.h",
    };
    auto judgeHost = [&](const std::string& file, const std::string& name, bool quoted) {
        const auto target = layout::resolve(file, name, quoted, [&](const std::string& p) { return files.count(p) > 0; });
        if (!target)
            return std::string("unresolved");
        std::string why = layout::refusal(layout::folderOf(file), *target);
        if (why.empty())
            why = layout::hostRefusal(file, name, quoted, target->path);
        return why.empty() ? std::string("ok") : why;
    };
    struct Case {
        const char* file;
        const char* name;
        bool quoted;
        bool allowed;
    } cases[] = {
        {"platform/xl/formula/parser.cpp", "numfmt/number_format.h", true, true},
        {"platform/xl/formula/parser.cpp", "xl/range.h", true, true},
        {"platform/xl/numfmt/number_format.cpp", "formula/parser.h", true, false},  // a later folder
        {"platform/xl/crypt/crypto.cpp", "xlsx/opc.h", true, false},                // the files decrypt, not the reverse
        {"platform/xl/xlsx/opc.cpp", "crypt/file_error.h", true, true},
        {"platform/xl/src/workbook.cpp", "xlsx/opc.h", true, true},
        {"platform/xl/xlsx/opc.cpp", "src/store.h", true, false},
        {"platform/xl/src/cells.cpp", "store.h", true, false},                      // bare name beside the file
        {"platform/xl/src/cells.cpp", "src/store.h", true, true},
        {"platform/xl/src/cells.cpp", "xl/range.h", false, false},                  // angle brackets inside the host
        {"platform/xl/xlsx/opc.cpp", "xl/xlsx/opc.h", true, false},                 // from platform/, not platform/xl
        {"platform/xl/newpart/thing.cpp", "src/store.h", true, false},              // no place in the order
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgeHost(c.file, c.name, c.quoted) == "ok", c.allowed)
            << c.file << " including " << (c.quoted ? '"' : '<') << c.name << ": " << judgeHost(c.file, c.name, c.quoted);
}

TEST(IncludeGraph, DirectivesToNothingOfTheTreeAreNotJudged)
{
    EXPECT_EQ(judge("engine/model/model_part.cpp", "vector", false), "unresolved");
    EXPECT_EQ(judge("engine/model/model_part.cpp", "gtest/gtest.h", false), "unresolved");
    EXPECT_EQ(judge("app/settings/options_form.cpp", "moc_options_form.cpp", true), "unresolved");
}

TEST(IncludeGraph, ATreeWithAWrongIncludeIsCaughtWhereItStands)
{
    const fs::path root = fs::temp_directory_path() / ("kelvor_layout_" + std::to_string(::getpid()));
    fs::remove_all(root);
    auto write = [&](const std::string& path, const std::string& text) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path) << text;
    };
    write("engine/model/part.h", "#pragma once\n");
    write("app/settings/settings.h", "#pragma once\n#include \"engine/model/part.h\"\n");
    write("engine/model/part.cpp", "#include \"engine/model/part.h\"\n\n  #  include \"app/settings/settings.h\"\n");
    const auto found = layout::check(root);
    fs::remove_all(root);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, "engine/model/part.cpp");
    EXPECT_EQ(found[0].line, 3);
    EXPECT_NE(found[0].reason.find("engine/model comes before app/settings"), std::string::npos) << found[0].reason;
}

TEST(IncludeGraph, TheTreeKeepsIt)
{
    for (const auto& v : layout::check(KELVOR_SOURCE_DIR))
        ADD_FAILURE() << v.file << ":" << v.line << ": " << v.directive << ": " << v.reason;
}
