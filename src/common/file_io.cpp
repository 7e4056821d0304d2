/*
 * Reads and replaces whole files through direct system calls. Failures are turned into text from
 * errno before the clean-up calls, since close and unlink may change it. Writing keeps a fixed
 * order: fill the temporary file, set its mode, flush, close, rename.
 */
#include "common/file_io.h"

#include "common/system_error_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
std::string ErrnoText(const std::string& what) { return what + ": " + SystemErrorText(errno); }
}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::string* error) {
  // Opened without waiting: opening a FIFO for reading waits for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (error) *error = ErrnoText(path);
    return std::nullopt;
  }
  // Zeroed so that a failed fstat leaves no file type set and the directory test below reads a
  // defined value.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (error) *error = S_ISDIR(st.st_mode) ? path + ": " + SystemErrorText(EISDIR) : path + ": это не обычный файл";
    ::close(fd);
    return std::nullopt;
  }
  std::string data;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (error) *error = ErrnoText(path);
      ::close(fd);
      return std::nullopt;
    }
    if (n == 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

FileResult WriteFileAtomic(const std::string& path, std::string_view data, unsigned mode, ExistingMode existing) {
  FileResult result;
  struct stat st {};
  // The mask drops the file type bits; when stat fails, as for a new file, the caller's mode
  // stands.
  if (existing == ExistingMode::Keep && ::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

  std::string tmpl = path + ".tmpXXXXXX";
  const int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return {false, ErrnoText(path)};
  auto fail = [&](const std::string& what) {
    FileResult r{false, ErrnoText(what)};
    ::close(fd);
    ::unlink(tmpl.c_str());
    return r;
  };
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(path);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file accessible to its owner alone, so the mode is set before the rename
  // shows the file under its real name. Unlike a mode given to open, this one is not cut by the
  // umask.
  if (::fchmod(fd, mode) != 0) return fail(path);
  // Flushed before the rename, so that the name does not pass to data still waiting to reach the
  // disk.
  if (::fsync(fd) != 0) return fail(path);
  // From here on fail() no longer fits, because it would close the descriptor a second time.
  if (::close(fd) != 0) {
    FileResult r{false, ErrnoText(path)};
    ::unlink(tmpl.c_str());
    return r;
  }
  if (::rename(tmpl.c_str(), path.c_str()) != 0) {
    FileResult r{false, ErrnoText(path)};
    ::unlink(tmpl.c_str());
    return r;
  }
  return result;
}
