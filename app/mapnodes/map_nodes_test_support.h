#pragma once
// Test helpers of the map nodes: the program's context with options in memory and the
// texts, a spreadsheet host with one workbook, a map (tree, node collection and the
// inputs-only flag) and the answers given to the message boxes the nodes show.

#include "app/context/app_context.h"
#include "app/errortrap/app_trap.h"
#include "app/localisation/localisation.h"
#include "app/localisation/test_support.h"
#include "app/mapnodes/map_tree_view.h"
#include "app/mapnodes/node_map.h"
#include "app/mapnodes/tree_part.h"
#include "app/mapnodes/tree_parts.h"
#include "app/settings/settings.h"
#include "app/settings/settings_test_support.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <xl/xl.h>

#include <QLabel>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kapp::testing {

// A map as the map window keeps one.
struct TestMap : NodeMap {
    TestMap() { parts->setView(&tree, this); }
    ~TestMap() override { parts.reset(); }
    TreeParts& Parts() override { return *parts; }
    bool InputsOnly() const override { return inputsOnly; }

    // A node under the parent key ("" at the top) with its part bound to the item
    // (a placeholder when null), composed and kept, as the map builders do.
    TreePartRef add(const std::string& parentKey, const std::string& key, const klv::ModelPartRef& item,
                    const std::string& text = {})
    {
        auto part = std::make_shared<TreePart>(*this);
        MapNode* node = parentKey.empty() ? tree.Add(nullptr, key, text) : tree.Add(parentKey, key, text);
        if (item) {
            part->setAssociatedCell(item);
            part->setAssociatedNode(node);
            parts->Add(part);
            part->RecalculateText();
        } else {
            part->setAssociatedNode(node);
            part->setAssociatedCell(nullptr);
            parts->Add(part);
        }
        return part;
    }
    std::string text(const std::string& key) const { return tree.NodeAt(key)->Text(); }

    MapTreeView tree;
    std::unique_ptr<TreeParts> parts = std::make_unique<TreeParts>();
    bool inputsOnly = false;
};

class MapNodesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        savedHandler_ = trk::appTrap().handleError;
        trk::appTrap().handleError = [this](int32_t n, const std::string& d, const std::string&,
                                            const std::string& m, const std::string& p, int32_t) -> int32_t {
            reports.push_back(m + "." + p + ": " + std::to_string(n) + " " + d);
            return 0;  // leave the procedure
        };
        settings = std::make_shared<Settings>(std::make_shared<MemoryStore>());
        auto& g = globals();
        g.AppSettings = settings;
        g.AppTexts = std::make_shared<Localisation>();
        g.AppTexts->SetLanguage(1033);
        app = xl::Application::create();
        book = app->Workbooks()->Add();
        sheet = book->Worksheets()->worksheet(1);
        klv::MainModule::setExcelApplication(app);
        map = std::make_unique<TestMap>();
    }
    void TearDown() override
    {
        map.reset();
        klv::MainModule::setExcelApplication(nullptr);
        auto& g = globals();
        g.AppSettings.reset();
        g.AppTexts.reset();
        trk::appTrap().handleError = savedHandler_;
        EXPECT_TRUE(reports.empty()) << reports.front();
    }

    klv::ModelPartRef rangePart(const std::string& a1) const { return klv::ModelPart::make(sheet->Range(a1), "Range"); }
    // An item read from its cell, as the map builders read it before composing.
    klv::ModelPartRef readPart(const std::string& a1) const
    {
        auto p = rangePart(a1);
        p->SetResultsValues();
        return p;
    }
    // The display options of the four pieces: title, location, value, formula.
    void show(int32_t name, int32_t location, int32_t value, int32_t formula) const
    {
        settings->setCellName(name);
        settings->setCellLocation(location);
        settings->setCellValue(value);
        settings->setCellFormula(formula);
    }

    // Answers the next message boxes with the buttons named, recording their texts.
    void answer(std::vector<const char*> buttons)
    {
        std::vector<ModalScript::Step> steps;
        for (const char* b : buttons)
            steps.push_back([this, b](QWidget* w) {
                if (auto* l = w->findChild<QLabel*>("Text"))
                    shown.push_back(l->text().toStdString());
                clickButton(w, b);
            });
        script = std::make_unique<ModalScript>(std::move(steps));
    }

    std::shared_ptr<Settings> settings;
    xl::ApplicationPtr app;
    xl::WorkbookPtr book;
    xl::WorksheetPtr sheet;
    std::unique_ptr<TestMap> map;
    std::unique_ptr<ModalScript> script;
    std::vector<std::string> shown;    // texts of the message boxes answered
    std::vector<std::string> reports;  // what reached the error report

private:
    trk::HandleErrorFn savedHandler_;
};

}  // namespace kapp::testing
