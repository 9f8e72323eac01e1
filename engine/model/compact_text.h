#pragma once
// Text fields of an item in less room than a string each: a drill keeps one item per cell
// it meets, so every field counts hundreds of thousands of times.
//
// SharedText: a text that many items hold alike (the book, the sheet, the kind): one
// pointer to a copy kept for the life of the process and shared by every holder of an
// equal text. Such texts are few (one per book, folder, sheet and kind met).

#include <memory>
#include <string>
#include <string_view>

namespace klv {

class SharedText {
public:
    SharedText() = default;
    SharedText& operator=(std::string_view text);
    SharedText& operator=(const std::string& text) { return *this = std::string_view(text); }
    SharedText& operator=(const char* text) { return *this = std::string_view(text); }

    const std::string& str() const { return text_ ? *text_ : empty_(); }
    operator const std::string&() const { return str(); }
    bool empty() const { return !text_ || text_->empty(); }
    void clear() { text_ = nullptr; }
    friend bool operator==(const SharedText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const SharedText& a, const char* b) { return a.str() == b; }
    // Equal texts are one copy.
    friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_; }

private:
    static const std::string& empty_();
    const std::string* text_ = nullptr;
};

}  // namespace klv
