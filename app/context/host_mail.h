#pragma once
// The report's mail link sent through the program's spreadsheet host.

#include "app/context/app_context.h"
#include "engine/errortrap/mail_link.h"

#include <memory>

namespace trk {

class HostMail : public MailHost {
public:
    explicit HostMail(std::shared_ptr<kapp::HostApplication> host) : host_(std::move(host)) {}

    int32_t openWorkbookCount() override { return host_->WorkbooksCount(); }
    void addWorkbook() override
    {
        host_->AddWorkbook();
        added_ = host_->WorkbooksCount();  // a new workbook comes last
    }
    void followHyperlink(const std::string& address) override { host_->FollowHyperlink(1, address); }
    void closeAddedWorkbook() override
    {
        if (added_ > 0)
            host_->CloseWorkbook(added_, false);
        added_ = 0;
    }

private:
    std::shared_ptr<kapp::HostApplication> host_;
    int32_t added_ = 0;
};

// The mail host of the program's context: its spreadsheet host of the moment, if any.
inline MailHostProvider programMailHost()
{
    return []() -> std::shared_ptr<MailHost> {
        std::shared_ptr<kapp::HostApplication> host = kapp::globals().XLApp;
        return host ? std::make_shared<HostMail>(std::move(host)) : nullptr;
    };
}

}  // namespace trk
