#include "xlsx/chart_writer.h"

#include "xlsx/save_xml.h"
#include "xlsx/xml_part.h"

#include "xl/constants.h"

#include <algorithm>

namespace xl::xlsx {

namespace {

constexpr std::string_view kChartNs = "http://schemas.openxmlformats.org/drawingml/2006/chart";
constexpr std::string_view kDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/main";
constexpr std::string_view kSheetDrawingNs = "http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing";

void reference(std::string& out, const char* element, const char* kind, const std::string& formula)
{
    if (formula.empty())
        return;
    out += "<c:";
    out += element;
    out += "><c:";
    out += kind;
    out += "><c:f>";
    appendEscaped(out, formula);
    out += "</c:f></c:";
    out += kind;
    out += "></c:";
    out += element;
    out += ">";
}

}  // namespace

std::string chartPartXml(const ChartRecord& chart)
{
    // The groups the host's chart types come from; anything else is drawn as columns.
    std::string group = "barChart", settings = "<c:barDir val=\"col\"/><c:grouping val=\"clustered\"/>";
    bool axes = true;
    switch (chart.chartType) {
    case xlBarClustered:
        settings = "<c:barDir val=\"bar\"/><c:grouping val=\"clustered\"/>";
        break;
    case xlLine:
    case xlLineMarkers:
        group = "lineChart";
        settings = "<c:grouping val=\"standard\"/>";
        break;
    case xlPie:
        group = "pieChart";
        settings.clear();
        axes = false;
        break;
    default:
        break;
    }
    std::string out(kXmlHead);
    out += "<c:chartSpace xmlns:c=\"";
    out += kChartNs;
    out += "\" xmlns:a=\"";
    out += kDrawingNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><c:chart><c:autoTitleDeleted val=\"0\"/><c:plotArea><c:layout/><c:" + group + ">" + settings +
           "<c:varyColors val=\"0\"/>";
    int index = 0;
    for (const auto& s : chart.series) {
        // The host counts the plot order from 1, the file from 0.
        out += "<c:ser><c:idx val=\"" + std::to_string(index++) + "\"/><c:order val=\"" +
               std::to_string(std::max(0, s.order - 1)) + "\"/>";
        reference(out, "tx", "strRef", s.name);
        if (group == "lineChart" && chart.chartType == xlLine)
            out += "<c:marker><c:symbol val=\"none\"/></c:marker>";
        reference(out, "cat", "strRef", s.categories);
        reference(out, "val", "numRef", s.values);
        out += "</c:ser>";
    }
    if (axes)
        out += "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
    out += "</c:" + group + ">";
    if (axes)
        out += "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
               "<c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>"
               "<c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
               "<c:axPos val=\"l\"/><c:crossAx val=\"1\"/></c:valAx>";
    out += "</c:plotArea><c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
    return out;
}

std::string drawingPartXml(const std::vector<std::pair<std::string, std::string>>& charts)
{
    std::string out(kXmlHead);
    out += "<xdr:wsDr xmlns:xdr=\"";
    out += kSheetDrawingNs;
    out += "\" xmlns:a=\"";
    out += kDrawingNs;
    out += "\">";
    int row = 1, id = 2;
    for (const auto& [name, relId] : charts) {
        // Columns H to O, sixteen rows each.
        out += "<xdr:twoCellAnchor><xdr:from><xdr:col>7</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" +
               std::to_string(row) + "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>15</xdr:col>"
               "<xdr:colOff>0</xdr:colOff><xdr:row>" + std::to_string(row + 15) +
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to><xdr:graphicFrame macro=\"\"><xdr:nvGraphicFramePr>"
               "<xdr:cNvPr id=\"" + std::to_string(id++) + "\" name=\"";
        appendEscaped(out, name, true);
        out += "\"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x=\"0\" y=\"0\"/>"
               "<a:ext cx=\"0\" cy=\"0\"/></xdr:xfrm><a:graphic><a:graphicData "
               "uri=\"http://schemas.openxmlformats.org/drawingml/2006/chart\"><c:chart xmlns:c=\"";
        out += kChartNs;
        out += "\" xmlns:r=\"";
        out += kRelNs;
        out += "\" r:id=\"" + relId + "\"/></a:graphicData></a:graphic></xdr:graphicFrame><xdr:clientData/>"
               "</xdr:twoCellAnchor>";
        row += 17;
    }
    out += "</xdr:wsDr>";
    return out;
}

std::string chartsheetPartXml(const std::string& drawingRelId)
{
    std::string out(kXmlHead);
    out += "<chartsheet xmlns=\"";
    out += kMainNs;
    out += "\" xmlns:r=\"";
    out += kRelNs;
    out += "\"><sheetViews><sheetView workbookViewId=\"0\"/></sheetViews>";
    if (!drawingRelId.empty())
        out += "<drawing r:id=\"" + drawingRelId + "\"/>";
    out += "</chartsheet>";
    return out;
}

}  // namespace xl::xlsx
