#pragma once
// Charts made in the host, as a saved workbook holds them: a drawing part per worksheet
// (or chart sheet) placing its charts, and a chart part per chart with its series'
// references.

#include "xl/book_view.h"

#include <string>
#include <utility>
#include <vector>

namespace xl::xlsx {

// A chart part: the chart's type and its series, each naming its cells by formula text
// in the file's form (without "=").
std::string chartPartXml(const ChartRecord& chart);

// A worksheet's drawing part: one chart frame per (name, relationship id), placed one
// below the other to the right of the cells.
std::string drawingPartXml(const std::vector<std::pair<std::string, std::string>>& charts);

// A chart sheet's part, showing the drawing of its one chart (no drawing: empty id).
std::string chartsheetPartXml(const std::string& drawingRelId);

}  // namespace xl::xlsx
