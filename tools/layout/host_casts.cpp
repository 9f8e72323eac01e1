#include "tools/layout/host_casts.h"

#include <fstream>
#include <regex>

namespace fs = std::filesystem;

namespace layout {

namespace {

bool counted(const fs::path& path)
{
    const std::string ext = path.extension().string();
    if (ext != ".cpp" && ext != ".h")
        return false;
    // Tests, their support, probes and benchmarks are aside.
    const std::string stem = path.stem().string();
    if (stem.find("_test") != std::string::npos)
        return false;
    for (const char* aside : {"_probe", "_bench"})
        if (stem.ends_with(aside))
            return false;
    return true;
}

}  // namespace

std::vector<HostCast> hostCasts(const fs::path& root)
{
    static const std::regex cast(R"((objectAs|dynamic_pointer_cast|dynamic_cast|static_pointer_cast)\s*<\s*(const\s+)?xl::\w+)");
    std::vector<HostCast> found;
    for (const char* top : {"engine", "app"}) {
        if (!fs::is_directory(root / top))
            continue;
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            if (!entry.is_regular_file() || !counted(entry.path()))
                continue;
            std::ifstream in(entry.path());
            std::string text;
            for (int line = 1; std::getline(in, text); ++line)
                for (auto it = std::sregex_iterator(text.begin(), text.end(), cast); it != std::sregex_iterator(); ++it)
                    found.push_back({fs::relative(entry.path(), root).generic_string(), line, it->str()});
        }
    }
    return found;
}

}  // namespace layout
