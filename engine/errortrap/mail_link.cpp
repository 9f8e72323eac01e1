#include "engine/errortrap/mail_link.h"

#include <QSettings>

namespace trk {

namespace {
bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// An address keeps "@" and the delimiters RFC 6068 allows in it unencoded.
bool addressChar(unsigned char c)
{
    return unreserved(c) || c == '@' || c == '!' || c == '$' || c == '\'' || c == '(' || c == ')' || c == '*' ||
           c == '+' || c == ',' || c == ';' || c == ':';
}

template <class Keep>
std::string encode(std::string_view text, Keep keep)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if (keep(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}
}  // namespace

std::string percentEncode(std::string_view text) { return encode(text, unreserved); }

std::string composeMailLink(std::string_view address, std::string_view subject, std::string_view body)
{
    return "mailto:" + encode(address, addressChar) + "?Subject=" + percentEncode(subject) +
           "&Body=" + percentEncode(body);
}

ReportContacts readReportContacts()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvor", "Kelvor");
    settings.beginGroup("ErrorReport");
    return {
        settings.value("Address", "kelvor-errors@tamberlow.example").toString().toStdString(),
        settings.value("SupportTelephone", "+44 20 7946 0321").toString().toStdString(),
    };
}

}  // namespace trk
