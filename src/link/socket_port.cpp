#include "link/socket_port.h"

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <algorithm>
#include <exception>
#include <vector>

#include "common/debug_log.h"

namespace {

constexpr int kReceiveBlock = 4096;
// A datagram is read whole: what a receive leaves of one is lost for good.
constexpr int kLargestDatagram = 65536;
constexpr const char* kDefaultPort = "5000";
constexpr int kGreetingWaitMs = 1000;
constexpr int kRelayGreetingMax = 12;
// An answer longer than this without a line end is not the relay's.
constexpr size_t kRelayAnswerMax = 64;
// How long Close waits for the reader before it shakes the socket, and then
// again before it says so; hand-over waits longer, as the reader may be busy.
constexpr int kCloseWaitMs = 10000;
constexpr int kCloseSecondWaitMs = 2000;
constexpr int kHandOverWaitMs = 20000;

bool HasPrefixNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// A decimal number (optional sign, digits only) that fits an int.
bool ReadsAsInteger(const std::string& text, int& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size()) return false;
  long long v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    if (v > INT_MAX) return false;
  }
  value = static_cast<int>(negative ? -v : v);
  return true;
}

std::string Hex(long long value, int digits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", digits, value);
  return buf;
}

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

bool IsNetworkPort(const TPort& port) { return IsNetworkPortName(port.Settings()); }

TSocketPort::TSocketPort() = default;

TSocketPort::~TSocketPort() {
  // The serial port's destructor closes the port and tells the links once; here
  // only the network side is taken down, without telling anyone.
  if (client_) {
    netClosing_ = true;
    if (InReaderThread()) {
      // Destroyed from inside its own reader's notification: the reader ends as
      // soon as it returns and must not be waited for here.
      reader_.detach();
    } else {
      StopSocketReader(kCloseWaitMs, "destroy");
    }
    if (retired_.joinable() && retired_.get_id() == std::this_thread::get_id()) retired_.detach();
    JoinSocketReader();
    client_->Close();
    netHandle_ = -1;
  }
}

bool TSocketPort::InReaderThread() const {
  std::lock_guard lock(readerMutex_);
  return readerId_ == std::this_thread::get_id();
}

bool TSocketPort::GetActive() const { return TPort::GetActive() || netHandle_ != -1; }

void TSocketPort::Fail(const std::string& text) {
  lastErrorText_ = text;
  Diagnostic(text);
}

bool TSocketPort::PrepareClient() {
  if (!client_) client_ = std::make_unique<TTcpClient>();
  std::string name = Settings().PortName();
  if (HasPrefixNoCase(name, "tcp:\\\\")) {
    client_->SetSocketType(kSocketTypeStream);
    client_->SetProtocol(0);
    name.erase(0, 6);
  } else if (HasPrefixNoCase(name, "udp:\\\\")) {
    client_->SetSocketType(kSocketTypeDatagram);
    client_->SetProtocol(IPPROTO_UDP);
    name.erase(0, 6);
  }
  if (name.empty()) {
    client_.reset();
    Fail("Не указан адрес");
    return false;
  }
  std::string host = name, port = kDefaultPort;
  size_t colon = name.find(':');
  if (colon != std::string::npos) {
    host = name.substr(0, colon);
    port = name.substr(colon + 1);
    int id;
    if (UseProxy) {
      if (ReadsAsInteger(port, id)) {
        proxyId_ = id;
        port = RelayPort;
      } else {
        UseProxy = false;
      }
    }
  }
  client_->SetRemoteHost(host);
  client_->SetRemotePort(port);
  // A datagram socket takes its local port on every interface before it
  // connects: a socket bound to the loopback address could not reach another host.
  bool datagram = client_->SocketType() == kSocketTypeDatagram;
  client_->SetLocalHost("");
  client_->SetLocalPort(datagram ? DatagramLocalPort : "");
  return true;
}

int TSocketPort::Open() {
  if (!IsNetworkPortName(Settings())) {
    if (client_) {
      if (netHandle_ != -1) Close();
      JoinSocketReader();
      client_.reset();
    }
    serialMode_ = true;
    return TPort::Open();
  }
  if (GetActive()) Close();  // the serial device or the connection open so far
  JoinSocketReader();
  serialMode_ = false;
  lastErrorText_.clear();
  if (!PrepareClient()) return -1;
  client_->ConnectTimeOut = ConnectTimeOut;
  if (!client_->Connect()) {
    Fail(client_->LastErrorText());
    client_->Close();
    return -1;
  }
  const int fd = client_->SocketHandle();
  netHandle_ = fd;
  if (client_->SocketType() == kSocketTypeStream && UseProxy && !RelayHandshake()) {
    client_->Close();
    netHandle_ = -1;
    return -1;
  }
  SetPriority(TThreadPriority::tpHigher);
  // Datagrams may come in any order: a later answer proves nothing of earlier frames.
  SenderIds().SetInOrder(client_->SocketType() != kSocketTypeDatagram);
  StartSocketReader();
  NotifyOpen();
  return fd;
}

bool TSocketPort::RelayHandshake() {
  const int64_t deadline = NowMs() + ConnectTimeOut;
  auto left = [&] { return static_cast<int>(std::max<int64_t>(0, deadline - NowMs())); };
  auto receive = [&](char* buf, int size) -> int {
    bool readable = false;
    if (!client_->Select(&readable, nullptr, nullptr, left()) || !readable) return -2;  // deadline
    return client_->ReceiveBuf(buf, size);
  };
  const std::string where = client_->RemoteHost() + ":" + client_->RemotePort();
  try {
    // The relay's greeting; what it says does not matter.
    char greeting[kRelayGreetingMax];
    int n = receive(greeting, sizeof greeting);
    if (n <= 0) {
      Fail(n == -2 ? "Ретранслятор " + where + " не ответил за " + std::to_string(ConnectTimeOut) + " мс"
                   : "Ретранслятор " + where + " закрыл соединение");
      return false;
    }
    char request[32];
    int length = std::snprintf(request, sizeof request, "OPEN %.07d", proxyId_);
    if (client_->SendBuf(request, length) != length) {
      Fail("Ретранслятор " + where + ": " + client_->LastErrorText());
      return false;
    }
    // The answer is one line; it may come in pieces.
    std::string answer;
    while (answer.size() < 2 || answer.compare(answer.size() - 2, 2, "\r\n") != 0) {
      char c;
      n = receive(&c, 1);
      if (n <= 0) {
        Fail(n == -2 ? "Ретранслятор " + where + " не ответил на запрос устройства " + std::to_string(proxyId_)
                     : "Ретранслятор " + where + " закрыл соединение");
        return false;
      }
      answer.push_back(c);
      if (answer.size() > kRelayAnswerMax) break;
    }
    if (answer != "CONNECT\r\n") {
      Fail("Ретранслятор " + where + " не соединил с устройством " + std::to_string(proxyId_));
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    Fail("Ретранслятор " + where + ": " + e.what());
    return false;
  }
}

void TSocketPort::StartSocketReader() {
  if (!InReaderThread()) {
    JoinSocketReader();
  } else {
    // The reader itself opens the port again from inside its last notification:
    // it ends as soon as that returns, and is collected later.
    if (retired_.joinable()) retired_.join();  // an older one, never this thread
    retired_ = std::move(reader_);
  }
  // Cleared here, before the thread exists, so a stop that comes while the
  // reader starts is not lost.
  client_->ResetOverlap();
  std::lock_guard lock(readerMutex_);
  readerRunning_ = true;
  const unsigned generation = ++readerGeneration_;
  reader_ = std::thread([this, generation] {
    { std::lock_guard published(readerMutex_); }  // readerId_ is set from here on
    ReadLoop();
    std::lock_guard done(readerMutex_);
    if (generation == readerGeneration_) readerRunning_ = false;
    readerStopped_.notify_all();
  });
  readerId_ = reader_.get_id();
}

void TSocketPort::JoinSocketReader() {
  const auto self = std::this_thread::get_id();
  if (retired_.joinable() && retired_.get_id() != self) retired_.join();
  if (reader_.joinable() && reader_.get_id() != self) {
    reader_.join();
    std::lock_guard lock(readerMutex_);
    readerId_ = std::thread::id();
  }
}

void TSocketPort::StopSocketReader(int firstWaitMs, const char* what) {
  if (InReaderThread()) return;
  if (reader_.joinable()) {
    // A reader waiting to deliver while this thread is inside a notification
    // gives its block up instead of waiting for us.
    SetDeliveryCancelled(true);
    client_->StopReceiveWaiting();
    std::unique_lock lock(readerMutex_);
    auto stopped = [&] { return !readerRunning_; };
    if (!readerStopped_.wait_for(lock, std::chrono::milliseconds(firstWaitMs), stopped)) {
      Diagnostic(std::string(what) + ": reader still runs, socket 0x" + Hex(client_->SocketHandle(), 8) +
                 " step " + std::to_string(readerStep_) + " " + std::to_string(client_->ReceiveStep()));
      // Ends a receive that somehow missed the wake-up; the socket stays ours.
      int fd = client_->SocketHandle();
      if (fd != -1) ::shutdown(fd, SHUT_RD);
      if (!readerStopped_.wait_for(lock, std::chrono::milliseconds(kCloseSecondWaitMs), stopped))
        Diagnostic(std::string(what) + ": still waiting for the reader");
      readerStopped_.wait(lock, stopped);
    }
    lock.unlock();
    JoinSocketReader();
    SetDeliveryCancelled(false);
  }
}

void TSocketPort::ReadLoop() {
  readerThreadId_ = std::this_thread::get_id();
  readerStep_ = 1;
  // Best effort: raising the priority needs privileges the program rarely has.
  if (Priority() == TThreadPriority::tpHigher) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -5);
  TTcpClient& client = *client_;
  std::vector<char> storage(client.SocketType() == kSocketTypeDatagram ? kLargestDatagram : kReceiveBlock);
  char* const buffer = storage.data();
  const int size = static_cast<int>(storage.size());

  // The device may greet and ask for its password. What it says, and the
  // password itself, stay between the port and the device.
  readerStep_ = 2;
  if (!Password.empty() && client.WaitForReceive(kGreetingWaitMs)) {
    readerStep_ = 3;
    client.ReceiveOverlapped(buffer, size);
    if (!netClosing_ && client.Connected()) {
      std::string answer = Password + "\r\n";
      client.SendBuf(answer.data(), static_cast<int>(answer.size()));
      std::fill(answer.begin(), answer.end(), '\0');
      readerStep_ = 4;
      client.ReceiveOverlapped(buffer, size);
    }
  }

  while (!netClosing_) {
    readerStep_ = 5;
    int n = client.ReceiveOverlapped(buffer, size);
    if (n >= 1) {
      readerStep_ = 6;
      TPort::DoReceive(std::string(buffer, static_cast<size_t>(n)));
      if (!client.Connected()) break;
      continue;
    }
    if (netClosing_) break;
    if (client.Connected()) {
      // The peer closed the connection or it failed: the port closes itself and
      // the links learn of it from one empty block.
      readerStep_ = 7;
      if (int error = client.LastReceiveError())
        Diagnostic("Close after zero: error " + std::to_string(error) + ", socket " +
                   Hex(client.SocketHandle(), 6) + " " + std::to_string(client.ReceiveStep()));
      // Not a virtual call: the port may be in its destructor meanwhile, which
      // this close then leaves alone (the closing flag is already set).
      TSocketPort::Close();
      readerStep_ = 8;
      TPort::DoReceive(std::string());
      break;
    }
    readerStep_ = 9;
    Diagnostic("already closed after zero");
    netHandle_ = -1;
    break;
  }
}

bool TSocketPort::Close() {
  if (serialMode_) return TPort::Close();
  if (!client_ || netClosing_.exchange(true)) return false;
  try {
    StopSocketReader(kCloseWaitMs, "Close");
  } catch (const std::exception& e) {
    Diagnostic(std::string("TSocketPort.Close 1: ") + e.what());
  }
  try {
    client_->Close();
    netHandle_ = -1;
  } catch (const std::exception& e) {
    Diagnostic(std::string("TSocketPort.Close 3: ") + e.what());
  }
  try {
    NotifyClose();
  } catch (const std::exception& e) {
    // A link that fails ends the notification; the port is closed regardless.
    Diagnostic(std::string("TSocketPort.Close 4: ") + e.what());
  } catch (...) {
    Diagnostic("TSocketPort.Close 4: unknown exception");
  }
  netClosing_ = false;
  return true;
}

void TSocketPort::Send(const std::string& data) {
  if (serialMode_) {
    TPort::Send(data);
    return;
  }
  auto usable = [&] { return client_ && !netClosing_ && netHandle_ != -1 && client_->Connected(); };
  if (!usable()) return;
  // Open returns while the reader still answers the device's password prompt.
  // A request sent before that exchange is over would reach the device in
  // place of the password, so the first sends wait for it (bounded: the reader
  // gives up on a silent device after its own greeting wait).
  if (!Password.empty() && readerStep_ < 5 && std::this_thread::get_id() != readerThreadId_) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(3 * kGreetingWaitMs);
    while (readerStep_ < 5 && usable() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!usable()) return;
  }
  WaitLinePause();
  WriteAndNotifySend(data, [&] {
    if (!usable() || data.empty()) return false;
    size_t sent = 0;
    while (sent < data.size()) {
      int n = client_->SendBuf(data.data() + sent, static_cast<int>(data.size() - sent));
      if (n <= 0) {
        Diagnostic("send failed: " + client_->LastErrorText());
        return false;
      }
      sent += static_cast<size_t>(n);
    }
    return true;
  });
}

void TSocketPort::SetHandle(int handle) {
  if (handle != -1) serialMode_ = !IsNetworkPortName(Settings());
  if (serialMode_) {
    TPort::SetHandle(handle);
    return;
  }
  if (handle == -1) {
    if (netHandle_ == -1 || !client_ || client_->SocketHandle() == -1) return;
    netHandle_ = -1;
    netClosing_ = true;
    try {
      StopSocketReader(kHandOverWaitMs, "SetHandle");
    } catch (const std::exception& e) {
      Diagnostic(std::string("TSocketPort.SetHandle 1: ") + e.what());
    }
    netClosing_ = false;
    // The socket now belongs to whoever takes it over.
    client_->AdoptConnected(-1);
    return;
  }
  // Only a socket can be adopted in network mode.
  int type = 0;
  socklen_t size = sizeof type;
  if (getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
    Diagnostic("SetHandle: not a socket: 0x" + Hex(handle, 8) + " " + std::strerror(errno));
    return;
  }
  if (netHandle_ != -1) Close();
  JoinSocketReader();
  if (!PrepareClient()) return;
  // The socket's own type wins over the name's prefix.
  client_->SetSocketType(type == SOCK_DGRAM ? kSocketTypeDatagram : kSocketTypeStream);
  SenderIds().SetInOrder(type != SOCK_DGRAM);
  client_->AdoptConnected(handle);
  netHandle_ = handle;
  StartSocketReader();
}
