#pragma once
// What the engine model relies on of the drill engine, and the model-side steps it
// runs for it. The drill engine is the only writer of the engine context:
//   - when it is created, it installs two new empty lists of linked workbooks
//     (MainModule::installNewBookLists);
//   - when it accepts a start object, it stores that object's application as the
//     engine's application before it builds the start item (startModelPart);
//   - it records each attempt to open a linked workbook (recordLinkedBook);
//   - it owns the result of each drill (a ModelPartGraph).
// DrillEngineServices is the narrow face of the drill engine that the model's
// clients and tests program against; the drill engine implements it.

#include "engine/model/linked_book.h"
#include "engine/model/model_part.h"
#include "engine/model/model_part_graph.h"

#include <automation/object.h>

#include <memory>
#include <string>

namespace klv {

class DrillEngineServices {
public:
    virtual ~DrillEngineServices() = default;
    // Accepts a one-cell range, a chart series or an item as the start object: the
    // engine context takes its application, and the start item is built.
    virtual void setStartUnderlyingObject(const automation::ObjectRef& strt) = 0;
    virtual std::shared_ptr<ModelPart> StartModelPart() const = 0;
    // The result of the last drill: every item it met, kept alive together.
    virtual std::shared_ptr<ModelPartGraph> result() const = 0;
    // Records an attempt to open the workbook an item refers to.
    virtual void add_linked_book(ModelPart& item, int32_t why, const std::string& password) = 0;
};

// The application of a start object (a range, a series or an item's object); null
// when it has none.
xl::ApplicationPtr applicationOfStartObject(const automation::ObjectRef& strt);

// The start item for a one-cell range or a series: "Pivot Table" for a cell inside a
// pivot table, "Range" for any other cell, which must hold a formula (else
// 0x80040002), "Series" for a series. Anything else is refused with 0x80040001.
std::shared_ptr<ModelPart> startModelPart(const automation::ObjectRef& strt);

// A record of the attempt, added to the engine context's BooksOpened (for klvWNOOK,
// with the password) or BooksNotOpened; a duplicate key raises error 457.
LinkedBookRef recordLinkedBook(ModelPart& item, int32_t why, const std::string& password);

}  // namespace klv
