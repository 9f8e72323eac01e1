#pragma once
// Test helpers of the engine model: the engine's error report replaced by a recorder,
// a small stand-in for the drill engine, and workbooks built in the host.

#include "engine/errortrap/trap.h"
#include "engine/model/drill_services.h"
#include "engine/model/linked_books.h"
#include "engine/model/main_module.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <automation/error.h>
#include <automation/object.h>
#include <xl/xl.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace klv::test {

// The error number `f` throws, 0 when it returns.
inline int32_t errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const automation::AutomationError& e) {
        return e.number();
    }
    return 0;
}

// Records what would have reached the engine's report dialog and answers it.
class ReportRecorder {
public:
    struct Report {
        int32_t number;
        std::string module, procedure;
    };
    explicit ReportRecorder(int32_t answer = 0) : answer_(answer)
    {
        saved_ = trk::engineTrap().handleError;
        trk::engineTrap().handleError = [this](int32_t n, const std::string&, const std::string&,
                                               const std::string& module, const std::string& procedure, int32_t) {
            reports.push_back({n, module, procedure});
            if (onReport)
                onReport();
            return answer_;
        };
    }
    ~ReportRecorder() { trk::engineTrap().handleError = saved_; }
    void answer(int32_t a) { answer_ = a; }
    bool reported(const std::string& procedure) const
    {
        for (const auto& r : reports)
            if (r.procedure == procedure)
                return true;
        return false;
    }
    std::vector<Report> reports;
    std::function<void()> onReport;  // runs while the report would be shown

private:
    int32_t answer_;
    trk::HandleErrorFn saved_;
};

// The drill engine as far as the model relies on it: it fills the engine context,
// builds the start item and owns the result of its drill.
class TestDrill : public DrillEngineServices {
public:
    TestDrill() { MainModule::installNewBookLists(); }
    void setStartUnderlyingObject(const automation::ObjectRef& strt) override
    {
        MainModule::setExcelApplication(applicationOfStartObject(strt));
        auto part = automation::objectAs<ModelPart>(strt);
        start_ = part ? part : startModelPart(strt);
        result_ = std::make_shared<ModelPartGraph>();
    }
    std::shared_ptr<ModelPart> StartModelPart() const override { return start_; }
    std::shared_ptr<ModelPartGraph> result() const override { return result_; }
    void add_linked_book(ModelPart& item, int32_t why, const std::string& password) override
    {
        recordLinkedBook(item, why, password);
    }
    // A precedent as the parser makes it, appended to a parent's list and to the result.
    std::shared_ptr<ModelPart> addPrecedent(ModelPart& parent, automation::ObjectRef obj, const std::string& kind,
                                            const std::string& unknownName = {})
    {
        auto p = ModelPart::make(std::move(obj), kind, unknownName);
        if (!parent.DirectPrecedents())
            parent.setDirectPrecedents(std::make_shared<ModelParts>());
        parent.DirectPrecedents()->AddExisting(p);
        if (!result_)
            result_ = std::make_shared<ModelPartGraph>();
        result_->add(p);
        return p;
    }

private:
    std::shared_ptr<ModelPart> start_;
    std::shared_ptr<ModelPartGraph> result_;
};

// An unresolved item as the parser stores it.
inline std::shared_ptr<ModelPart> unresolvedPart(const std::string& path, const std::string& book,
                                                 const std::string& sheet, const std::string& address,
                                                 const std::string& kind = "Range")
{
    auto p = ModelPart::make(nullptr, kind, address);
    p->setWorkBookPath(path);
    p->setWorkBookName(book);
    p->setWorkSheetName(sheet);
    return p;
}

// A host with one new workbook, its first sheet and the engine context set to it.
class HostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = xl::Application::create();
        book = app->Workbooks()->Add();
        sheet = book->Worksheets()->worksheet(1);
        MainModule::setExcelApplication(app);
    }
    void TearDown() override { MainModule::setExcelApplication(nullptr); }

    xl::RangePtr cell(const std::string& a1) const { return sheet->Range(a1); }
    xl::WorksheetPtr addSheet() const
    {
        return std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
    }
    std::shared_ptr<ModelPart> rangePart(const std::string& a1) const { return ModelPart::make(cell(a1), "Range"); }

    ReportRecorder trap;
    xl::ApplicationPtr app;
    xl::WorkbookPtr book;
    xl::WorksheetPtr sheet;
};

}  // namespace klv::test
