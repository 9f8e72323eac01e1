// Opening and saving a large workbook: 1,000,000 cells, half of them formulas, plain
// and encrypted with a password.
// BM_BareUnzipAndParse is the floor: the same file unzipped and its sheet XML parsed
// with the same libraries and nothing done with it, so the host's own overhead shows
// as the ratio of BM_OpenWorkbook to it. BM_OpenWorkbook also reports the peak
// resident memory against the size of the unpacked XML.

#include "crypt/encrypted_package.h"
#include "xlsx/test_package.h"
#include "xlsx/zip_package.h"
#include "xlsx/zip_writer.h"
#include "xlsx/xlsx_reader.h"
#include "xlsx/sheet_reader.h"

#include "xl/application.h"
#include "xl/range.h"
#include "xl/sheets.h"
#include "xl/workbook.h"
#include "xl/workbooks.h"
#include "xl/worksheet.h"

#include <benchmark/benchmark.h>
#include <expat.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
constexpr int kRows = 50000;
constexpr int kCols = 20;  // A:J numbers, K:T formulas

std::string column(int c)
{
    std::string s;
    for (; c > 0; c = (c - 1) / 26)
        s.insert(s.begin(), char('A' + (c - 1) % 26));
    return s;
}

void writeBook(const std::string& path)
{
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rns = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    std::string sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"" + ns +
                        "\"><dimension ref=\"A1:T" + std::to_string(kRows) + "\"/><sheetData>";
    sheet.reserve(90u << 20);
    for (int r = 1; r <= kRows; ++r) {
        const std::string rs = std::to_string(r);
        sheet += "<row r=\"" + rs + "\">";
        for (int c = 1; c <= kCols / 2; ++c)
            sheet += "<c r=\"" + column(c) + rs + "\"><v>" + std::to_string(r * c % 977) + ".5</v></c>";
        for (int c = kCols / 2 + 1; c <= kCols; ++c) {
            const std::string src = column(c - kCols / 2);
            sheet += "<c r=\"" + column(c) + rs + "\"><f>" + src + rs + "*2+" + (r > 1 ? column(c) + std::to_string(r - 1) : "1") +
                     "</f><v>0</v></c>";
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    xl::xlsx::ZipWriter z(path);
    z.add("[Content_Types].xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
          "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
          "<Override PartName=\"/xl/worksheets/sheet1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>");
    z.add("_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                             rns + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>");
    z.add("xl/_rels/workbook.xml.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"" +
                                            rns + "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    z.add("xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rns +
                                 "\"><sheets><sheet name=\"Data\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    z.add("xl/worksheets/sheet1.xml", std::move(sheet));
    z.commit();
}

// The generated file; made in a child process so that its making does not count
// towards this process's peak memory.
const std::string& bookPath()
{
    static const std::string path = [] {
        const std::string p = (fs::temp_directory_path() / ("xlsx_bench_" + std::to_string(::getpid()) + ".xlsx")).string();
        if (pid_t child = ::fork(); child == 0) {
            writeBook(p);
            ::_exit(0);
        } else {
            int status = 0;
            ::waitpid(child, &status, 0);
        }
        static std::string remove = p;  // constructed before the handler is registered, so alive when it runs
        std::atexit([] { std::error_code ec; fs::remove(remove, ec); });
        return p;
    }();
    return path;
}

uint64_t unpackedXmlBytes()
{
    auto pkg = xl::xlsx::ZipPackage::openFile(bookPath());
    uint64_t total = 0;
    for (const auto& e : pkg->entries())
        total += e.size;
    return total;
}

void BM_BareUnzipAndParse(benchmark::State& state)
{
    const std::string& path = bookPath();
    for (auto _ : state) {
        auto pkg = xl::xlsx::ZipPackage::openFile(path);
        int64_t elements = 0;
        for (const auto& e : pkg->entries()) {
            XML_Parser p = XML_ParserCreate(nullptr);
            XML_SetUserData(p, &elements);
            XML_SetElementHandler(p, [](void* ud, const XML_Char*, const XML_Char**) { ++*static_cast<int64_t*>(ud); },
                                  [](void*, const XML_Char*) {});
            XML_SetCharacterDataHandler(p, [](void*, const XML_Char*, int) {});
            pkg->stream(e.name, [&](const char* d, std::size_t n) { XML_Parse(p, d, static_cast<int>(n), 0); });
            XML_Parse(p, "", 0, 1);
            XML_ParserFree(p);
        }
        benchmark::DoNotOptimize(elements);
    }
}
BENCHMARK(BM_BareUnzipAndParse)->Unit(benchmark::kMillisecond)->Iterations(3);

// Resident memory from /proc/self/status ("VmRSS", or the peak "VmHWM"), in MB.
double residentMB(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::strlen(field) + 1)) / 1024.0;
    return 0;
}

// Starts a new peak for VmHWM (Linux: writing 5 to clear_refs resets it).
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Opens the file in a new host each iteration; the result is the largest rise of
// resident memory while opening.
double timeOpens(benchmark::State& state, const std::string& path, const std::string& password = {})
{
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        auto app = xl::Application::create();
        auto wb = app->Workbooks()->Open(path, {}, true, password);
        benchmark::DoNotOptimize(wb);
        state.PauseTiming();
        peak = std::max(peak, residentMB("VmHWM:") - before);
        wb->Close(false);
        state.ResumeTiming();
    }
    return peak;
}

void BM_OpenWorkbook(benchmark::State& state)
{
    const double xmlMB = double(unpackedXmlBytes()) / (1 << 20);
    const double peak = timeOpens(state, bookPath());
    state.counters["unpacked_xml_MB"] = xmlMB;
    state.counters["open_peak_MB"] = peak;  // the rise of resident memory while opening
    state.counters["cells"] = double(kRows) * kCols;
}
BENCHMARK(BM_OpenWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same workbook encrypted with a password (agile form: AES-256, 100,000 rounds of
// SHA-512 for the key), opened with it: the key derivation, the integrity check and the
// decryption come on top of BM_OpenWorkbook.
const std::string kBenchPassword = "bench password";

const std::string& encryptedBookPath()
{
    static const std::string path = [] {
        const std::string p = bookPath() + ".encrypted.xlsx";
        const std::string plain = xl::xlsx::ZipPackage::readFile(bookPath());
        std::ofstream(p, std::ios::binary) << xl::crypt::sealPackage(plain, *xl::crypt::keyForPassword(kBenchPassword));
        static std::string remove = p;
        std::atexit([] { std::error_code ec; fs::remove(remove, ec); });
        return p;
    }();
    return path;
}

void BM_OpenEncryptedWorkbook(benchmark::State& state)
{
    const std::string& path = encryptedBookPath();
    state.counters["open_peak_MB"] = timeOpens(state, path, kBenchPassword);
    state.counters["file_MB"] = double(fs::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_OpenEncryptedWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// A small file whose array formula covers a whole sheet, many columns or one column:
// opened, one member read, saved. Time and memory follow the formula's result, not the
// block's area.
void BM_OpenArrayFormula(benchmark::State& state)
{
    static const char* blocks[][2] = {
        {"B1:XFD1048576", "A1*2"}, {"B1:AA1048576", "A1*2"}, {"B1:B1048576", "A1:A1048576*2"}};
    const auto& [block, formula] = blocks[state.range(0)];
    const std::string path = (fs::temp_directory_path() / ("xlsx_bench_array_" + std::to_string(::getpid()) + ".xlsx")).string();
    xl::xlsx::testing::writePackage(path, xl::xlsx::testing::minimalParts(
        std::string("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f t=\"array\" ref=\"") + block + "\">" + formula +
        "</f><v>2</v></c></row><row r=\"2\"><c r=\"A2\"><v>2</v></c></row>"));
    double peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = residentMB("VmRSS:");
        resetPeak();
        state.ResumeTiming();
        auto app = xl::Application::create();
        auto wb = app->Workbooks()->Open(path);
        auto sheet = std::dynamic_pointer_cast<xl::Worksheet>(wb->Worksheets()->Item(1));
        benchmark::DoNotOptimize(sheet->Range("B2")->Value2());
        wb->SaveCopyAs(path + ".copy.xlsx");
        state.PauseTiming();
        peak = std::max(peak, residentMB("VmHWM:") - before);
        wb->Close(false);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak;
    fs::remove(path);
    fs::remove(path + ".copy.xlsx");
}
BENCHMARK(BM_OpenArrayFormula)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CloseWorkbook(benchmark::State& state)
{
    auto app = xl::Application::create();
    for (auto _ : state) {
        state.PauseTiming();
        auto wb = app->Workbooks()->Open(bookPath(), {}, true);
        state.ResumeTiming();
        wb->Close(false);
    }
}
BENCHMARK(BM_CloseWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saves the book as a copy once per iteration; the first save of the process (on a
// fresh heap) is reported on its own as "first_ms", beside the mean of all.
void timeSaves(benchmark::State& state, const xl::WorkbookPtr& wb, const std::string& out)
{
    double first = -1;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        wb->SaveCopyAs(out);
        if (first < 0)
            first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["first_ms"] = first;
    fs::remove(out);
}

void BM_SaveWorkbook(benchmark::State& state)
{
    auto app = xl::Application::create();
    auto wb = app->Workbooks()->Open(bookPath(), {}, true);
    timeSaves(state, wb, bookPath() + ".copy.xlsx");
}
BENCHMARK(BM_SaveWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

// A book of three cells at corners of the grid (A1, XFD1 and A in the row given: the
// last, 1048576, or 100000): a save costs its cells, not the rectangle they span.
void BM_SaveCornerCells(benchmark::State& state)
{
    auto app = xl::Application::create();
    auto wb = app->Workbooks()->Add();
    auto sheet = std::dynamic_pointer_cast<xl::Worksheet>(wb->Worksheets()->Item(1));
    for (const std::string& cell : {std::string("A1"), std::string("XFD1"), "A" + std::to_string(state.range(0))})
        sheet->Range(cell)->setValue(automation::Variant(1.0));
    timeSaves(state, wb, (fs::temp_directory_path() / ("xlsx_bench_corners_" + std::to_string(::getpid()) + ".xlsx")).string());
}
BENCHMARK(BM_SaveCornerCells)->Arg(1048576)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

// The reader alone, its cells dropped: what the sheet reader adds to the bare parse
// before the host does anything with them.
namespace {
struct NullSink : xl::xlsx::CellSink {
    int64_t n = 0;
    void cell(int32_t, const xl::xlsx::SheetCell& c) override { n += c.row; }
    bool wantsMovedFormulas() const override { return false; }
    void row(int32_t, int32_t, bool, std::optional<double>, std::string_view) override {}
};
void BM_ReaderOnly(benchmark::State& state)
{
    for (auto _ : state) {
        auto pkg = xl::xlsx::ZipPackage::openFile(bookPath());
        xl::xlsx::XlsxReader r(*pkg, "/tmp");
        r.readStructure();
        NullSink s;
        r.readCells(s);
        benchmark::DoNotOptimize(s.n);
    }
}
BENCHMARK(BM_ReaderOnly)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace
