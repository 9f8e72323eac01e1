#pragma once
// The trace log: created at its first line with a three-line header, then one line per
// traced procedure entry, each line ending with CR LF and flushed at once so the log is
// complete up to a crash.

#include <fstream>
#include <string>

namespace trk {

class TraceLog {
public:
    // Written at path, or, when that cannot be created, under the same name in fallbackFolder
    // (created when missing).
    TraceLog(std::string path, std::string fallbackFolder, std::string title);

    // Writes one line; the first creates the file (replacing one from an earlier run) with
    // its header. When the log can be created nowhere this raises an automation error once;
    // later lines are dropped.
    void send(const std::string& line);

    // Where the log is written; empty before its creation or when it could not be created.
    const std::string& writtenAt() const { return writtenAt_; }

    // "Session started " and the date and time as the user's locale writes them.
    static std::string sessionLine();

private:
    bool create();

    std::string path_;
    std::string fallbackFolder_;
    std::string title_;
    std::string writtenAt_;
    std::ofstream out_;
    bool opened_ = false;  // creation was attempted
    bool failed_ = false;
};

}  // namespace trk
