#pragma once
// The record of one linked workbook that a drill tried to open: its folder and file
// name, the password that opened it, and whether and why it was not opened.
//
// The password lives in memory only, to reopen the book: nothing writes it to a
// log, an error report, a trace or a file, and the list that holds the record wipes
// it when the list is released.

#include "engine/model/model_types.h"

#include <automation/object.h>

#include <xl/fwd.h>

#include <cstdint>
#include <memory>
#include <string>

namespace klv {

class LinkedBook : public automation::Object {
public:
    LinkedBook() = default;
    ~LinkedBook() override;
    std::string TypeName() const override { return "LinkedBook"; }

    bool Opened() const;
    int32_t WhyNotOpened() const;
    // 0 to 5; any other value is refused with 0x80040004 to the caller.
    void setWhyNotOpened(int32_t why);
    // Path, the separator and Name: the record's key in a LinkedBooks.
    std::string FullNameWithPath() const;
    // Reopens the book read-only, not updating links, with the stored password; false
    // when the record was not opened or the open failed. Never raises.
    bool OpenIt(const xl::ApplicationPtr& InApp);
    std::string Path() const;
    void setPath(const std::string& pth);
    bool IsLocalFile() const;
    std::string Name() const { return Name_; }
    void setName(const std::string& new_Name) { Name_ = new_Name; }
    std::string Password() const { return Password_; }
    void setPassword(const std::string& new_Password);
    // Closes, without saving, the book that OpenIt opened, while it is still that
    // read-only, unchanged copy of that file; a book the user opened or changed stays open. Never raises.
    void CloseBook();
    // True while the book OpenIt opened is still open.
    bool OwnsOpenBook() const;

    // Overwrites the stored password and empties it.
    void wipePassword();

private:
    int32_t WhyNotOpened_ = klvWNOOK;
    std::string Name_;
    std::string Path_;
    bool IsLocalFile_ = false;
    std::string Password_;
    xl::WorkbookPtr openedBook_;  // the book OpenIt itself opened, until it is closed
};

using LinkedBookRef = std::shared_ptr<LinkedBook>;

}  // namespace klv
