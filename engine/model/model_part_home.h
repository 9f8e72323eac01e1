#pragma once
// Where an item stands: its book (while it is open), the book's folder and name as they
// were when the item was made (so that it still names them after the book was closed),
// its sheet's name, and the host's data of a range's sheet (which keeps a cell's place
// from being reused). Every item of one sheet holds the same record, by one pointer: a
// drill makes hundreds of thousands of items on a handful of sheets.
//
// A record never changes; an item that moves or is renamed takes another one.

#include "engine/model/compact_text.h"

#include <xl/fwd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>

namespace klv {

struct PartHomeFields {
    std::shared_ptr<xl::detail::SheetData> sheetData;  // a range's sheet; null for other items
    xl::WorkbookPtr workbook;
    SharedText path;   // the book's folder, as when the item was made (or as given)
    SharedText book;   // the book's name, likewise
    SharedText sheet;  // the sheet's name (a chart sheet's for its series), likewise
    bool localFile = false;

    bool operator==(const PartHomeFields&) const = default;
};

class PartHome {
public:
    PartHome() = default;
    PartHome(const PartHome& other) : record_(other.record_) { hold(); }
    PartHome(PartHome&& other) noexcept : record_(other.record_) { other.record_ = nullptr; }
    PartHome& operator=(PartHome other) noexcept
    {
        std::swap(record_, other.record_);
        return *this;
    }
    ~PartHome() { release(); }

    // The one record with these fields: the same as a recent one's where they are equal.
    static PartHome of(PartHomeFields fields);
    // A record made recently on this thread whose fields `matches`; empty when none is.
    // Spares an item of the sheet before it building and interning its fields anew.
    template <class Match>
    static PartHome recent(Match&& matches)
    {
        for (const PartHome& r : recentRecords())
            if (r.record_ && matches(r.record_->fields))
                return r;
        return {};
    }

    explicit operator bool() const { return record_ != nullptr; }
    // The same record: the same fields, without comparing them.
    bool sameRecord(const PartHome& other) const { return record_ == other.record_; }

    const PartHomeFields& operator*() const { return record_ ? record_->fields : none(); }
    const PartHomeFields* operator->() const { return &**this; }

    // This record with some fields changed by `edit`.
    template <class Edit>
    void change(Edit&& edit)
    {
        PartHomeFields fields = **this;
        edit(fields);
        *this = of(std::move(fields));
    }

private:
    struct Record {
        explicit Record(PartHomeFields f) : fields(std::move(f)) {}
        std::atomic<uint32_t> holders{1};
        const PartHomeFields fields;
    };
    explicit PartHome(Record* record) : record_(record) {}
    void hold()
    {
        if (record_)
            record_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept
    {
        if (record_ && record_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete record_;
    }
    static const PartHomeFields& none();
    static std::array<PartHome, 4>& recentRecords();

    Record* record_ = nullptr;
};

}  // namespace klv
