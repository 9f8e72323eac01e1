#pragma once
// The engine adapter: the program's one owner of the engine's DrillDown and the only
// receiver of its events. Every drill goes through it; it copies the user's options
// into the engine before each request and answers the engine's questions from the
// settings, by asking the user, or (a duplicate book name) by saving the open
// namesake away.

#include "app/context/app_context.h"
#include "engine/drill/drill_down.h"

#include <automation/object.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>

namespace kapp {

class Settings;

class DDEvents : public EngineAdapter {
public:
    DDEvents();
    ~DDEvents() override;
    DDEvents(const DDEvents&) = delete;
    DDEvents& operator=(const DDEvents&) = delete;

    // The context's adapter, or null.
    static std::shared_ptr<DDEvents> current();

    // ---- Forwarding members: the engine's errors pass to the caller ------------------
    void DrillDown_DrillHere();
    void DrillDown_FindInputs();
    void DrillDown_TraceError();
    std::shared_ptr<klv::ModelParts> DrillDown_ErrorCells();
    // Copies the settings into the engine; false when any step failed (the others
    // still run). Never raises.
    bool TransferSettings(Settings& settings) override;
    std::shared_ptr<klv::LinkedBooks> DrillDown_BooksNotOpened();
    std::shared_ptr<klv::ModelParts> DrillDown_InputCells();
    void setDrillDown_MaximumDepth(int32_t depth);
    klv::ModelPartRef DrillDown_StartModelPart();
    void setDrillDown_StartUnderlyingObject(const automation::ObjectRef& start);
    bool ExceededMaxItems() const;
    std::shared_ptr<klv::LinkedBooks> Drilldown_BooksOpened();

    // ---- The program's own -------------------------------------------------------------
    // A new request begins: the linked books opened from now on are this request's.
    void beginRequest();
    // Closes, without saving, the linked books this request's drills opened that are
    // still the same, unchanged books, and drops them from BooksOpened. Never raises.
    void CloseLinkedBooks();
    // The context is going: the running drill stops at its next step and every
    // question is answered no.
    void stop();
    bool stopping() const { return stopping_; }
    // Where the open namesake of a linked book is saved.
    std::string duplicateFolder() const;
    // While it lives, the engine's drills open linked books (or, with false, neither ask
    // for nor open any) as it says; then as before.
    class LinkedBooksScope {
    public:
        LinkedBooksScope(DDEvents& adapter, bool opensBooks)
            : engine_(adapter.mydd), before_(engine_->opensLinkedBooks())
        {
            engine_->setOpensLinkedBooks(opensBooks);
        }
        ~LinkedBooksScope() { engine_->setOpensLinkedBooks(before_); }
        LinkedBooksScope(const LinkedBooksScope&) = delete;
        LinkedBooksScope& operator=(const LinkedBooksScope&) = delete;

    private:
        klv::DrillDownRef engine_;
        bool before_;
    };

    // ---- Handlers of the engine's events -----------------------------------------------
    void mydd_AskForPassword(klv::ModelPartRef& CurrentItem, std::string& Password);
    void mydd_AskToOpenBook(klv::ModelPartRef& CurrentItem, bool& UserChoice);
    void mydd_BeforeInternetAccess(const std::string& url, const std::string& BookName, bool& Cancel);
    void mydd_DuplicateBookName(xl::WorkbookPtr& ExistingBook, const std::string& NewBookPath,
                                const std::string& NewBookName, bool& Proceed);
    void mydd_MaxItemsExceeded(int32_t MaxItems, int32_t CurrentItems, bool& StopNow, int32_t MemoryUsed);
    void mydd_RemoveRowAndColumnLabels(const xl::WorkbookPtr& wbook);

    // The engine itself (tests).
    const klv::DrillDownRef& engine() const { return mydd; }

private:
    void Class_Initialize();
    void showPreparingResults();
    // The prompt name of an item's book: its name alone in the start book's folder.
    std::string promptName(const klv::ModelPart& item);

    klv::DrillDownRef mydd;
    automation::ScopedConnection connections_[7];
    // BooksOpened's keys from before the current request.
    std::set<std::string> booksBeforeRequest_;
    bool stopping_ = false;
};

}  // namespace kapp
