#pragma once
// The administrator's tool of the SQLite suite: creates and registers a
// database, manages its users and lists what it holds. Passwords are read
// from the terminal without echo, or as one line from a standard input that
// is not a terminal; never from the command line.
#include <ostream>
#include <string>
#include <vector>

// Args without the program name. Returns the process exit code.
int RunSuiteTool(const std::vector<std::string>& Args, int InputFd, std::ostream& Out, std::ostream& Err);
