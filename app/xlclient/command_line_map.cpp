#include "app/xlclient/command_line_map.h"

#include "app/automation/application.h"
#include "app/automation/dd_events.h"

#include "engine/drill/drill_down.h"
#include "engine/model/model_part_graph.h"

namespace kapp {

CommandLineMap::CommandLineMap() = default;

CommandLineMap::~CommandLineMap() = default;

void CommandLineMap::keep(Kind kind, const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& list)
{
    kind_ = kind;
    start_ = start;
    list_ = list;
    // Held while the map is printed: the next drill would release the items.
    if (std::shared_ptr<DDEvents> dd = DDEvents::current())
        result_ = dd->engine()->result();
}

void CommandLineMap::ShowTree(const klv::ModelPartRef& start) { keep(Kind::Drill, start, nullptr); }

void CommandLineMap::add_inputs(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& inputs)
{
    keep(Kind::Inputs, start, inputs);
}

void CommandLineMap::add_errors(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& errors)
{
    keep(Kind::Errors, start, errors);
}

void CommandLineMap::Unload()
{
    std::shared_ptr<Application> app = std::move(myApp_);
    myApp_.reset();
    if (app)
        app->FlagAllDone(true);
    list_.reset();
    start_.reset();
    result_.reset();
    kind_ = Kind::None;
}

}  // namespace kapp
