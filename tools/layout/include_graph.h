#pragma once
// The include graph between the tree's folders: which folder a file belongs to, where
// an include directive leads, and whether the folder may include that one.
//
//   platform/automation <- platform/shell <- platform/xl <- engine <- app
//
// Each folder includes only those before it: engine/errortrap, model, parser, drill in
// that order, and app/errortrap, context, localisation, settings, automation, mapnodes,
// mapwindow, xlclient. A library of platform/ is reached from outside only through its
// public headers (include/<lib>/..., in angle brackets); platform/xl has no Qt;
// platform/xlview (a Qt window over the host) includes only the host's public headers,
// platform/automation and Qt, and only app/ includes it. Inside platform/xl the host's
// folders keep an order of their own (see hostRefusal). Folders that do not exist yet
// take their place in the order when they come.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace layout {

// Where a directive leads: a folder of the tree ("engine/model", "platform/xl"), "Qt",
// or nothing to judge (the standard library, another library, a generated file).
struct Target {
    std::string folder;
    bool publicHeader = false;  // under platform/<lib>/include
    bool quoted = false;
    std::string path;  // the file from the tree's root, when it is one of the tree's
};

// The folder a file (path from the tree's root) belongs to: "app" for app/main.cpp.
std::string folderOf(const std::string& relativePath);

// Resolves `#include "name"` or `#include <name>` from the file; exists tells whether a
// path from the tree's root is a file.
std::optional<Target> resolve(const std::string& fromFile, const std::string& name, bool quoted,
                              const std::function<bool(const std::string&)>& exists);

// Why the folder must not include the target; empty when it may.
std::string refusal(const std::string& fromFolder, const Target& target);

// Inside the host (platform/xl): why the file must not include the header at targetPath
// as written; empty when it may. The host's folders keep the order include <- numfmt <-
// formula <- crypt <- xlsx <- src, and its own headers are written one way: quoted, with
// their path from platform/xl ("xlsx/opc.h"), the public ones from include/ ("xl/range.h").
std::string hostRefusal(const std::string& fromFile, const std::string& name, bool quoted, const std::string& targetPath);

struct Violation {
    std::string file;  // from the tree's root
    int line = 0;
    std::string directive;
    std::string reason;
};

// Every directive of every source file under platform/, engine/ and app/ that breaks the graph.
std::vector<Violation> check(const std::filesystem::path& root);

}  // namespace layout
