#pragma once
// Path tests: URLs, and whether a file or folder exists.

#include <string>
#include <string_view>

namespace shell {

// True when the text begins with a URL scheme: a letter, then at least one more
// letter, digit, "+", "-" or ".", then ":" ("http://x", "mailto:a@b", "file:///x").
// A single letter before ":" is a drive, not a scheme; "/x" and "x/y" are not URLs.
bool isUrl(std::string_view path);

// True when a file or a folder exists at the path.
bool pathExists(const std::string& path);
// True when a regular file (or a link to one) exists at the path.
bool fileExists(const std::string& path);
// True when a folder (or a link to one) exists at the path.
bool folderExists(const std::string& path);

// The last component of a path ("/a/b.xlsx" gives "b.xlsx").
std::string fileName(std::string_view path);
// The path without its last component and without the "/" before it ("/a/b" gives "/a", "/b" gives "/").
std::string parentFolder(std::string_view path);
// folder + "/" + name, with exactly one "/" between them.
std::string joinPath(std::string_view folder, std::string_view name);

}  // namespace shell
