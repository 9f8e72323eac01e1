#include "app/xlclient/command_line_request.h"

#include "app/xlclient/request_map.h"

#include "engine/drill/drill_down.h"
#include "engine/model/drill_options.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <xl/xl.h>

#include <automation/error.h>
#include <automation/text.h>

#include <QString>

#include <filesystem>
#include <functional>
#include <ostream>
#include <set>

namespace kapp {

namespace {

std::string describe(const automation::AutomationError& e)
{
    switch (uint32_t(e.number())) {
    case 0x80040001u:
        return "the start cell cannot be analysed (it must be one cell)";
    case 0x80040002u:
        return "the start cell holds no formula";
    case 0x80040003u:
        return "the workbook contains a circular reference";
    default:
        return e.description().empty() ? e.what() : e.description();
    }
}

// One node's text: where the item is, its title, its value and its formula.
std::string nodeText(const klv::ModelPartRef& part)
{
    try {
        part->SetResultsValues();
    } catch (const automation::AutomationError&) {
        // Shown with what is known.
    }
    std::string text = part->AddressLong(klv::klvaddressBook);
    if (!part->Title().empty())
        text += "  \"" + part->Title() + "\"";
    if (part->IsUnknown())
        return text + "  (not found)";
    std::string value = part->Text();
    if (value.empty()) {
        const auto v = part->Value();  // a name's or a series' value may be an array or Null
        if (!v.isArray() && !v.isNull() && !v.isObject())
            value = v.toString();
    }
    if (!value.empty())
        text += " = " + value;
    const std::string formula = part->FormulaLocal();
    if (formula.size() > 1 && formula.front() == '=')
        text += "  " + formula;
    return text;
}

MapEntry drillMap(const klv::ModelPartRef& root)
{
    std::set<const klv::ModelPart*> onPath;  // the result is a graph: a cycle is shown once
    std::function<MapEntry(const klv::ModelPartRef&)> walk = [&](const klv::ModelPartRef& p) {
        MapEntry e{nodeText(p), {}};
        if (!onPath.insert(p.get()).second)
            return MapEntry{e.text + "  (circular)", {}};
        if (auto children = p->DirectPrecedents())
            for (const auto& c : *children)
                e.children.push_back(walk(c));
        onPath.erase(p.get());
        return e;
    };
    return walk(root);
}

MapEntry listMap(const klv::ModelPartRef& root, const std::shared_ptr<klv::ModelParts>& items)
{
    MapEntry e{nodeText(root), {}};
    if (items)
        for (const auto& c : *items)
            e.children.push_back({nodeText(c), {}});
    return e;
}

}  // namespace

xl::RangePtr resolveReference(const xl::WorkbookPtr& book, const std::string& reference)
{
    const std::string ref = QString::fromStdString(reference).trimmed().toStdString();
    try {
        for (const auto& n : book->Names()->items())
            if (automation::equalsNoCase(n->Name_(), ref))
                return n->RefersToRange();
        const auto bang = ref.rfind('!');
        if (bang == std::string::npos) {
            auto sheet = std::dynamic_pointer_cast<xl::Worksheet>(book->ActiveSheet());
            return sheet ? sheet->Range(ref) : nullptr;
        }
        std::string sheetName = ref.substr(0, bang);
        if (sheetName.size() >= 2 && sheetName.front() == '\'' && sheetName.back() == '\'') {
            sheetName = sheetName.substr(1, sheetName.size() - 2);
            for (std::size_t i = sheetName.find("''"); i != std::string::npos; i = sheetName.find("''", i + 1))
                sheetName.erase(i, 1);
        }
        auto sheet = book->Worksheets()->worksheet(sheetName);
        return sheet ? sheet->Range(ref.substr(bang + 1)) : nullptr;
    } catch (const automation::AutomationError&) {
        return nullptr;
    }
}

int runCommandLineRequest(const CommandLine& request, std::ostream& out, std::ostream& err)
{
    const std::string file = request.file.toStdString();
    const std::string reference = request.reference.toStdString();
    auto app = xl::Application::create();
    xl::WorkbookPtr book;
    try {
        if (!std::filesystem::exists(file)) {
            err << "kelvorapp: " << file << ": no such file\n";
            return exitcode::Failed;
        }
        book = app->Workbooks()->Open(std::filesystem::absolute(file).string(), {}, true);
    } catch (const automation::AutomationError& e) {
        err << "kelvorapp: " << file << " cannot be opened: " << describe(e) << "\n";
        return exitcode::Failed;
    }
    auto start = resolveReference(book, reference);
    if (!start) {
        err << "kelvorapp: " << reference << " is neither a cell (Sheet!A1) nor a defined name of " << book->Name()
            << "\n";
        return exitcode::BadArguments;
    }
    if (start->Count() != 1) {
        err << "kelvorapp: " << reference << " is " << start->Address(false, false) << ", not one cell\n";
        return exitcode::BadArguments;
    }

    auto drill = std::make_shared<klv::DrillDown>();
    auto options = std::make_shared<klv::DrillOptions>();
    drill->setDrillOptions(options);
    // Nobody to ask: linked books are opened, nothing is fetched from the internet.
    auto open = drill->AskToOpenBook.connect([](klv::ModelPartRef&, bool& yes) { yes = true; });
    auto internet = drill->BeforeInternetAccess.connect([](const std::string&, const std::string&, bool& cancel) {
        cancel = true;
    });
    MapEntry map;
    std::string kind;
    try {
        drill->setStartUnderlyingObject(start);
        switch (request.mode) {
        case CommandLine::Mode::Drill:
            kind = "drill";
            drill->setMaximumDepth(0);
            drill->DrillHere();
            map = drillMap(drill->StartModelPart());
            break;
        case CommandLine::Mode::Inputs:
        case CommandLine::Mode::InputsSheet:
            kind = "inputs";
            options->ShowAll();
            drill->FindInputs();
            map = listMap(drill->StartModelPart(), drill->InputCells());
            break;
        case CommandLine::Mode::Errors:
            kind = "errors";
            options->ShowAll();
            drill->TraceError();
            map = listMap(drill->StartModelPart(), drill->ErrorCells());
            break;
        default:
            return exitcode::BadArguments;
        }
    } catch (const automation::AutomationError& e) {
        err << "kelvorapp: " << reference << ": " << describe(e) << "\n";
        return exitcode::Failed;
    }
    if (request.mode == CommandLine::Mode::InputsSheet) {
        err << "kelvorapp: --inputs-sheet needs the program's inputs worksheet, which this build lacks\n";
        return exitcode::Failed;
    }
    if (request.json)
        printJson(map, kind, reference, file, out);
    else
        printTree(map, out);
    return exitcode::Ok;
}

}  // namespace kapp
