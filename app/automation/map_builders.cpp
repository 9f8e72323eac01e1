#include "app/automation/map_builders.h"

namespace kapp {

namespace {
MapWindowAccess& access()
{
    static MapWindowAccess a;
    return a;
}
}  // namespace

void setMapWindowAccess(MapWindowAccess a) { access() = std::move(a); }

MapBuilders* mapWindow() { return access().instance ? access().instance() : nullptr; }

MapBuilders* loadedMapWindow() { return access().loaded ? access().loaded() : nullptr; }

}  // namespace kapp
