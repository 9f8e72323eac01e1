#include "tools/layout/include_graph.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>
#include <string_view>

namespace fs = std::filesystem;

namespace layout {

namespace {

// The order of the folders: each may include those before it.
constexpr std::array kOrder = {
    "platform/automation", "platform/shell",   "platform/xl",     "platform/xlview", "engine/errortrap",
    "engine/model",        "engine/parser",    "engine/drill",    "engine",          "app/errortrap",
    "app/context",         "app/localisation", "app/settings",    "app/automation",  "app/mapnodes",
    "app/mapwindow",       "app/xlclient",     "app",
};

constexpr std::array kPlatformLibraries = {"automation", "shell", "xl", "xlview"};

// The host's own folders in their order: each may include those before it. The public
// headers come first (every folder may include them); the object model (src) opens and
// saves through the files (xlsx), which decrypt through crypt.
constexpr std::string_view kHost = "platform/xl/";
constexpr std::array kHostOrder = {"include", "numfmt", "formula", "crypt", "xlsx", "src"};

// A platform folder without an include/ folder of its own: every header of it is public,
// reached from platform/ as "<library>/<header>".
constexpr std::string_view kFlatLibrary = "platform/xlview";

std::ptrdiff_t rank(std::string_view folder)
{
    auto it = std::find(kOrder.begin(), kOrder.end(), folder);
    return it == kOrder.end() ? -1 : it - kOrder.begin();
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

bool isSource(const fs::path& p)
{
    const std::string ext = p.extension().string();
    return ext == ".h" || ext == ".cpp" || ext == ".hpp" || ext == ".cc";
}

std::string hostFolderOf(const std::string& path)
{
    if (!startsWith(path, kHost))
        return {};
    const auto slash = path.find('/', kHost.size());
    return slash == std::string::npos ? std::string() : path.substr(kHost.size(), slash - kHost.size());
}

}  // namespace

std::string hostRefusal(const std::string& fromFile, const std::string& name, bool quoted, const std::string& targetPath)
{
    const std::string from = hostFolderOf(fromFile);
    const std::string to = hostFolderOf(targetPath);
    if (from.empty() || to.empty())
        return {};
    const auto hostRank = [](const std::string& folder) {
        auto it = std::find(kHostOrder.begin(), kHostOrder.end(), folder);
        return it == kHostOrder.end() ? std::ptrdiff_t(-1) : it - kHostOrder.begin();
    };
    if (hostRank(from) < 0 || hostRank(to) < 0)
        return "the host's folder " + (hostRank(from) < 0 ? from : to) +
               " has no place in its order (tools/layout/include_graph.cpp)";
    if (hostRank(to) > hostRank(from))
        return "the host's " + from + " comes before its " + to + " and must not include it";
    const std::string path = to == "include" ? targetPath.substr(kHost.size() + 8) : targetPath.substr(kHost.size());
    if (!quoted || name != path)
        return "the host's own headers are included with quotes and their path from platform/xl (\"" + path + "\")";
    return {};
}

std::string folderOf(const std::string& path)
{
    const auto first = path.find('/');
    if (first == std::string::npos)
        return {};
    const auto second = path.find('/', first + 1);
    if (second == std::string::npos)
        return path.substr(0, first);  // a file at the top of engine/ or app/
    return path.substr(0, second);
}

std::optional<Target> resolve(const std::string& fromFile, const std::string& name, bool quoted,
                              const std::function<bool(const std::string&)>& exists)
{
    if (!quoted && !name.empty() && name.front() == 'Q')
        return Target{"Qt", true, false};
    auto placed = [&](const std::string& path) -> std::optional<Target> {
        if (!exists(path))
            return std::nullopt;
        Target t{folderOf(path), false, quoted, path};
        if (startsWith(path, "platform/"))
            t.publicHeader = t.folder == kFlatLibrary || path.find("/include/") == t.folder.size();
        return t;
    };
    if (quoted) {
        // The compiler's search: beside the file, then the include folders of the targets.
        std::vector<std::string> candidates = {parentOf(fromFile) + name, name, "platform/" + name,
                                               "platform/xl/" + name};
        for (const char* lib : kPlatformLibraries)
            candidates.push_back(std::string("platform/") + lib + "/include/" + name);
        for (const auto& c : candidates)
            if (auto t = placed(c))
                return t;
        return std::nullopt;
    }
    for (const char* lib : kPlatformLibraries)
        if (auto t = placed(std::string("platform/") + lib + "/include/" + name))
            return t;
    for (const char* top : {"engine/", "app/", "platform/"})
        if (auto t = placed(top + name))
            return t;
    return std::nullopt;
}

std::string refusal(const std::string& from, const Target& to)
{
    if (to.folder == "Qt") {
        if (from == "platform/xl")
            return "the spreadsheet host has no Qt";
        return {};
    }
    if (to.folder == from)
        return {};
    if (rank(from) < 0)
        return "the folder " + from + " has no place in the include order (tools/layout/include_graph.cpp)";
    if (rank(to.folder) < 0)
        return "the folder " + to.folder + " has no place in the include order (tools/layout/include_graph.cpp)";
    if (rank(to.folder) > rank(from))
        return from + " comes before " + to.folder + " and must not include it";
    if (startsWith(to.folder, "platform/")) {
        if (!to.publicHeader)
            return "a private header of " + to.folder + "; only its include/ headers are public";
        if (to.quoted && to.folder != kFlatLibrary)
            return "a library's public header is included with angle brackets";
        if (to.folder == "platform/xlview" && !startsWith(from, "app"))
            return "only the program includes the spreadsheet window";
    } else if (!to.quoted) {
        return "the tree's own headers are included with quotes and their path from the root";
    }
    if (from == "platform/xlview" && to.folder != "platform/xl" && to.folder != "platform/automation")
        return "the spreadsheet window includes only the host's public headers, platform/automation and Qt";
    return {};
}

std::vector<Violation> check(const fs::path& root)
{
    static const std::regex directive(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    auto exists = [&](const std::string& p) { return fs::is_regular_file(root / p); };
    std::vector<Violation> found;
    for (const char* top : {"platform", "engine", "app"}) {
        if (!fs::is_directory(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !isSource(entry.path()))
                continue;
            const std::string file = fs::relative(entry.path(), root).generic_string();
            const std::string from = folderOf(file);
            std::ifstream in(entry.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line) {
                std::smatch m;
                if (!std::regex_search(text, m, directive))
                    continue;
                const bool quoted = m[1] == "\"";
                const auto target = resolve(file, m[2], quoted, exists);
                if (!target)
                    continue;
                std::string why = refusal(from, *target);
                if (why.empty())
                    why = hostRefusal(file, m[2], quoted, target->path);
                if (!why.empty())
                    found.push_back({file, line, m[0].str(), why});
            }
        }
    }
    return found;
}

}  // namespace layout
