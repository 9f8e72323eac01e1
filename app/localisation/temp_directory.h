#pragma once
// The user's private temp directory (Localisation::TempDirectory) where an earlier run
// made it, with a trailing "/"; empty where none was made: a request that makes no
// working copy makes no directory.

#include <string>

namespace kapp {

std::string madeTempDirectory();

}  // namespace kapp
