#include "app/xlclient/request_map_walk.h"

#include "app/errortrap/app_trap.h"
#include "app/mapnodes/input_heading.h"
#include "app/mapnodes/node_text.h"
#include "app/settings/settings.h"
#include "app/xlclient/printed_items.h"
#include "app/xlclient/request_map.h"

#include "engine/drill/depth_first_walk.h"
#include "engine/drill/walk_stack.h"
#include "engine/model/model_parts.h"

#include <vector>

TRK_MODULE("RequestMapWalk")

namespace kapp {

struct RequestMapWalk::State {
    State(Settings& options, Localisation& texts) : composer(options, texts) {}

    NodeTextComposer composer;
    uint64_t nextId = 1;
    // Each item printed with its precedents below it, and the number of that node.
    PrintedItems expanded;
    // The precedent lists being walked, one per level; the items and their lists live as
    // long as the drill's result. A map is as deep as its longest chain (half a million
    // levels down a million rows): the levels are kept as the drill's walk keeps its own,
    // in blocks that never move, not in a vector copied each time it grows.
    struct Frame {
        const klv::ModelPart* item;
        const klv::ModelParts* precedents;
        std::size_t next;
        uint64_t id;
        uint32_t depth;
    };
    klv::DepthFirstWalk<Frame, klv::WalkStack<Frame>> walk;
    klv::ModelPart::ShownTexts shown;  // the node's, read over the node before's
    std::string text;
};

RequestMapWalk::RequestMapWalk(Settings& options, Localisation& texts, MapPrinter& printer)
    : options_(options), printer_(printer), state_(std::make_unique<State>(options, texts))
{
}

RequestMapWalk::~RequestMapWalk() = default;

uint64_t RequestMapWalk::print(klv::ModelPart& item, const klv::ModelPart& reference, uint64_t parent, uint32_t depth,
                               uint64_t sameAs)
{
    // The texts the map reads for the item's node, without a record of them per item:
    // a printed node is let go at once.
    item.readShownTexts(state_->shown);
    return printShown(item, state_->shown, reference, parent, depth, sameAs);
}

uint64_t RequestMapWalk::printShown(const klv::ModelPart& item, const klv::ModelPart::ShownTexts& shown,
                                    const klv::ModelPart& reference, uint64_t parent, uint32_t depth, uint64_t sameAs)
{
    State& s = *state_;
    s.text.clear();
    s.composer.appendPrinted(s.text, item, reference, shown);
    const uint64_t id = s.nextId++;
    printer_.node({id, parent, depth, s.text, sameAs, &item, &shown.Value});
    return id;
}

void RequestMapWalk::subtree(const klv::ModelPartRef& top, const klv::ModelPart& topReference, uint64_t parent,
                             uint32_t depth, const klv::ModelPart* fixedReference)
{
    State& s = *state_;
    auto visit = [&](klv::ModelPart& item, const klv::ModelPart& reference, uint64_t under, uint32_t level) {
        // The item holds its list, and the drill's result the item.
        const klv::ModelParts* precedents = item.directPrecedentList();
        if (!precedents || precedents->size() == 0) {
            print(item, reference, under, level);
            return;
        }
        if (const uint64_t seen = s.expanded.find(&item)) {
            print(item, reference, under, level, seen);
            return;
        }
        // Its first precedent is the next item looked up, once this one is printed.
        s.expanded.prefetch(precedents->rawAt(0));
        const uint64_t id = print(item, reference, under, level);
        s.expanded.add(&item, id);
        s.walk.push({&item, precedents, 0, id, level});
    };
    visit(*top, topReference, parent, depth);
    s.walk.run(
        [&](klv::ModelPart* precedent, const State::Frame& frame) {
            const klv::ModelPart& reference = fixedReference ? *fixedReference : *frame.item;
            visit(*precedent, reference, frame.id, frame.depth + 1);
        },
        [&s](State::Frame& frame) -> klv::ModelPart* {
            while (frame.next < frame.precedents->size())
                if (klv::ModelPart* precedent = frame.precedents->rawAt(frame.next++)) {
                    if (frame.next < frame.precedents->size())
                        s.expanded.prefetch(frame.precedents->rawAt(frame.next));
                    return precedent;
                }
            return nullptr;
        },
        [](State::Frame&) {});
}

void RequestMapWalk::drillMap(const klv::ModelPartRef& start)
{
    APP_PROC("drillMap");
    TRK(subtree(start, *start, 0, 0, nullptr));
    TRK(printer_.finish());
}

void RequestMapWalk::inputsMap(const klv::ModelPartRef& start, const klv::ModelParts* inputs)
{
    APP_PROC("inputsMap");
    uint64_t root = 0;
    TRK(root = print(*start, *start, 0, 0));
    const std::size_t count = inputs ? inputs->size() : 0;
    bool ignoreZeroOrOne = false;
    TRK(ignoreZeroOrOne = options_.IgnoreConstantsIfZeroOrOne());
    // The inputs are printed under their headings, the headings in their order. Most
    // inputs come under the first: each of those is printed as soon as its heading is
    // known, from the texts read to know it; the others wait for their headings.
    constexpr uint8_t kNone = 0xff;
    std::vector<uint8_t> heading(count, kNone);
    klv::ModelPart::ShownTexts shown;
    const uint64_t firstHeading = state_->nextId++;
    TRK(printer_.node({firstHeading, root, 1, kInputHeadings[inputheading::General].text, 0}));
    for (std::size_t i = 0; i < count; ++i) {
        klv::ModelPartRef input;
        TRK(input = inputs->at(i));
        if (!input)
            continue;
        bool warns = false;
        TRK(warns = warnsOfConstants(*input, ignoreZeroOrOne));
        if (warns) {
            heading[i] = inputheading::Warnings;
            continue;
        }
        TRK(shown = input->readShownTexts());
        TRK(heading[i] = uint8_t(inputHeadingOfValue(input->value(), shown.Text.empty())));
        TRK_IF(heading[i] == inputheading::General) TRK(printShown(*input, shown, *start, firstHeading, 2));
    }
    for (std::size_t h = inputheading::General + 1; h < kInputHeadings.size(); ++h) {
        const uint64_t id = state_->nextId++;
        TRK(printer_.node({id, root, 1, kInputHeadings[h].text, 0}));
        for (std::size_t i = 0; i < count; ++i) {
            if (heading[i] != h)
                continue;
            klv::ModelPartRef input;
            TRK(input = inputs->at(i));
            TRK(print(*input, *start, id, 2));
        }
    }
    TRK(printer_.finish());
}

void RequestMapWalk::errorsMap(const klv::ModelPartRef& start, const klv::ModelParts* errors)
{
    APP_PROC("errorsMap");
    uint64_t root = 0;
    TRK(root = print(*start, *start, 0, 0));
    const std::size_t count = errors ? errors->size() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        klv::ModelPartRef item;
        TRK(item = errors->at(i));
        TRK_IF(item && item != start) TRK(subtree(item, *start, root, 1, start.get()));
    }
    TRK(printer_.finish());
}

}  // namespace kapp
