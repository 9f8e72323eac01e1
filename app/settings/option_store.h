#pragma once
// Where the options persist: text values named by key in the section "Interface" of
// the application "Kelvor", keys matched without regard to case.

#include <memory>
#include <string>

class QSettings;

namespace kapp {

class OptionStore {
public:
    virtual ~OptionStore() = default;
    // The text under key, or `fallback` when the key is missing.
    virtual std::string read(const std::string& key, const std::string& fallback) = 0;
    virtual void write(const std::string& key, const std::string& value) = 0;
    // Makes the writes so far permanent; a store that refuses them raises.
    virtual void flush() {}
};

// The per-user INI file in the user's config directory (Kelvor/Kelvor.ini).
class IniOptionStore : public OptionStore {
public:
    IniOptionStore();
    ~IniOptionStore() override;
    std::string read(const std::string& key, const std::string& fallback) override;
    void write(const std::string& key, const std::string& value) override;
    void flush() override;
    std::string fileName() const;

private:
    // The key as the file spells it, or empty when it has none of that name.
    std::string storedKey(const std::string& key);
    std::unique_ptr<QSettings> settings_;
};

}  // namespace kapp
