#pragma once
// The report's mail link sent through the spreadsheet host's object model.

#include "engine/errortrap/mail_link.h"

#include <xl/application.h>
#include <xl/workbook.h>
#include <xl/workbooks.h>

namespace trk {

class XlMailHost : public MailHost {
public:
    explicit XlMailHost(xl::ApplicationPtr app) : app_(std::move(app)) {}

    int32_t openWorkbookCount() override { return app_->Workbooks()->Count(); }
    void addWorkbook() override { added_ = app_->Workbooks()->Add(); }
    void followHyperlink(const std::string& address) override { app_->Workbooks()->Item(1)->FollowHyperlink(address); }
    void closeAddedWorkbook() override
    {
        if (added_)
            added_->Close(false);
        added_.reset();
    }

private:
    xl::ApplicationPtr app_;
    xl::WorkbookPtr added_;
};

}  // namespace trk
