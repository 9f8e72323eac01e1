#include "app/localisation/deployment.h"

namespace kapp::deployment {

int32_t versionMajor() { return KELVORAPP_VERSION_MAJOR; }
int32_t versionMinor() { return KELVORAPP_VERSION_MINOR; }
int32_t versionRevision() { return KELVORAPP_VERSION_PATCH; }

}  // namespace kapp::deployment
