#include "app/localisation/deployment.h"

#include <QSettings>

namespace kapp::deployment {

std::string contactAddress()
{
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Kelvor", "Kelvor");
    std::string address = settings.value("Contact/Address").toString().trimmed().toStdString();
    return address.empty() ? DefaultContactAddress : address;
}

int32_t versionMajor() { return KELVORAPP_VERSION_MAJOR; }
int32_t versionMinor() { return KELVORAPP_VERSION_MINOR; }
int32_t versionRevision() { return KELVORAPP_VERSION_PATCH; }

}  // namespace kapp::deployment
