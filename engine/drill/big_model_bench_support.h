#pragma once
// Benchmark helpers: the big generated model of the drill benchmarks, written once per
// process to a temporary file, and the process's memory and processor time.
//
// The model has `cells` cells: sheet "Data" holds two value columns of cells/4 rows,
// sheet "Calc" two columns of running totals over them, shared down each column:
//   Calc!A(r) = A(r-1) + Data!A(r),  Calc!B(r) = B(r-1) + Data!B(r),  Calc!B1 = A(last) + Data!B1
// so that the last cell, Calc!B(last), depends on every cell, through a chain cells/2
// levels deep. The model for trace error is the same with #N/A in Data!A1, which every
// total then carries.

#include <xl/xl.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klv::bench {

inline std::string column(int32_t c)
{
    std::string s;
    for (; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

inline std::string bigModelPath(int64_t cells, bool withError)
{
    namespace fs = std::filesystem;
    return (fs::temp_directory_path() / ("kelvor_drill_bench_" + std::to_string(::getpid()) + "_" +
                                         std::to_string(cells) + (withError ? "_error" : "") + ".xlsx"))
        .string();
}

inline void writeBigModel(int64_t cells, bool withError, const std::string& path)
{
    namespace fs = std::filesystem;
    const int32_t rows = static_cast<int32_t>(cells / 4);
    auto app = xl::Application::create();
    auto book = app->Workbooks()->addEmpty(fs::path(path).filename().string(), fs::path(path).parent_path().string());
    {
        auto ld = book->loader();
        const int32_t calc = ld.addWorksheet("Calc");
        const int32_t data = ld.addWorksheet("Data");
        const automation::Variant na = automation::Variant::error(automation::xlerr::NA);
        double total = 0;
        for (int32_t c = 1; c <= 2; ++c) {
            const std::string col = column(c);
            for (int32_t r = 1; r <= rows; ++r) {
                const double v = r % 7 + c;
                if (withError && c == 1 && r == 1)
                    ld.setError(data, r, c, automation::xlerr::NA);
                else
                    ld.setNumber(data, r, c, v);
                total += v;
                const automation::Variant cached = withError ? na : automation::Variant(total);
                if (r == 1)
                    ld.setFormula(calc, r, c, (c == 1 ? "" : "A" + std::to_string(rows) + "+") + "Data!" + col + "1", cached);
                else if (r == 2)
                    ld.setSharedFormulaMaster(calc, r, c, c, col + "1+Data!" + col + "2", cached);
                else
                    ld.setSharedFormula(calc, r, c, c, cached);
            }
        }
        ld.finish();
    }
    book->SaveAs(path);
}

// The model's file, written once per process by a child of its own, so that its making
// does not count towards any measurement; removed when the benchmark ends.
inline const std::string& bigModel(int64_t cells, bool withError)
{
    namespace fs = std::filesystem;
    static std::map<std::pair<int64_t, bool>, std::string> made;
    auto [it, isNew] = made.try_emplace({cells, withError});
    if (isNew) {
        it->second = bigModelPath(cells, withError);
        if (pid_t child = ::fork(); child == 0) {
            writeBigModel(cells, withError, it->second);
            ::_exit(0);
        } else {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        static std::vector<std::string> remove;  // alive when the handler runs
        if (remove.empty())
            std::atexit([] {
                std::error_code ec;
                for (const auto& p : remove)
                    fs::remove(p, ec);
            });
        remove.push_back(it->second);
    }
    return it->second;
}

// The last cell of the model, on which everything depends: "Calc!B<cells/4>".
inline std::string bigModelLastCell(int64_t cells) { return "Calc!B" + std::to_string(cells / 4); }

// Runs `measure` in a child process on a fresh heap and hands back what it measured (a
// plain struct with an `ok` flag); the child ends without releasing what it made, which is
// not part of the measurement. `ok` stays false when the child fails.
template <typename Figures, typename Measure>
Figures measureInChild(Measure&& measure)
{
    Figures f{};
    int fds[2];
    if (::pipe(fds) != 0)
        return f;
    if (pid_t child = ::fork(); child == 0) {
        ::close(fds[0]);
        const Figures mine = measure();
        [[maybe_unused]] auto n = ::write(fds[1], &mine, sizeof mine);
        ::_exit(0);
    } else {
        ::close(fds[1]);
        [[maybe_unused]] auto n = ::read(fds[0], &f, sizeof f);
        ::close(fds[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    return f;
}

// "VmRSS" or the peak "VmHWM" of this process, in MB.
inline double residentMB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
    return 0;
}

// Processor time of this process, user and system, in seconds.
inline double cpuSeconds()
{
    rusage use {};
    ::getrusage(RUSAGE_SELF, &use);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(use.ru_utime) + seconds(use.ru_stime);
}

}  // namespace klv::bench
