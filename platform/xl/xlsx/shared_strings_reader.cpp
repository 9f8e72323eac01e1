#include "xlsx/shared_strings_reader.h"

#include "xlsx/read_limits.h"
#include "crypt/file_error.h"
#include "xlsx/xml_part.h"
#include "xlsx/zip_package.h"

#include <expat.h>

#include <algorithm>
#include <string_view>

namespace xl::xlsx {
namespace {

std::string_view localOf(const XML_Char* name)
{
    std::string_view s(name);
    const auto colon = s.rfind(':');
    return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

// One <si> at a time: its plain text (<t> directly below it or below a run <r>; the
// phonetic runs <rPh> are not part of it) and the element written out again.
class SharedStringsParser {
public:
    SharedStringsParser(std::vector<std::string>& strings, std::unordered_map<std::string, std::string>& rich,
                        std::size_t partSize)
        : strings_(strings), rich_(rich), partSize_(partSize)
    {
        parser_ = XML_ParserCreate(nullptr);
        XML_SetUserData(parser_, this);
        XML_SetElementHandler(parser_, &SharedStringsParser::onStart, &SharedStringsParser::onEnd);
        XML_SetCharacterDataHandler(parser_, &SharedStringsParser::onText);
        XML_SetStartDoctypeDeclHandler(parser_, [](void* ud, const XML_Char*, const XML_Char*, const XML_Char*, int) {
            static_cast<SharedStringsParser*>(ud)->stop("declares a document type, which workbook parts never do");
        });
    }
    ~SharedStringsParser() { XML_ParserFree(parser_); }
    SharedStringsParser(const SharedStringsParser&) = delete;
    SharedStringsParser& operator=(const SharedStringsParser&) = delete;

    // Empty while the part reads well; else what is wrong.
    const std::string& feed(const char* data, std::size_t n, bool last)
    {
        if (error_.empty() && XML_Parse(parser_, data, static_cast<int>(n), last) == XML_STATUS_ERROR && error_.empty())
            error_ = std::string("is not well-formed XML (") + XML_ErrorString(XML_GetErrorCode(parser_)) + " at line " +
                     std::to_string(XML_GetCurrentLineNumber(parser_)) + ")";
        return error_;
    }

private:
    static void onStart(void* ud, const XML_Char* name, const XML_Char** atts)
    {
        static_cast<SharedStringsParser*>(ud)->start(name, atts);
    }
    static void onEnd(void* ud, const XML_Char* name) { static_cast<SharedStringsParser*>(ud)->end(name); }
    static void onText(void* ud, const XML_Char* s, int len)
    {
        static_cast<SharedStringsParser*>(ud)->text({s, static_cast<std::size_t>(len)});
    }

    void stop(const std::string& why)
    {
        if (error_.empty())
            error_ = why;
        XML_StopParser(parser_, XML_FALSE);
    }

    void start(const XML_Char* name, const XML_Char** atts)
    {
        ++depth_;
        const std::string_view local = localOf(name);
        if (depth_ == 1) {
            // Every <si> takes at least nine bytes, whatever the count claims.
            for (int i = 0; atts[i]; i += 2)
                if (localOf(atts[i]) == "uniqueCount")
                    if (auto n = parseDouble(atts[i + 1]); n && *n > 0)
                        strings_.reserve(std::min<std::size_t>(static_cast<std::size_t>(std::min(*n, 1e9)), partSize_ / 9));
            return;
        }
        if (depth_ == 2) {
            inItem_ = local == "si";
            if (!inItem_)
                return;
            plainName_ = std::string_view(name) == "si";
            formatted_ = false;
            text_.clear();
            xml_.clear();
        }
        if (!inItem_)
            return;
        if (depth_ == 3)
            formatted_ = formatted_ || local == "r" || local == "rPh";
        if (depth_ == 3 && local == "rPh")
            phoneticDepth_ = depth_;
        collect_ = phoneticDepth_ == 0 && local == "t" && (depth_ == 3 || (depth_ == 4 && runDepth_ == 3));
        if (depth_ == 3 && local == "r")
            runDepth_ = 3;
        // Written out again as pugixml would print it.
        closeStartTag();
        xml_ += '<';
        xml_ += name;
        for (int i = 0; atts[i]; i += 2) {
            xml_ += ' ';
            xml_ += atts[i];
            xml_ += "=\"";
            appendEscaped(xml_, atts[i + 1], true);
            xml_ += '"';
        }
        startOpen_ = true;
        checkSize();
    }

    void end(const XML_Char* name)
    {
        if (inItem_ && depth_ >= 2) {
            if (startOpen_) {
                xml_ += "/>";
                startOpen_ = false;
            } else {
                xml_ += "</";
                xml_ += name;
                xml_ += '>';
            }
            collect_ = false;
            if (depth_ == phoneticDepth_)
                phoneticDepth_ = 0;
            if (depth_ == runDepth_)
                runDepth_ = 0;
            if (depth_ == 2) {
                strings_.push_back(unescapeOoxml(text_));
                // Kept only where it can be copied as it stands (no namespace prefix to declare).
                if (formatted_ && plainName_)
                    rich_.emplace(strings_.back(), xml_);
                inItem_ = false;
            }
        }
        --depth_;
    }

    void text(std::string_view s)
    {
        if (!inItem_)
            return;
        closeStartTag();
        appendEscaped(xml_, s);
        if (collect_)
            text_.append(s);
        checkSize();
    }

    void closeStartTag()
    {
        if (startOpen_) {
            xml_ += '>';
            startOpen_ = false;
        }
    }

    void checkSize()
    {
        if (xml_.size() > 2 * kMaxCellTextBytes || text_.size() > kMaxCellTextBytes)
            stop("holds string " + std::to_string(strings_.size() + 1) + " with " + tooLongText());
    }

    std::vector<std::string>& strings_;
    std::unordered_map<std::string, std::string>& rich_;
    std::size_t partSize_;
    XML_Parser parser_;
    std::string error_;
    int depth_ = 0, phoneticDepth_ = 0, runDepth_ = 0;
    bool inItem_ = false, plainName_ = false, formatted_ = false, collect_ = false, startOpen_ = false;
    std::string text_, xml_;
};

}  // namespace

void readSharedStringsPart(const ZipPackage& pkg, const std::string& part, std::vector<std::string>& strings,
                           std::unordered_map<std::string, std::string>& rich)
{
    const ZipPackage::Entry* entry = pkg.find(part);
    SharedStringsParser parser(strings, rich, entry ? static_cast<std::size_t>(entry->size) : 0);
    pkg.stream(part, [&](const char* data, std::size_t n) {
        if (const std::string& error = parser.feed(data, n, false); !error.empty())
            fail("part '" + part + "' " + error);
    });
    if (const std::string& error = parser.feed("", 0, true); !error.empty())
        fail("part '" + part + "' " + error);
}

}  // namespace xl::xlsx
