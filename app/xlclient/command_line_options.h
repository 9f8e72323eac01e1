#pragma once
// The options of a request on the command line: the user's stored options, read as the
// program's requests read them (intelligent drilling, the blank, zero and date filters,
// the display pieces, the constant warnings), except for what a run without a window
// needs: the whole map drilled at once without an item limit, linked books opened
// without a question, and the book itself drilled (the command line never saves it, so
// no working copy is made). Nothing is ever written back: on a first run the factory
// options are used and not stored, and a damaged value is read as its factory default
// without being mended in the file.

#include "app/settings/option_store.h"

#include <memory>

namespace kapp {

class Settings;

// Reads the user's options and drops every write.
class ReadOnlyOptionStore : public OptionStore {
public:
    // `stored`: where the user's options are read; null for the user's settings file.
    explicit ReadOnlyOptionStore(std::shared_ptr<OptionStore> stored = nullptr);
    std::string read(const std::string& key, const std::string& fallback) override;
    void write(const std::string&, const std::string&) override {}
    void flush() override {}

private:
    std::shared_ptr<OptionStore> stored_;
};

// The option store of a command-line request: the user's options (read through a
// ReadOnlyOptionStore) with the overrides above, in memory only.
std::shared_ptr<Settings> commandLineSettings(std::shared_ptr<OptionStore> stored = nullptr);

}  // namespace kapp
