#pragma once
// The map of a request on the command line: the program's runner hands it the drill's
// start item (and the inputs or error list) as it would hand them to the map window,
// and it keeps them, with the drill's result, until the map is printed and unloaded.
// No window and no node is made.

#include "app/automation/map_builders.h"

namespace klv {
class ModelPartGraph;
}

namespace kapp {

class CommandLineMap : public MapBuilders {
public:
    enum class Kind { None, Drill, Inputs, Errors };

    CommandLineMap();
    ~CommandLineMap() override;

    Kind kind() const { return kind_; }
    const klv::ModelPartRef& start() const { return start_; }
    // The inputs or the error items; null for a drill-down map.
    const std::shared_ptr<klv::ModelParts>& list() const { return list_; }
    // The caption the runner gave (the item limit's text when a drill stopped there).
    const std::string& title() const { return title_; }

    // MapBuilders
    void setMyApp(std::shared_ptr<Application> app) override { myApp_ = std::move(app); }
    std::shared_ptr<Application> MyApp() override { return myApp_; }
    void SetTreeTitle(const std::string& title) override { title_ = title; }
    void ShowTree(const klv::ModelPartRef& start) override;
    void add_inputs(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& inputs) override;
    void add_errors(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& errors) override;
    std::vector<std::string> NodeWorkBookNames() override { return {}; }
    QTimer& Timer1() override { return timer_; }
    void setLastRecalcSecond(int32_t) override {}
    void setNeedsRefresh(bool) override {}
    // Ends the request (its AllDone) and lets the drill's result go.
    void Unload() override;

    // The map counts as shown once a builder has run.
    bool Visible() override { return kind_ != Kind::None; }

private:
    void keep(Kind kind, const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& list);

    Kind kind_ = Kind::None;
    klv::ModelPartRef start_;
    std::shared_ptr<klv::ModelParts> list_;
    std::shared_ptr<klv::ModelPartGraph> result_;
    std::shared_ptr<Application> myApp_;
    std::string title_;
    QTimer timer_;
};

}  // namespace kapp
