/*
 * Passes diagnostic lines to a replaceable sink or standard error, with one mutex guarding both
 * output and replacement.
 */
#include "common/debug_log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
std::mutex g_mutex;
std::function<void(std::string_view)> g_sink;
}  // namespace

void DebugOutput(std::string_view line) {
  std::lock_guard lock(g_mutex);
  if (g_sink) {
    // The lock is held here, so a sink must not call DebugOutput or SetDebugSink.
    g_sink(line);
    return;
  }
  static const bool enabled = std::getenv("TUNEDESK_DEBUG") != nullptr;
  if (enabled) std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

void SetDebugSink(std::function<void(std::string_view)> sink) {
  std::lock_guard lock(g_mutex);
  g_sink = std::move(sink);
}
