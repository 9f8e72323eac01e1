// Writes the example model through the spreadsheet host: a price list (prices.xlsx)
// and a sales model (sales.xlsx) that links to it. Usage: kelvor_make_example FOLDER

#include <xl/xl.h>

#include <automation/error.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using automation::Variant;

// One cell to write; fill decides from the value whether it is a formula or a constant.
struct CellText {
    const char* address;
    Variant value;  // a text starting with "=" is a formula
};

void fill(const xl::WorksheetPtr& sheet, const std::vector<CellText>& cells)
{
    for (const auto& c : cells) {
        auto range = sheet->Range(c.address);
        // Only a string that starts with "=" goes in as a formula; numbers and other texts such as
        // "Product" are written as values.
        if (c.value.isString() && c.value.toString().starts_with("="))
            range->setFormula(c.value);
        else
            range->setValue(c.value);
    }
}

// The sheet's title row stands out.
void boldTitles(const xl::WorksheetPtr& sheet, const char* titles)
{
    sheet->Range(titles)->Font()->setBold(true);
}

xl::WorksheetPtr addSheet(const xl::WorkbookPtr& book, const std::string& name)
{
    // Worksheets()->Add gives a general sheet, so it is cast to a Worksheet before it is named.
    auto sheet = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Add());
    sheet->setName(name);
    return sheet;
}

xl::WorkbookPtr writePrices(const xl::ApplicationPtr& app, const std::filesystem::path& file)
{
    auto book = app->Workbooks()->Add();
    // The first sheet of the new book becomes the price list.
    auto prices = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Item(1));
    prices->setName("Prices");
    fill(prices, {{"A1", "Product"}, {"B1", "Unit price"},
                  {"A2", "Widget"}, {"B2", 4.5},
                  {"A3", "Gadget"}, {"B3", 12.0},
                  {"A4", "Gizmo"}, {"B4", 7.25},
                  {"A5", "Sprocket"}, {"B5", 3.0}});
    prices->Range("B2:B5")->setNumberFormat("0.00");
    boldTitles(prices, "A1:B1");
    prices->Range("A1")->EntireColumn()->setColumnWidth(14);
    // The book is saved but left open and returned, because writeModel copies its cell values into
    // the model's link.
    book->SaveAs(file.string());
    return book;
}

void writeModel(const xl::ApplicationPtr& app, const std::filesystem::path& file, const std::filesystem::path& prices,
                const xl::WorkbookPtr& priceBook)
{
    // Each sheet added stands before the one added last; Inputs (added last) comes first.
    auto book = app->Workbooks()->Add();
    auto summary = std::dynamic_pointer_cast<xl::Worksheet>(book->Worksheets()->Item(1));
    summary->setName("Summary");
    auto calc = addSheet(book, "Calc");
    auto history = addSheet(book, "History");
    auto lookup = addSheet(book, "Regions");
    auto inputs = addSheet(book, "Inputs");
    // Row 1 of every sheet is its title row: a cell's title joins the label at the head of
    // its row with the one at the head of its column ("Net sales.Amount").
    fill(inputs, {{"A1", "Inputs"}, {"B1", "Value"},
                  {"A2", "Quantity"}, {"B2", 120.0},
                  {"A3", "Product"}, {"B3", "Gadget"},
                  {"A4", "Discount rate"}, {"B4", 0.1},
                  {"A5", "Region"}, {"B5", "North"},
                  {"A6", "Tax rate"}, {"B6", 0.2},
                  {"A7", "Working days"}, {"B7", 0.0}});
    boldTitles(inputs, "A1:B1");
    inputs->Range("B4")->setNumberFormat("0%");
    inputs->Range("B6")->setNumberFormat("0%");
    inputs->Range("A1")->EntireColumn()->setColumnWidth(16);

    fill(lookup, {{"A1", "Region"}, {"B1", "Commission"}, {"C1", "Freight"},
                  {"A2", "North"}, {"B2", 0.05}, {"C2", 40.0},
                  {"A3", "South"}, {"B3", 0.04}, {"C3", 55.0},
                  {"A4", "East"}, {"B4", 0.06}, {"C4", 35.0},
                  {"A5", "West"}, {"B5", 0.045}, {"C5", 60.0}});
    lookup->Range("B2:B5")->setNumberFormat("0.0%");
    boldTitles(lookup, "A1:C1");

    fill(history, {{"A1", "Region"}, {"B1", "Sales"}, {"C1", "Target"},
                   {"A2", "North"}, {"B2", 1200.0}, {"C2", 1100.0},
                   {"A3", "South"}, {"B3", 950.0}, {"C3", 1000.0},
                   {"A4", "North"}, {"B4", 1330.0}, {"C4", 1200.0},
                   {"A5", "East"}, {"B5", 780.0}, {"C5", 800.0},
                   {"A6", "West"}, {"B6", 1010.0}, {"C6", 900.0},
                   {"A7", "North"}, {"B7", 1405.0}, {"C7", 1300.0}});
    boldTitles(history, "A1:C1");
    auto chart = history->ChartObjects()->Add(200, 10, 360, 216)->Chart();
    // Each series takes its name from row 1, its categories from A2:A7 and its values from column
    // B or C, plotted first and second.
    chart->SeriesCollection()->NewSeries()->setFormula("=SERIES(History!$B$1,History!$A$2:$A$7,History!$B$2:$B$7,1)");
    chart->SeriesCollection()->NewSeries()->setFormula("=SERIES(History!$C$1,History!$A$2:$A$7,History!$C$2:$C$7,2)");

    // Defined names: the inputs by name, and the lookup table.
    book->Names()->Add("Quantity", "=Inputs!$B$2");
    // The names are defined before the Calc formulas that use them are written.
    book->Names()->Add("Product", "=Inputs!$B$3");
    book->Names()->Add("DiscountRate", "=Inputs!$B$4");
    book->Names()->Add("RegionTable", "=Regions!$A$2:$C$5");

    // B2 is left empty here and filled through the loader below; B7 adds the manual adjustment in
    // B11, whose row is hidden later.
    fill(calc, {{"A1", "Calculation"}, {"B1", "Amount"},
                {"A2", "Unit price"},
                {"A3", "Gross sales"}, {"B3", "=Quantity*B2"},
                {"A4", "Volume discount"}, {"B4", "=IF(Quantity>=100,B3*DiscountRate,0)"},
                {"A5", "Commission rate"}, {"B5", "=INDEX(Regions!$B$2:$B$5,MATCH(Inputs!B5,Regions!$A$2:$A$5,0))"},
                {"A6", "Freight"}, {"B6", "=VLOOKUP(Inputs!B5,RegionTable,3,FALSE)"},
                {"A7", "Net sales"}, {"B7", "=B3-B4-B3*B5-B6+B11"},
                {"A8", "Tax"}, {"B8", "=B7*INDIRECT(\"Inputs!B\"&6)"},
                {"A9", "Regional history"}, {"B9", "=SUMIF(History!$A$2:$A$7,Inputs!B5,History!$B$2:$B$7)"},
                {"A10", "Units per day"}, {"B10", "=Quantity/Inputs!B7"},
                {"A11", "Manual adjustment"}, {"B11", 25.0}});
    // The unit price comes from the price list beside the model, through a link that
    // keeps the list's values, so the model calculates also while the list is closed.
    {
        auto ld = book->loader();
        // The link lists one sheet, "Prices", so the sheet index 0 below refers to it.
        const int32_t link = ld.addExternalBook(prices.string(), {"Prices"});
        for (int32_t r = 1; r <= 5; ++r)
            for (int32_t c = 1; c <= 2; ++c)
                ld.setExternalCell(link, 0, r, c, priceBook->Worksheets()->worksheet(1)->Cells(r, c)->Value2());
        // The loader takes the sheet as Index()-1 and the cell as row 2, column 2 (B2); the
        // formula names the external book by its link number in brackets and has no leading "=".
        ld.setFormula(calc->Index() - 1, 2, 2, "VLOOKUP(Product,[" + std::to_string(link) + "]Prices!$A$2:$B$5,2,FALSE)");
        // finish is called once the link, its values and the formula are all written.
        ld.finish();
    }
    calc->Range("B2:B9")->setNumberFormat("#,##0.00");
    boldTitles(calc, "A1:B1");
    // B5 was given the money format with B2:B9 just above; this later call makes it a percentage.
    calc->Range("B5")->setNumberFormat("0.0%");
    calc->Range("A1")->EntireColumn()->setColumnWidth(18);
    // Row 11 with the manual adjustment is hidden, though B7 still adds it.
    calc->Range("A11")->EntireRow()->setHidden(true);

    fill(summary, {{"A1", "Summary"}, {"B1", "Value"},
                   {"A2", "Profit after tax"}, {"B2", "=Calc!B7-Calc!B8"},
                   {"A3", "Share of regional history"}, {"B3", "=B2/Calc!B9"},
                   {"A4", "Daily output"}, {"B4", "=Calc!B10*2"}});
    summary->Range("B2")->setNumberFormat("#,##0.00");
    boldTitles(summary, "A1:B1");
    summary->Range("B3")->setNumberFormat("0.0%");
    summary->Range("A1")->EntireColumn()->setColumnWidth(24);
    // Result names the profit cell, defined once Summary's formulas are in place.
    book->Names()->Add("Result", "=Summary!$B$2");

    summary->Activate();
    summary->Range("B2")->Select();
    // A full calculation runs before saving, so the saved file holds values for every formula.
    app->CalculateFull();
    book->SaveAs(file.string());
}

}  // namespace

int main(int argc, char* argv[])
{
    // Exit code 2 for wrong usage, 1 for a failure reported by the host, 0 once both files are
    // written.
    if (argc != 2) {
        std::cerr << "usage: kelvor_make_example FOLDER\n";
        return 2;
    }
    // The folder is made absolute before any path is built from it, so every file path handed to
    // the host is absolute.
    const std::filesystem::path folder = std::filesystem::absolute(argv[1]);
    try {
        auto app = xl::Application::create();
        // The price list is written first and its open book passed on, because the model copies
        // its values.
        auto prices = writePrices(app, folder / "prices.xlsx");
        // The link to the price list is written relative to the model's folder.
        writeModel(app, folder / "sales.xlsx", folder / "prices.xlsx", prices);
    } catch (const automation::AutomationError& e) {
        std::cerr << "kelvor_make_example: " << e.what() << "\n";
        return 1;
    }
    std::cout << "wrote " << (folder / "sales.xlsx").string() << " and " << (folder / "prices.xlsx").string() << "\n";
    return 0;
}
