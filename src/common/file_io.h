#pragma once
// Whole-file reading and safe writing. A file is always written to a temporary
// name in its own folder and then renamed over the old one, so a failed save
// leaves the old file as it was.
#include <optional>
#include <string>
#include <string_view>

struct FileResult {
  bool ok = true;
  std::string error;  // system text of what failed, when !ok
  explicit operator bool() const { return ok; }
};

// Reads the whole file; nullopt (with the reason in *error) when it cannot be
// read. Only a regular file is read: a FIFO or a device under a file's name
// would hold the reader until some other process wrote to it.
std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error = nullptr);
// Whether an existing file keeps its permission bits when it is written again.
// A file that holds secrets takes its mode always, whoever wrote it first.
enum class ExistingMode { Keep, Replace };
// Writes `data` to `path` through a temporary file and a rename. `mode` is used for
// a new file; an existing file keeps its permission bits unless told otherwise.
FileResult WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode = 0644,
                           ExistingMode existing = ExistingMode::Keep);
