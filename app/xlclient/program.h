#pragma once
// The program as a person starts it: the command line decides whether one request runs
// without a window (and the program ends with its exit status) or the spreadsheet
// windows open on the given files and the program runs until they are quit.

#include "app/xlclient/command_line.h"

namespace kapp {

// Call after the QApplication exists; returns the process's exit status.
int runProgram(const CommandLine& commandLine);

}  // namespace kapp
