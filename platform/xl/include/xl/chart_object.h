#pragma once
// A chart embedded in a worksheet.

#include "xl/fwd.h"
#include "xl/object.h"


#include <cstdint>
#include <string>

namespace xl {

class ChartObject : public Object {
public:
    explicit ChartObject(std::shared_ptr<detail::ChartData> d);
    std::string TypeName() const override { return "ChartObject"; }

    std::string Name() const;
    void setName(const std::string& name);
    int32_t Index() const;
    ChartPtr Chart() const;
    WorksheetPtr Parent() const;  // the Worksheet
    bool Visible() const;
    // Activates the embedded chart: it becomes the application's ActiveChart.
    void Activate();
    void Select(bool Replace = true);
    void Delete();

    bool isAlive() const override;
    const std::shared_ptr<detail::ChartData>& data() const { return d_; }

private:
    automation::ObjectRef getParent() const override;  // the Worksheet
    ApplicationPtr getApplication() const override;
    std::shared_ptr<detail::ChartData> d_;
};

}  // namespace xl
