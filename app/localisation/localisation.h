#pragma once
// The one way kelvorapp gets its run-time texts, shows its message, input and error
// boxes, opens its help and names its base and temp directories. Texts come from the
// string table by number with their placeholders "[%1]", "[%2]", ... filled.

#include <automation/variant.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kapp {

// Values for a text's placeholders: absent, one value (for "[%1]") or an array whose
// elements 1 to its upper bound fill the placeholders of the same positions.
using SubStrings = std::optional<automation::Variant>;

class Localisation {
public:
    std::string TextLocal(int32_t MessageId, const SubStrings& subStrings = std::nullopt);
    // The button pressed: 1 OK, 2 Cancel, 6 Yes, 7 No.
    int32_t MsgBoxLocal(int32_t MessageId, int32_t HelpContext, const SubStrings& subStrings = std::nullopt);
    // The text entered; empty on Cancel.
    std::string InputBoxLocal(int32_t MessageId, int32_t HelpContext, const std::string& DefaultText = {},
                              const SubStrings& subStrings = std::nullopt);
    // Shows the box for an error number: the program's own numbers with their texts,
    // any other non-zero number as an internal error followed by its number and
    // description (the runtime's text for the number when none is given); 0 shows nothing.
    // `tracingErrors`: the refusal of a trace-error request, worded for it where the
    // table has its own text (310 plus the number's last digit).
    void ErrorLocal(int32_t ErrorID, const SubStrings& subStrings = std::nullopt,
                    const std::string& description = {}, bool tracingErrors = false);
    // Opens help at a context: the program's help file, or the host's own help. A help
    // file that no program can show is told in a message box naming the file.
    void Help(int32_t HelpContext, bool KLVHelpFile = true);
    // That message box.
    void tellHelpNotShown();
    void SetLanguage(int32_t Language);

    std::string TitleLocal() const;
    int32_t LanguageID() const;
    std::string HelpFilePath() const;
    // The program's directory, with a trailing "/".
    std::string BaseDirectory() const;
    // The user's private temp directory, with a trailing "/"; created when missing.
    std::string TempDirectory() const;

    // Help context that ErrorLocal gives the program's error number (0 for any other).
    static int32_t errorHelpContext(int32_t errorId);

private:
    std::string replace_holder(const std::string& text, const std::string& placeholder, const std::string& value);
    std::string fillHolders(std::string text, const SubStrings& subStrings);
    std::string tableText(int32_t number);
    int32_t tableStyle(int32_t number);
    // Opens the help file at a context through the running host; a failure is told.
    void openHelpFile(int32_t context);

    int32_t LanguageID_ = 0;
    std::string HelpFilePath_;
    std::string TitleLocal_;
};

}  // namespace kapp
