#include "link/serial_port.h"
#include "common/system_error_text.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "common/debug_log.h"
#include "link/serial_line.h"

namespace {

// How often the reader looks at the modem lines of a device that has them:
// the driver gives no readiness event for a line change that poll could wait on.
constexpr int kLinePollMs = 50;
// What a write or a drain may take beyond the line's own time for its bytes.
constexpr std::int64_t kDriverSlackMs = 1000;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The number in "COMn": digits only, above 0; 0 otherwise.
long ComNumber(const std::string& rest) {
  long n = 0;
  const char* first = rest.data();
  const char* last = first + rest.size();
  auto [ptr, ec] = std::from_chars(first, last, n);
  if (rest.empty() || ec != std::errc() || ptr != last) return 0;
  return n > 0 ? n : 0;
}

int NiceOf(TThreadPriority p) {
  switch (p) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
  }
  return 0;
}

std::string ErrnoText() { return SystemErrorText(errno); }

}  // namespace

// ---------------------------------------------------------------------------
// Settings

TPortSettings::TPortSettings() {
  // Binary mode and parity checking are always on; no property covers them.
  dcb_.Flags = 3;
  SetDTRControl(TDTRControl::DTR_ENABLE);
}

void TPortSettings::Assign(const TPortSettings& source) {
  if (&source == this) return;
  dcb_ = source.dcb_;
  portName_ = source.portName_;
  EscapeXON_XOFF = source.EscapeXON_XOFF;
  EscapeRTS = source.EscapeRTS;
}

// ---------------------------------------------------------------------------
// Names and the machine's ports

int PortByteTimeMs(int baudRate) {
  if (baudRate <= 0) return 1;
  const double m = std::nearbyint(10000.0 / baudRate + 0.5);  // halves to even
  return std::max(1, static_cast<int>(m));
}

std::string SerialDevicePath(const std::string& portName) {
  if (StartsWith(portName, "/dev/")) return portName;
  std::string s = Upper(portName);
  if (StartsWith(s, "\\\\.\\")) s = s.substr(4);
  if (!StartsWith(s, "COM")) return {};
  const long n = ComNumber(s.substr(3));
  if (n <= 0) return {};
  return "/dev/ttyS" + std::to_string(n - 1);
}

bool IsNetworkPortName(const TPortSettings& settings) {
  if (StartsWith(settings.PortName(), "/dev/")) return false;
  const std::string s = Upper(settings.PortName());
  if (StartsWith(s, "COM")) return ComNumber(s.substr(3)) <= 0;
  return !StartsWith(s, "\\\\.\\COM");
}

namespace {

// Names in a folder that begin with the prefix, in natural order (ttyS2 before ttyS10).
std::vector<std::string> Entries(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || !StartsWith(name, prefix.c_str())) continue;
      names.push_back(name);
    }
    closedir(d);
  }
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const long na = ComNumber(a.substr(prefix.size()));
    const long nb = ComNumber(b.substr(prefix.size()));
    return na != nb ? na < nb : a < b;
  });
  return names;
}

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// The kernel lists a device as serial when a serial driver stands behind it.
// The built-in UART slots exist whether or not a UART is fitted; those say
// "type 0" when nothing answered at boot. Nothing is opened: opening a USB
// adapter raises DTR, which resets some devices.
bool AnswersAsSerialPort(const std::string& name) {
  const std::string sys = "/sys/class/tty/" + name;
  struct stat st {};
  if (stat((sys + "/device").c_str(), &st) != 0) return false;
  if (StartsWith(name, "ttyS")) {
    std::ifstream type(sys + "/type");
    int t = 0;
    if (!(type >> t) || t == 0) return false;
  }
  return true;
}

}  // namespace

void ListSerialPorts(std::vector<std::string>& strings) {
  strings.clear();
  for (const std::string& name : Entries("/dev/serial/by-id", ""))
    strings.push_back("/dev/serial/by-id/" + name);
  for (const char* prefix : {"ttyS", "ttyUSB", "ttyACM"})
    for (const std::string& name : Entries("/dev", prefix))
      if (IsCharDevice("/dev/" + name) && AnswersAsSerialPort(name)) strings.push_back("/dev/" + name);
}

bool ThreadPoolRequested(const char* value) { return value != nullptr && value[0] == 'Y'; }

bool UseThreadPool() {
  static const bool use = ThreadPoolRequested(std::getenv("USETHREADPOOL"));
  return use;
}

namespace {
// Read once at start-up, as the environment stood then.
[[maybe_unused]] const bool g_useThreadPoolAtStart = UseThreadPool();
}  // namespace

// ---------------------------------------------------------------------------
// The port

TPort::TPort() : settings_(std::make_unique<TPortSettings>()) {
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wakeFd_ < 0) DebugOutput("eventfd: " + ErrnoText());
}

TPort::~TPort() {
  Close();
  if (reader_.joinable()) {
    if (OnReaderThread())
      reader_.detach();
    else
      reader_.join();
  }
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

std::string TPort::DiagnosticName() const { return settings_->PortName(); }

void TPort::Diagnostic(const std::string& text) const { DebugOutput(DiagnosticName() + " " + text); }

// The reader names the port as it was called when the reader started, so it
// never reads settings that the UI thread may be changing.
void TPort::ReaderDiagnostic(const std::string& text) const { DebugOutput(readerName_ + " " + text); }

std::int64_t TPort::TickCount() {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  return std::max<std::int64_t>(1, ms);
}

TPortStatus TPort::LineStatus() const {
  std::lock_guard lock(statusMutex_);
  return lineStatus_;
}

void TPort::SetActive(bool value) {
  if (value)
    Open();
  else
    Close();
}

bool TPort::GetActive() const { return Handle() != -1; }

int TPort::Open() {
  if (Handle() != -1) Close();
  const std::string path = SerialDevicePath(settings_->PortName());
  if (path.empty()) {
    Diagnostic("is not the name of a serial device");
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    Diagnostic("cannot open " + path + ": " + ErrnoText());
    return -1;
  }
  auto fail = [&](const std::string& why) {
    Diagnostic(why);
    ::close(fd);
    return -1;
  };
  if (!isatty(fd)) return fail(path + " is not a serial device");
  // Not shared: another program holding the device keeps it, and nobody else
  // may open it while we hold it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail(path + " is in use: " + ErrnoText());
  if (ioctl(fd, TIOCEXCL) != 0) Diagnostic("cannot take " + path + " for exclusive use: " + ErrnoText());
  std::string error;
  if (!ConfigureSerialLine(fd, *settings_, error)) return fail(error);
  if (!ApplyControlLines(fd, *settings_, error)) Diagnostic(error);
  appliedDtrControl_ = static_cast<std::uint8_t>(settings_->DTRControl());
  appliedRtsControl_ = static_cast<std::uint8_t>(settings_->RTSControl());
  modemLinesReadable_ = true;
  // What the line held before is nobody's answer now.
  DiscardSerialInput(fd);
  handle_ = fd;
  NotifyOpen();
  StartReader();
  return Handle();
}

bool TPort::Close() {
  if (closing_.exchange(true)) return false;
  bool result = true;
  const int fd = Handle();
  StopReader();
  if (fd != -1) {
    ioctl(fd, TIOCNXCL);  // the claim ends with our use, even if others still hold the device
    // Let what was sent go out, within the line's time, and drop what the line
    // still holds back: the driver would otherwise keep close waiting for it.
    DrainOutput(fd);
    DiscardSerialOutput(fd);
    // The descriptor is released even when close reports an error, so it is
    // forgotten either way; the error is the result.
    result = ::close(fd) == 0;
    if (!result) Diagnostic("close: " + ErrnoText());
    handle_ = -1;
  }
  NotifyClose();
  closing_ = false;
  return result;
}

bool TPort::Reopen() {
  const int baud = settings_->BaudRate();
  if (baud <= 0) {
    Diagnostic("not reopened: invalid speed " + std::to_string(baud));
    return false;
  }
  Close();
  std::this_thread::sleep_for(std::chrono::milliseconds(20000 / baud));
  return Open() != -1;
}

bool TPort::ApplySettings() {
  const int fd = Handle();
  if (fd == -1) return false;
  std::string error;
  if (!ConfigureSerialLine(fd, *settings_, error)) {
    Diagnostic(error);
    return false;
  }
  if (!ApplyControlLines(fd, *settings_, error)) Diagnostic(error);
  appliedDtrControl_ = static_cast<std::uint8_t>(settings_->DTRControl());
  appliedRtsControl_ = static_cast<std::uint8_t>(settings_->RTSControl());
  return true;
}

bool TPort::CarrierDetect() {
  const int fd = Handle();
  int bits = 0;
  return fd != -1 && ioctl(fd, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0;
}

void TPort::Flush() { DrainOutput(Handle()); }

void TPort::DrainOutput(int fd) {
  if (fd == -1) return;
  int queued = 0;
  if (ioctl(fd, TIOCOUTQ, &queued) != 0 || queued <= 0) return;
  const std::int64_t deadline =
      TickCount() + std::int64_t{queued} * PortByteTimeMs(settings_->BaudRate()) + kDriverSlackMs;
  while (ioctl(fd, TIOCOUTQ, &queued) == 0 && queued > 0) {
    if (TickCount() >= deadline) {
      Diagnostic("output not drained: " + std::to_string(queued) + " bytes still queued");
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void TPort::WaitLinePause() {
  const std::uint32_t pause = settings_->LinePause;
  const std::int64_t last = LastReceiveTick();
  if (pause == 0 || last == 0) return;
  const std::int64_t elapsed = std::llabs(TickCount() - last);
  if (elapsed < pause) std::this_thread::sleep_for(std::chrono::milliseconds(pause - elapsed));
}

bool TPort::WriteData(const std::string& data) {
  const int fd = Handle();
  if (fd == -1) return false;
  const std::size_t total = data.size();
  const std::int64_t deadline =
      TickCount() + static_cast<std::int64_t>(total) * PortByteTimeMs(settings_->BaudRate()) +
      kDriverSlackMs;
  std::size_t done = 0;
  auto report = [&](const std::string& what) {
    Diagnostic(what + " after " + std::to_string(done) + " of " + std::to_string(total) + " bytes");
    return false;
  };
  while (done < total) {
    const ssize_t n = ::write(fd, data.data() + done, total - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return report("write failed (" + ErrnoText() + ")");
    const std::int64_t left = deadline - TickCount();
    if (left <= 0) return report("write timed out");
    pollfd p{fd, POLLOUT, 0};
    const int r = poll(&p, 1, static_cast<int>(left));
    if (r < 0 && errno != EINTR) return report("write wait failed (" + ErrnoText() + ")");
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0 && (p.revents & POLLOUT) == 0)
      return report("device hung up");
  }
  return true;
}

void TPort::Send(const std::string& data) {
  const bool writes = !data.empty() && Handle() != -1;
  if (writes) WaitLinePause();
  WriteAndNotifySend(data, [&] {
    lastSendOk_ = !writes || WriteData(data);
    return true;
  });
  // Nothing can answer over a line that hung up: the sender learns it at once.
  if (writes && lineGone_) DoReceive(std::string());
}

void TPort::DoReceive(const std::string& data) {
  lastReceiveTick_ = TickCount();
  NotifyReceive(data);
}

void TPort::SetHandle(int handle) {
  if (handle == -1) {
    closing_ = true;
    StopReader();
    handle_ = -1;
    closing_ = false;
    return;
  }
  // A new descriptor gets a reader of its own.
  StopReader();
  handle_ = handle;
  const int flags = fcntl(handle, F_GETFL);
  if (flags != -1 && (flags & O_NONBLOCK) == 0) fcntl(handle, F_SETFL, flags | O_NONBLOCK);
  DiscardSerialInput(handle);
  modemLinesReadable_ = true;
  StartReader();
}

// ---------------------------------------------------------------------------
// The reader

void TPort::StartReader() {
  if (Handle() == -1) return;
  if (reader_.joinable()) {
    if (OnReaderThread()) return;
    if (readerRunning_ && !stopReader_) return;  // a live reader serves the port
    reader_.join();  // one that ended, or is ending after a close from inside it
  }
  ReadLineStatus();
  if (Handle() == -1) return;  // a status handler closed the port
  std::uint64_t drained;
  while (::read(wakeFd_, &drained, sizeof drained) > 0) {
  }
  stopReader_ = false;
  lineGone_ = false;
  readerRunning_ = true;
  readerName_ = DiagnosticName();
  reader_ = std::thread([this] { ReadLoop(); });
}

void TPort::StopReader() {
  if (!reader_.joinable()) return;
  stopReader_ = true;
  const std::uint64_t one = 1;
  if (::write(wakeFd_, &one, sizeof one) < 0) Diagnostic("cannot wake the reader: " + ErrnoText());
  if (OnReaderThread()) {
    // Called from a notification in the reader itself: it ends as soon as that
    // notification returns, and the next start or the destructor collects it.
    return;
  }
  // A reader waiting to deliver while this thread is inside a notification of
  // its own gives up its block instead of waiting for us.
  SetDeliveryCancelled(true);
  reader_.join();
  SetDeliveryCancelled(false);
  readerRunning_ = false;
}

bool TPort::OnReaderThread() const { return readerThreadId_.load() == std::this_thread::get_id(); }

void TPort::ReadLoop() {
  readerThreadId_ = std::this_thread::get_id();
  if (priority_ != TThreadPriority::tpNormal &&
      setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), NiceOf(priority_)) != 0)
    ReaderDiagnostic("reader priority not changed: " + ErrnoText());

  const int fd = Handle();
  std::string buffer;
  bool failed = false;
  while (!stopReader_) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    const int r = poll(fds, 2, modemLinesReadable_ ? kLinePollMs : -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      ReaderDiagnostic("reader: poll failed: " + ErrnoText());
      failed = true;
      break;
    }
    if (stopReader_ || (fds[1].revents & POLLIN) != 0) break;
    // Line changes are told before the bytes that came with them.
    if (modemLinesReadable_) {
      ReadLineStatus();
      if (stopReader_) break;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      // All that the driver holds, in one read, as one block.
      int queued = 0;
      if (ioctl(fd, FIONREAD, &queued) != 0 || queued <= 0) queued = 4096;
      buffer.resize(static_cast<std::size_t>(queued));
      const ssize_t n = ::read(fd, buffer.data(), buffer.size());
      if (n > 0) {
        buffer.resize(static_cast<std::size_t>(n));
        DoReceive(buffer);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      ReaderDiagnostic(n == 0 ? std::string("reader: end of data") : "reader: read failed: " + ErrnoText());
      failed = true;
      break;
    }
    if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      ReaderDiagnostic("reader: the device hung up");
      failed = true;
      break;
    }
  }
  readerRunning_ = false;
  if (failed && !stopReader_) {
    lineGone_ = true;
    ReaderFinished();
    // A line that hung up (an adapter pulled out, the other end closed) does
    // not come back under this descriptor: the port closes, so that its device
    // is free for the adapter when it is plugged in again, and the links learn
    // that the port is closed. Then, as from a socket whose peer went, one
    // empty block: a request waiting for its answer ends now.
    Close();
    DoReceive(std::string());
  }
}

void TPort::ReadLineStatus() {
  const int fd = Handle();
  if (fd == -1) return;
  TPortStatus status = LineStatus();
  if (modemLinesReadable_) {
    int bits = 0;
    if (ioctl(fd, TIOCMGET, &bits) == 0) {
      status.CTS = (bits & TIOCM_CTS) != 0;
      status.DSR = (bits & TIOCM_DSR) != 0;
      status.Ring = (bits & TIOCM_RNG) != 0;
      status.RLSD = (bits & TIOCM_CAR) != 0;
    } else if (errno == EBADF) {
      return;
    } else {
      // A pseudo-terminal has no modem lines; stop asking.
      modemLinesReadable_ = false;
    }
  }
  status.DTR = (appliedDtrControl_ & 1u) != 0;
  status.RTS = appliedRtsControl_ == static_cast<std::uint8_t>(TRTSControl::RTS_ENABLE);
  {
    std::lock_guard lock(statusMutex_);
    if (status == lineStatus_) return;
    lineStatus_ = status;
  }
  NotifyChangeStatus(status);
}
