#pragma once
// Test helpers of the drill engine: a DrillDown whose formula reading is a small
// stand-in for the parser (plain cell and block references, other sheets, other
// books, links to other applications, constants), so that the walks can be tested on
// formulas whose precedents are plain to see; and an event recorder.

#include "engine/drill/drill_down.h"
#include "engine/errortrap/procedure.h"
#include "engine/model/model_test_support.h"

#include <xl/xl.h>

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

namespace klv::test {

// Reads "=A1+Sheet2!B1:B3*2+'/dir/[Book.xlsx]Sheet1'!C1+App|Topic!Item" into one part per
// cell, an unresolved part for a reference into a book that is not open (reported
// through the parser's UnknownObjectFound, as the parser does) and a "!LINK" part per link.
class SimpleFormulaDrill : public DrillDown {
protected:
    void parse(const ModelPartRef& item) override
    {
        item->setCheckedForPrecedents(false);
        if (item->IsUnknown()) {
            item->setCheckedForPrecedents(true);
            return;
        }
        std::string formula = item->Formula();
        if (formula.empty() || formula[0] != '=') {
            item->setIsConstant(true);
            item->setCheckedForPrecedents(true);
            return;
        }
        auto list = std::make_shared<ModelParts>();
        auto sheet = std::dynamic_pointer_cast<xl::Range>(item->UnderlyingObject())->Worksheet();
        static const std::regex ref(
            R"(([A-Za-z]+)\|([A-Za-z]+)!([A-Za-z0-9]+)|(?:'([^']*)'|([A-Za-z0-9_.]+))?(!)?(\$?[A-Z]{1,3}\$?[0-9]+(?::\$?[A-Z]{1,3}\$?[0-9]+)?))");
        std::string rest;
        std::vector<std::pair<std::string, std::string>> links;
        auto it = std::sregex_iterator(formula.begin() + 1, formula.end(), ref);
        std::size_t last = 1;
        for (; it != std::sregex_iterator(); ++it) {
            const auto& m = *it;
            rest += formula.substr(last, std::size_t(m.position(0)) + 1 - last);
            last = std::size_t(m.position(0) + m.length(0)) + 1;
            if (m[1].matched) {
                auto link = ModelPart::make(nullptr, "!LINK", m[1].str() + "|" + m[2].str() + "!" + m[3].str());
                link->setCheckedForPrecedents(true);
                list->AddExisting(link);
                links.push_back({m[1].str() + "\n" + m[2].str() + "\n" + m[3].str(), link->UniqueKey()});
                continue;
            }
            std::string qualifier = m[4].matched ? m[4].str() : m[5].str();
            const std::string address = m[7].str();
            if (!m[6].matched)
                qualifier.clear();
            xl::WorksheetPtr target = sheet;
            auto bracket = qualifier.find('[');
            if (bracket != std::string::npos) {
                auto close = qualifier.find(']');
                std::string path = qualifier.substr(0, bracket), book = qualifier.substr(bracket + 1, close - bracket - 1);
                std::string sheetName = qualifier.substr(close + 1);
                if (!path.empty() && path.back() == '/')
                    path.pop_back();
                xl::WorkbookPtr open;
                trk::ignoreErrors([&] { open = MainModule::ExcelApplication()->Workbooks()->Item(book); });
                if (!open) {
                    list->AddExisting(unresolvedPart(path, book, sheetName, address));
                    continue;
                }
                target = std::dynamic_pointer_cast<xl::Worksheet>(open->Sheets()->Item(sheetName));
            } else if (!qualifier.empty()) {
                target = std::dynamic_pointer_cast<xl::Worksheet>(sheet->workbook()->Sheets()->Item(qualifier));
            }
            const auto range = target->Range(address);
            for (const auto& cell : *range)
                list->AddExisting(ModelPart::make(cell, "Range"));
        }
        rest += formula.substr(last);
        // Constants: the numbers left once the references are taken out.
        static const std::regex number(R"((?:^|[^A-Za-z0-9_.])([0-9]+(?:\.[0-9]+)?))");
        int32_t constants = klvNoConstantInFormula;
        for (auto n = std::sregex_iterator(rest.begin(), rest.end(), number); n != std::sregex_iterator(); ++n) {
            const double v = std::stod((*n)[1].str());
            if (v != 0 && v != 1)
                constants = klvFormulaContainsConstant;
            else if (constants == klvNoConstantInFormula)
                constants = klvFormulaContainsConstZeroOrOne;
        }
        // Unresolved parts that name a book go to the sink, which may resolve them in the list.
        for (const auto& p : *list) {
            if (!p->IsUnknown() || p->WorkBookName().empty())
                continue;
            ModelPartRef part = p;
            int32_t fatal = 0;
            parser().UnknownObjectFound.raise(part, list, fatal);
            if (fatal != 0)
                throw automation::AutomationError(fatal);
        }
        for (const auto& [texts, key] : links) {
            auto app = texts.substr(0, texts.find('\n'));
            auto doc = texts.substr(app.size() + 1, texts.rfind('\n') - app.size() - 1);
            auto item2 = texts.substr(texts.rfind('\n') + 1);
            ModelPartRef part = list->Item(key);
            parser().ParserFoundDDEOLELink.raise(app, doc, item2, part);
        }
        if (list->Count() == 0)
            item->setIsConstant(true);
        item->setFormulaContainsConstant(constants);
        item->setDirectPrecedents(list);
        item->setCheckedForPrecedents(true);
    }
};

// The short addresses of a list's items, in order ("Sheet1!A1" style when asked).
inline std::vector<std::string> addresses(const std::shared_ptr<ModelParts>& list)
{
    std::vector<std::string> out;
    if (list)
        for (const auto& p : *list)
            out.push_back(p->AddressShort());
    return out;
}

// Every event of a DrillDown, in the order raised, as short texts.
struct EventLog {
    explicit EventLog(DrillDown& dd)
    {
        c.emplace_back(dd.AfterOpenBookAttempt.connect([this](const std::string&, const std::string& name, int32_t code) {
            log.push_back("AfterOpenBookAttempt " + name + " " + std::to_string(code));
        }));
        c.emplace_back(dd.BeforeInternetAccess.connect([this](const std::string& url, const std::string& name, bool& cancel) {
            log.push_back("BeforeInternetAccess " + url + " " + name);
            cancel = cancelInternet;
        }));
        c.emplace_back(dd.BeforeGetPrecedents.connect([this](ModelPartRef& p, bool& cancel) {
            log.push_back("BeforeGetPrecedents " + p->AddressShort());
            cancel = cancelKeys.count(p->AddressShort()) != 0;
        }));
        c.emplace_back(dd.DuplicateBookName.connect([this](xl::WorkbookPtr& wb, const std::string&, const std::string&, bool& proceed) {
            log.push_back("DuplicateBookName " + wb->Name());
            proceed = proceedOnClash;
        }));
        c.emplace_back(dd.AskToOpenBook.connect([this](ModelPartRef& p, bool& choice) {
            log.push_back("AskToOpenBook " + p->WorkBookName());
            choice = openBooks;
        }));
        c.emplace_back(dd.AskForPassword.connect([this](ModelPartRef& p, std::string& pw) {
            log.push_back("AskForPassword " + p->WorkBookName());
            pw = password;
        }));
        c.emplace_back(dd.RemoveRowAndColumnLabels.connect([this](xl::WorkbookPtr wb) {
            log.push_back("RemoveRowAndColumnLabels " + wb->Name());
        }));
        c.emplace_back(dd.MaxItemsExceeded.connect([this](int32_t, int32_t count, bool& stop, int32_t) {
            log.push_back("MaxItemsExceeded " + std::to_string(count));
            stop = stopAtMax;
        }));
        c.emplace_back(dd.DDEOLELink.connect([this](const std::string& a, const std::string& d, const std::string& l, ModelPartRef&) {
            log.push_back("DDEOLELink " + a + " " + d + " " + l);
        }));
    }
    // The entries that start with the event's name.
    std::vector<std::string> only(const std::string& event) const
    {
        std::vector<std::string> out;
        for (const auto& e : log)
            if (e.rfind(event + " ", 0) == 0)
                out.push_back(e);
        return out;
    }

    std::vector<std::string> log;
    std::set<std::string> cancelKeys;
    bool cancelInternet = false;
    bool proceedOnClash = false;
    bool openBooks = true;
    std::string password;
    bool stopAtMax = true;
    std::vector<automation::ScopedConnection> c;
};

}  // namespace klv::test
