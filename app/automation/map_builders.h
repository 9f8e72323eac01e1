#pragma once
// What the request runner and the host's event guards need of the map window. The map
// window lies above this folder, so the program registers how its one map window is
// reached (main.cpp, or a test's double); the runner and the guards use only this.

#include "app/context/app_context.h"
#include "engine/model/model_part.h"
#include "engine/model/model_parts.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kapp {

class Application;

// What builds a map and answers for the request it shows: the map window, and the
// command line's printer. What a window does besides (its size, hiding, tracer arrows)
// is MapWindow's, which only the window implements.
class MapBuilders {
public:
    virtual ~MapBuilders() = default;
    // Whether a map is shown (for the printer: once a builder has run).
    virtual bool Visible() = 0;
    // The Application whose request the map shows: the map's unload calls its
    // FlagAllDone(true) and then drops it. Set by the runner before every map.
    virtual void setMyApp(std::shared_ptr<Application> app) = 0;
    virtual std::shared_ptr<Application> MyApp() = 0;
    // The caption from the next activation on; empty gives the product name.
    virtual void SetTreeTitle(const std::string& title) = 0;

    // The builders: each fills the tree from the start item and shows the window
    // without waiting for it.
    virtual void ShowTree(const klv::ModelPartRef& start) = 0;
    virtual void add_inputs(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& inputs) = 0;
    virtual void add_errors(const klv::ModelPartRef& start, const std::shared_ptr<klv::ModelParts>& errors) = 0;

    // For the close guard: every node's ModelPart_WorkBookName in the order of Parts
    // (empty for a node without an item).
    virtual std::vector<std::string> NodeWorkBookNames() = 0;
    // For the recalculation guard: the auto-refresh timer and the two marks.
    virtual QTimer& Timer1() = 0;
    virtual void setLastRecalcSecond(int32_t second) = 0;
    virtual void setNeedsRefresh(bool needs) = 0;
    // Unloads the window (its unload ends MyApp's request); the next use loads a new one.
    virtual void Unload() = 0;
};

// How the program reaches its map window: `instance` loads it when it is not loaded,
// `loaded` gives it only while it is loaded (null otherwise).
struct MapWindowAccess {
    std::function<MapBuilders*()> instance;
    std::function<MapBuilders*()> loaded;
};
void setMapWindowAccess(MapWindowAccess access);
// The map window, loaded first when needed; null while no access is registered.
MapBuilders* mapWindow();
// The map window when it is loaded, else null; never loads it.
MapBuilders* loadedMapWindow();

}  // namespace kapp
