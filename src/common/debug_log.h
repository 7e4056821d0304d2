#pragma once
// The program's diagnostics: lines for a developer, never shown to the user.
// They go to a sink that the program or a test may replace; by default they are
// written to standard error when TUNEDESK_DEBUG is set, and dropped otherwise.
#include <functional>
#include <string>
#include <string_view>

void DebugOutput(std::string_view line);
// Replaces the sink; an empty function restores the default. Thread-safe.
void SetDebugSink(std::function<void(std::string_view)> sink);
