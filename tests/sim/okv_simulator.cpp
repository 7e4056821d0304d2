/*
 * Plays a controller at the far end of a pseudo-terminal or loopback TCP socket: received bytes
 * are cut into requests, looked up by command code in a handler table, and answered through a
 * queue of timed outputs. One service thread polls the channel, and FlushDue writes what has come
 * due. Between input and output, Answer bends replies according to the fault switches. The thread
 * and the public calls share their state under one mutex, which methods ending in Locked expect to
 * be held already. An eventfd wakes the thread when a call changes what it waits for. Stop must
 * come before a second start.
 */
#include "sim/okv_simulator.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "common/hex_text.h"

namespace sim {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kRamSize = 256 * 1024;
constexpr size_t kFlashSize = 1024 * 1024;
// Exactly the reach of the 2-byte addresses the configuration commands carry, 0000 to FFFF.
constexpr size_t kConfigSize = 65536;
constexpr size_t kIramSize = 256;
// Limit on bytes kept after a '/' while no line feed arrives; past it that frame start is given
// up.
constexpr size_t kMaxPendingInput = 4096;

// Sum modulo 256: FF, 01 and 0A add up to 10A, of which 0A is kept.
uint8_t ByteSum(const std::string& bytes) {
  unsigned sum = 0;
  for (unsigned char c : bytes) sum += c;
  return static_cast<uint8_t>(sum);
}

// Low byte first: the bytes 34 12 give 0x1234. The caller checks that at + size lies inside the
// string; size may be 4 at most, the width of the result.
uint32_t Le(const std::string& bytes, size_t at, size_t size) {
  uint32_t value = 0;
  for (size_t i = 0; i < size; ++i) value |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + i])) << (8 * i);
  return value;
}

// Both bytes of the serial number folded into one: 0x1234 gives 12 xor 34 = 26. Keyed writes and
// the work mode command must carry it.
uint8_t KeyOf(uint16_t serial) { return static_cast<uint8_t>((serial >> 8) ^ (serial & 0xFF)); }

// The service thread reads, writes and accepts while holding the mutex, so a call that blocked
// would stall every public method too.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Ten bit times a byte: start bit, eight data bits, stop bit. 9600 baud gives 1,041,666 ns; zero
// or less means no pacing.
std::chrono::nanoseconds ByteTime(int baud) {
  if (baud <= 0) return std::chrono::nanoseconds(0);
  return std::chrono::nanoseconds(10'000'000'000LL / baud);
}

}  // namespace

// ------------------------------------------------------------ ASCII framing

namespace {
// J and M are no hex digits, so this command would fail the hex decoding and needs its own branch.
constexpr std::string_view kAsciiTextCommand = "J9ME";
}  // namespace

// Looks for '/', hex body, '!', two check digits and a line feed. "/01020A!0D" with its line feed
// gives address 1, sender 2, command 0A, as 01 + 02 + 0A = 0D. Noise and frames with a bad check
// are dropped and the scan goes on; false means more bytes are needed, and an unfinished frame
// stays in input for the next call.
bool TSimAsciiFraming::TakeRequest(std::string& input, TSimRequest& request) {
  for (;;) {
    const size_t start = input.find('/');
    if (start == std::string::npos) {
      input.clear();
      return false;
    }
    input.erase(0, start);
    const size_t lineFeed = input.find('\n');
    if (lineFeed == std::string::npos) {
      // Dropping just the '/' lets the next pass find a later frame start among the bytes already
      // pending.
      if (input.size() > kMaxPendingInput) input.erase(0, 1);
      else return false;
      continue;
    }
    const std::string frame = input.substr(0, lineFeed + 1);
    const size_t restart = frame.find('/', 1);
    if (restart != std::string::npos) {
      input.erase(0, restart);  // a frame start that never ended
      continue;
    }
    // The frame leaves input before it is checked, so each continue below moves on to the bytes
    // behind it.
    input.erase(0, lineFeed + 1);
    const size_t bang = frame.find('!');
    // Two characters have to follow the '!' for the check.
    if (bang == std::string::npos || bang + 3 > frame.size()) continue;
    const std::string_view text = std::string_view(frame).substr(1, bang - 1);
    const auto check = hex::ByteAt(std::string_view(frame).substr(bang + 1, 2), 0);
    // The coprocessor's lock travels as its four characters; the check sums
    // the address and the sender id only.
    if (text.size() == 8 && text.substr(4) == kAsciiTextCommand) {
      const auto head = hex::ToBytes(text.substr(0, 4));
      if (!head || !check || ByteSum(*head) != *check) continue;
      request.Address = static_cast<uint8_t>((*head)[0]);
      request.Sender = static_cast<uint8_t>((*head)[1]);
      request.Command = std::string(kAsciiTextCommand);
      request.CommandHex = request.Command;
      request.Text = true;
      return true;
    }
    const auto body = hex::ToBytes(text);
    // Three bytes are the least: address, sender and a command code. The login handler's substr(1)
    // relies on the command not being empty.
    if (!body || !check || body->size() < 3 || ByteSum(*body) != *check) continue;
    request.Address = static_cast<uint8_t>((*body)[0]);
    request.Sender = static_cast<uint8_t>((*body)[1]);
    request.Command = body->substr(2);
    request.CommandHex = hex::FromBytes(request.Command);
    request.Text = false;
    return true;
  }
}

// The reply names the sender first and the controller second, the reverse of a request. Sender 2,
// address 1, status 0 and no data give "/020100!03" with CR LF. badCheck adds one to the sum,
// which can never match modulo 256.
std::string TSimAsciiFraming::FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                                         bool badCheck) const {
  std::string body;
  body += static_cast<char>(sender);
  body += static_cast<char>(address);
  body += static_cast<char>(status);
  body += data;
  const uint8_t check = static_cast<uint8_t>(ByteSum(body) + (badCheck ? 1 : 0));
  return "/" + hex::FromBytes(body) + "!" + hex::Byte(check) + "\r\n";
}

// ---------------------------------------------------------------- simulator

TOkvSimulator::TOkvSimulator()
    : framing_(std::make_unique<TSimAsciiFraming>()),
      ram_(kRamSize, '\0'),
      flash_(kFlashSize, '\xFF'),
      config_(kConfigSize, '\0'),
      iram_(kIramSize, '\0') {
  // Lives as long as the object, so Wake works before a start and after Stop as well.
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  RegisterBuiltins();
}

// Stop joins the thread first; closing the descriptor earlier would take it away from a running
// poll.
TOkvSimulator::~TOkvSimulator() {
  Stop();
  if (wakeFd_ >= 0) close(wakeFd_);
}

// Takes no lock, so it can be called with or without the mutex. Wakes that come before the thread
// reads add up in one counter and cost one round; a write refused because the counter is full
// loses nothing, as the descriptor is readable then anyway.
void TOkvSimulator::Wake() const {
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t n = write(wakeFd_, &one, sizeof one);
}

// Serves the master side and returns the slave's device name for the client to open. Throws if
// already started or if no pair can be had.
std::string TOkvSimulator::StartPty() {
  std::lock_guard lock(mutex_);
  if (running_) throw std::logic_error("simulator already started");
  int master = -1;
  int slave = -1;
  char name[256] = {};
  if (openpty(&master, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty failed");
  termios tio{};
  tcgetattr(slave, &tio);
  // Without raw mode the terminal layer would echo bytes, translate line ends and act on control
  // characters.
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  SetNonBlocking(master);
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  connFd_ = master;
  // Held open so that the master never sees a hang-up between client opens.
  ptySlaveFd_ = slave;
  // Set before the thread exists, because ServiceLoop returns at once when it finds this false.
  running_ = true;
  thread_ = std::thread([this] { ServiceLoop(); });
  return name;
}

// Listens on the loopback interface alone. Port 0 lets the system choose a free port; the return
// value is the port really bound.
int TOkvSimulator::StartTcp(int port) {
  std::lock_guard lock(mutex_);
  if (running_) throw std::logic_error("simulator already started");
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket failed");
  const int on = 1;
  // Lets a fixed port be bound again while connections of an earlier run still linger in the
  // system.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    close(fd);
    throw std::runtime_error("bind/listen failed");
  }
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  // A client may give up between poll and accept; a blocking accept would then hang with the mutex
  // held.
  SetNonBlocking(fd);
  listenFd_ = fd;
  running_ = true;
  thread_ = std::thread([this] { ServiceLoop(); });
  return ntohs(addr.sin_port);
}

// Ends the thread and closes the channel; a second call returns at the first check. Memories,
// handlers, faults and the request log stay as they are.
void TOkvSimulator::Stop() {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return;
    running_ = false;
  }
  // The mutex is free here on purpose: the thread needs it to see running_ go false, so joining
  // while holding it would deadlock.
  Wake();
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  CloseConnectionLocked();
  if (listenFd_ >= 0) close(listenFd_);
  listenFd_ = -1;
  // StartPty and StartTcp do not set these, so the next start would inherit them.
  datagram_ = relay_ = false;
  stage_ = TLinkStage::Serving;
}

void TOkvSimulator::CloseChannel() {
  std::lock_guard lock(mutex_);
  // A client's connect is over once its connection waits on the listening
  // socket, which the service loop may not have taken yet on a busy machine:
  // that connection is the current one all the same, and is dropped too
  // instead of being served after the close.
  if (connFd_ < 0 && listenFd_ >= 0) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) close(fd);
  }
  CloseConnectionLocked();
  // The thread may still be polling the closed descriptor; waking it makes it build a new set.
  Wake();
}

// Pending input and queued replies belong to the connection that ends and must not reach the next
// one. On a pseudo-terminal this closes both sides, and the service loop opens no new pair.
void TOkvSimulator::CloseConnectionLocked() {
  if (connFd_ >= 0) close(connFd_);
  connFd_ = -1;
  if (ptySlaveFd_ >= 0) close(ptySlaveFd_);
  ptySlaveFd_ = -1;
  input_.clear();
  outputs_.clear();
}

// Each round builds the poll set under the mutex, waits without it, then takes it again to act.
// Anything read before the wait may have changed by then and is checked anew.
void TOkvSimulator::ServiceLoop() {
  std::string buffer(4096, '\0');
  for (;;) {
    pollfd fds[3];
    nfds_t count = 0;
    int connIndex = -1;
    int listenIndex = -1;
    timespec timeout{};
    timespec* timeoutPtr = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (!running_) return;
      fds[count++] = {wakeFd_, POLLIN, 0};
      if (connFd_ >= 0) {
        connIndex = static_cast<int>(count);
        short events = POLLIN;
        // Asked for only when output is due: an idle channel is nearly always writable, and the
        // poll would return at once each time.
        if (!outputs_.empty() && outputs_.front().Due <= NowLocked()) events |= POLLOUT;
        fds[count++] = {connFd_, events, 0};
      } else if (listenFd_ >= 0) {
        // Polled only while there is no connection, so one client is served at a time and others
        // wait in the backlog.
        listenIndex = static_cast<int>(count);
        fds[count++] = {listenFd_, POLLIN, 0};
      }
      if (!outputs_.empty()) {
        // The queue is sorted by due time, so the front sets the wait. 1,500,000,000 ns becomes 1
        // s and 500,000,000 ns.
        auto wait = outputs_.front().Due - NowLocked();
        if (wait < std::chrono::nanoseconds(0)) wait = std::chrono::nanoseconds(0);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count();
        timeout.tv_sec = ns / 1'000'000'000;
        timeout.tv_nsec = ns % 1'000'000'000;
        timeoutPtr = &timeout;
      }
    }
    const int ready = ppoll(fds, count, timeoutPtr, nullptr);
    if (ready < 0 && errno != EINTR) return;
    std::lock_guard lock(mutex_);
    if (!running_) return;
    if (fds[0].revents & POLLIN) {
      // Reading sets the counter back to zero; left alone, it would end every later wait
      // immediately.
      uint64_t value;
      [[maybe_unused]] ssize_t n = read(wakeFd_, &value, sizeof value);
    }
    if (listenIndex >= 0 && (fds[listenIndex].revents & POLLIN) && connFd_ < 0) {
      const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        const int on = 1;
        // Sends small pieces at once; gathering them into larger packets would undo the byte
        // pacing.
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        connFd_ = fd;
        OnAcceptedLocked();
      }
    }
    // CloseChannel may have closed the connection during the wait; the comparison keeps a stale
    // event from being acted on.
    if (connIndex >= 0 && connFd_ == fds[connIndex].fd && (fds[connIndex].revents & (POLLIN | POLLHUP | POLLERR))) {
      const ssize_t n = ReadChannelLocked(buffer.data(), buffer.size());
      if (n > 0) {
        OnChannelBytesLocked(buffer.substr(0, static_cast<size_t>(n)));
        bytesReceived_ += static_cast<uint64_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        // The client went away: a socket is closed and the next one accepted;
        // a pty master stays (the client may open the slave again).
        if (listenFd_ >= 0) {
          close(connFd_);
          connFd_ = -1;
          input_.clear();
          outputs_.clear();
        } else {
          // A hung-up master stays ready in poll, so without a pause the loop would spin.
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
      }
    }
    // Runs in every round, so a reply queued by the bytes just read can leave without another
    // wait.
    FlushDue();
  }
}

// Appends the bytes and answers each complete request in order; an unfinished tail waits in
// input_. Needs the mutex held.
void TOkvSimulator::OnBytes(const std::string& bytes) {
  if (input_.empty()) inputStart_ = NowLocked();
  input_ += bytes;
  TSimRequest request;
  for (;;) {
    const size_t before = input_.size();
    if (!framing_->TakeRequest(input_, request)) break;
    // Counts noise dropped ahead of the frame too, since those bytes also took time on the line.
    const size_t used = before - input_.size();
    auto earliest = NowLocked();
    // At 9600 baud a 20-byte request takes about 20.8 ms, so its answer is not due before that
    // time after the first byte.
    if (faults_.BaudRate > 0) earliest = std::max(earliest, inputStart_ + ByteTime(faults_.BaudRate) * static_cast<int64_t>(used));
    // The next request in the same chunk starts where this one ended, so requests sent back to
    // back are timed in turn.
    inputStart_ = earliest;
    // Logged before the address check, so Requests also lists those meant for another controller.
    requests_.push_back(request);
    Answer(request, earliest);
  }
}

// Runs the handler, shapes its reply by the fault switches and queues it no sooner than earliest.
// A silenced reply still had its handler run, so a write takes effect although the client hears
// nothing.
void TOkvSimulator::Answer(const TSimRequest& request, Clock::time_point earliest) {
  // Address 255 is answered whatever the controller's own address; other foreign addresses get
  // silence.
  if (request.Address != address_ && request.Address != 255) return;
  TSimFaults faults = faults_;  // the switches in force for this request
  // The first HealthyRequests requests keep nothing of the faults but the baud rate. They still
  // count in the numbering below.
  if (healthyLeft_ > 0) {
    --healthyLeft_;
    TSimFaults healthy;
    healthy.BaudRate = faults.BaudRate;
    faults = healthy;
  }
  if (faults.CloseOnRequest) {
    // Closing goes through the queue as an empty output, so replies due no later are sent first.
    // The handler is not run.
    Queue({earliest, std::string(), std::chrono::nanoseconds(0), true});
    return;
  }
  // Counted from 0 since SetFaults. With HealthyRequests 2 and SilentAfterRequests 3, requests 0
  // and 1 are healthy, 2 meets the other faults, and silence begins at 3.
  const int number = faultRequests_++;
  if (faults.SilentAfterRequests > 0 && number >= faults.SilentAfterRequests) faults.Silent = true;
  TSimReply reply;
  // Drops frames a direct Dispatch may have left behind, which would otherwise go out as this
  // request's answer.
  answerFrames_.reset();
  auto handler = handlers_.find(request.Code());
  if (handler == handlers_.end())
    reply.Status = 1;
  else
    reply = handler->second(*this, request);
  // Three cases follow: no value means the handler's own reply counts, an empty list means no
  // answer, and a filled list replaces the reply.
  const auto frames = std::move(answerFrames_);
  answerFrames_.reset();
  std::string front = std::exchange(inFront_, std::string());
  if (releaseHeld_ && !holding_) {
    // Released bytes are older, so they go ahead of those from SendInFront.
    front = std::exchange(held_, std::string()) + front;
    releaseHeld_ = false;
  }
  // What goes out for this request, or is kept back while holding.
  const auto emit = [this](TOutput output) {
    if (holding_)
      held_ += output.Bytes;
    else
      Queue(std::move(output));
  };
  if ((frames && frames->empty()) || reply.Silent || faults.Silent) {
    // Bytes meant to go in front are sent even when the answer itself is silent.
    if (!front.empty()) emit({earliest, front, ByteTime(faults.BaudRate), false});
    return;
  }

  const uint8_t status = faults.Status.value_or(reply.Status);
  const uint8_t sender = static_cast<uint8_t>(request.Sender + (faults.WrongSenderId ? 1 : 0));
  const uint8_t address = static_cast<uint8_t>(address_ + (faults.WrongAddress ? 1 : 0));
  std::string final;
  if (!frames) {
    final = framing_->FrameReply(sender, address, status, reply.Data, faults.WrongChecksum);
  } else {
    for (const auto& [frameStatus, data] : *frames)
      final += framing_->FrameReply(sender, address, faults.Status.value_or(frameStatus), data, faults.WrongChecksum);
  }
  const std::string interim = framing_->FrameReply(sender, address, 0, std::string(), faults.WrongChecksum);

  auto due = earliest;
  // A negative count delays every reply, a positive one is used up reply by reply, and zero ends
  // the delay.
  if (faults.LateReplyMs > 0 && lateLeft_ != 0) {
    due += std::chrono::milliseconds(faults.LateReplyMs);
    if (lateLeft_ > 0) --lateLeft_;
  }
  if (faults.BusyReplyMs > 0) {
    // Replies wait for each other: with 100 ms, requests at 0 and 30 ms are answered at 100 and
    // 200 ms.
    due = std::max(due, busyUntil_) + std::chrono::milliseconds(faults.BusyReplyMs);
    busyUntil_ = due;
  }
  std::chrono::nanoseconds interval = ByteTime(faults.BaudRate);
  // The slower of baud rate and split gap wins. Any interval above zero makes FlushDue send byte
  // by byte.
  if (faults.SplitBytes) interval = std::max<std::chrono::nanoseconds>(interval, std::chrono::microseconds(faults.SplitGapUs));

  std::string lead;
  for (int k = 0; k < faults.InterimReplies; ++k) {
    // Without a gap the interim replies are joined to the answer. With two of them and a gap of 10
    // ms, they leave at 0 and 10 ms and the answer at 20 ms.
    if (faults.InterimGapMs == 0) {
      lead += interim;
    } else {
      emit({due, interim, interval, false});
      due += std::chrono::milliseconds(faults.InterimGapMs);
    }
  }
  std::string answer = faults.RawBeforeReply + front + lead + final;
  // This answer is kept back and goes out just ahead of the answer to request OvertakenBy.
  if (number == faults.OvertakenReply) {
    overtaken_ = std::move(answer);
    return;
  }
  if (number == faults.OvertakenBy && !overtaken_.empty())
    emit({due, std::exchange(overtaken_, std::string()), interval, false});
  // Each answer leaves a copy that is sent again, ahead of the reply to a later request, once its
  // delay has passed on CopyClock. Copies have no timer of their own: they leave only when another
  // request is answered.
  if (faults.LateCopyDelay.count() > 0 && faults.CopyClock) {
    const auto now = faults.CopyClock();
    std::vector<TFrameShape> shapes;
    if (!frames) {
      shapes.push_back({status, reply.Data.size(), reply.Data.empty() ? -1 : static_cast<uint8_t>(reply.Data[0])});
    } else {
      for (const auto& [frameStatus, data] : *frames)
        shapes.push_back({faults.Status.value_or(frameStatus), data.size(), data.empty() ? -1 : static_cast<uint8_t>(data[0])});
    }
    // The copies due go out first; one the answer's request could take for its own is a clash.
    for (auto copy = lateCopies_.begin(); copy != lateCopies_.end();) {
      if (copy->Due > now) {
        ++copy;
        continue;
      }
      // Age counts from the copy's making, not from its due time: a delay of 100 and a life of 150
      // leave a window of 50. Zero sets no limit.
      if (faults.LateCopyLife.count() > 0 && now - copy->Born > faults.LateCopyLife) {
        copy = lateCopies_.erase(copy);
        continue;
      }
      // A clash needs the same sender id. Then a copied frame with an error status is enough;
      // otherwise both statuses must be 0 and the sizes equal, and for an answer of several frames
      // the first data byte as well.
      bool clash = false;
      if (copy->Sender == sender)
        for (const TFrameShape& was : copy->Frames)
          for (const TFrameShape& is : shapes)
            clash = clash || was.Status != 0 ||
                    (is.Status == 0 && was.Size == is.Size && (!frames || was.First == is.First));
      lateCopyClashes_ += clash ? 1 : 0;
      ++lateCopiesSent_;
      emit({due, std::move(copy->Bytes), interval, false});
      copy = lateCopies_.erase(copy);
    }
    // The copy holds the answer frames alone, without raw, front or interim bytes.
    lateCopies_.push_back({now, now + faults.LateCopyDelay, sender, std::move(shapes), final});
  }
  // In this mode the repeat waits for a later request with the same sender id instead of a given
  // request number.
  const bool idReturns = faults.RepeatedWhenIdReturns && number > faults.RepeatedReply && request.Sender == repeatedSender_;
  if (number == faults.RepeatedReply) {
    // A copy, because the answer also goes out now. If RepeatedBy names the same request, it is
    // sent twice in a row.
    repeated_ = answer;
    repeatedSender_ = request.Sender;
  }
  if ((faults.RepeatedWhenIdReturns ? idReturns : number == faults.RepeatedBy) && !repeated_.empty())
    emit({due, std::exchange(repeated_, std::string()), interval, false});
  // With ReversedFrom 1 and ReversedCount 3, answers 1 and 2 are held, and request 3 releases them
  // as 3, 2, 1.
  if (faults.ReversedCount > 0 && number >= faults.ReversedFrom && number < faults.ReversedFrom + faults.ReversedCount) {
    reversed_.push_back(std::move(answer));
    if (number < faults.ReversedFrom + faults.ReversedCount - 1) return;
    // Each its own datagram, one after the other: the same due time keeps
    // the order they are queued in.
    for (auto held = reversed_.rbegin(); held != reversed_.rend(); ++held) emit({due, std::move(*held), interval, false});
    reversed_.clear();
    return;
  }
  emit({due, std::move(answer), interval, false});
}

// Keeps outputs_ sorted by due time, which ServiceLoop and FlushDue rely on when they look at the
// front alone.
void TOkvSimulator::Queue(TOutput output) {
  // A serial line sends one frame after the other: a paced frame starts when the previous one ended.
  if (!outputs_.empty() && output.Interval.count() > 0) {
    const TOutput& last = outputs_.back();
    // If the last output is 10 bytes at 1 ms each from 0 ms, a paced one due at 4 ms moves to 10
    // ms.
    output.Due = std::max(output.Due, last.Due + last.Interval * static_cast<int64_t>(last.Bytes.size()));
  }
  // Inserting behind equal due times keeps the order of queuing; the overtaken, repeated and
  // reversed answers depend on it.
  auto at = std::upper_bound(outputs_.begin(), outputs_.end(), output.Due,
                             [](Clock::time_point due, const TOutput& o) { return due < o.Due; });
  outputs_.insert(at, std::move(output));
  // The new output may be due before the wait now in progress ends.
  Wake();
}

// Sends what is due, front first, and stops at the first output that is not due or that the
// channel cannot take whole. Needs the mutex held.
void TOkvSimulator::FlushDue() {
  const auto now = NowLocked();
  while (!outputs_.empty()) {
    TOutput& out = outputs_.front();
    if (out.Due > now) break;
    if (connFd_ < 0) {
      // With no connection there is nobody to send to, and a later client must not get these
      // bytes.
      outputs_.clear();
      break;
    }
    if (!out.Bytes.empty()) {
      size_t n = out.Bytes.size();
      // One byte is due at once and one more after each interval: 3.5 ms into a 1 ms pace, 4 bytes
      // may go.
      if (out.Interval.count() > 0)
        n = std::min<size_t>(n, static_cast<size_t>((now - out.Due) / out.Interval) + 1);
      const ssize_t written = WriteChannelLocked(out.Bytes.data(), n);
      if (written < 0) {
        if (errno == EAGAIN || errno == EINTR) break;
        CloseConnectionLocked();
        break;
      }
      bytesSent_ += static_cast<uint64_t>(written);
      out.Bytes.erase(0, static_cast<size_t>(written));
      // Moves the due time to that of the next unsent byte, which is what the next poll waits for.
      // It counts the bytes really written, so a short write loses none.
      out.Due += out.Interval * written;
      if (!out.Bytes.empty()) {
        if (static_cast<size_t>(written) < n) break;  // the channel is full
        continue;
      }
    }
    // Read before the erase, which destroys the output that out refers to.
    const bool close = out.CloseAfter;
    outputs_.erase(outputs_.begin());
    if (close) {
      CloseConnectionLocked();
      break;
    }
  }
}

// ------------------------------------------------------------------ settings

void TOkvSimulator::SetAddress(uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
}

uint8_t TOkvSimulator::Address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

// Changes the number the commands check, but not the copy in RAM that ReplaceController writes.
void TOkvSimulator::SetSerialNumber(uint16_t serial) {
  std::lock_guard lock(mutex_);
  serial_ = serial;
}

// Stands for another unit on the same line: 0x1234 puts 34 at 500 and 12 at 501 in RAM. The
// configuration is zeroed first, so a short image leaves nothing of the old one, and a longer
// image is cut to fit. Password, work mode and faults stay.
void TOkvSimulator::ReplaceController(uint16_t serial, const std::string& image) {
  std::lock_guard lock(mutex_);
  serial_ = serial;
  std::string& ram = MemoryLocked(TSimMemory::Ram);
  if (ram.size() >= 0x502) {
    ram[0x500] = static_cast<char>(serial & 0xFF);
    ram[0x501] = static_cast<char>(serial >> 8);
  }
  std::string& eprom = MemoryLocked(TSimMemory::Config);
  std::fill(eprom.begin(), eprom.end(), '\0');
  eprom.replace(0, std::min(image.size(), eprom.size()), image.substr(0, eprom.size()));
}

uint16_t TOkvSimulator::SerialNumber() const {
  std::lock_guard lock(mutex_);
  return serial_;
}

void TOkvSimulator::SetVersionText(const std::string& text) {
  std::lock_guard lock(mutex_);
  version_ = text;
}

void TOkvSimulator::SetSupportsLongVersion(bool on) {
  std::lock_guard lock(mutex_);
  longVersion_ = on;
}

void TOkvSimulator::SetPassword(const std::string& password) {
  std::lock_guard lock(mutex_);
  // The service mode command compares exactly seven characters, so a shorter password can never
  // match there.
  password_ = password.substr(0, 7);
}

std::string TOkvSimulator::Password() const {
  std::lock_guard lock(mutex_);
  return password_;
}

// Returns a reference into the simulator, to be used only while the mutex is held.
std::string& TOkvSimulator::MemoryLocked(TSimMemory kind) {
  switch (kind) {
    case TSimMemory::Ram: return ram_;
    case TSimMemory::Flash: return flash_;
    case TSimMemory::Config: return config_;
    case TSimMemory::Iram: return iram_;
  }
  return ram_;
}

const std::string& TOkvSimulator::MemoryLocked(TSimMemory kind) const {
  // The other overload merely picks a member and changes nothing, so removing const here does no
  // harm.
  return const_cast<TOkvSimulator*>(this)->MemoryLocked(kind);
}

// A range running past the end is cut short and a start beyond it gives an empty string, whereas
// the read commands answer status 2.
std::string TOkvSimulator::ReadMemory(TSimMemory kind, uint32_t address, size_t count) const {
  std::lock_guard lock(mutex_);
  const std::string& memory = MemoryLocked(kind);
  if (address >= memory.size()) return {};
  return memory.substr(address, count);
}

// Bytes past the end are dropped, so the memory never changes its size.
void TOkvSimulator::WriteMemory(TSimMemory kind, uint32_t address, const std::string& bytes) {
  std::lock_guard lock(mutex_);
  std::string& memory = MemoryLocked(kind);
  if (address >= memory.size()) return;
  memory.replace(address, std::min(bytes.size(), memory.size() - address), bytes.substr(0, memory.size() - address));
}

size_t TOkvSimulator::MemorySize(TSimMemory kind) const {
  std::lock_guard lock(mutex_);
  return MemoryLocked(kind).size();
}

bool TOkvSimulator::ServiceMode() const {
  std::lock_guard lock(mutex_);
  return serviceMode_;
}

uint16_t TOkvSimulator::WorkMode() const {
  std::lock_guard lock(mutex_);
  return workMode_;
}

std::vector<std::string> TOkvSimulator::Logins() const {
  std::lock_guard lock(mutex_);
  return logins_;
}

// Restarts the request numbering, so numbers such as OvertakenReply count from this call. Answers
// held for overtaking, repeating or reversing are discarded.
void TOkvSimulator::SetFaults(const TSimFaults& faults) {
  std::lock_guard lock(mutex_);
  faults_ = faults;
  lateLeft_ = faults.LateReplyCount;
  healthyLeft_ = faults.HealthyRequests;
  faultRequests_ = 0;
  overtaken_.clear();
  repeated_.clear();
  reversed_.clear();
  Wake();
}

TSimFaults TOkvSimulator::Faults() const {
  std::lock_guard lock(mutex_);
  return faults_;
}

// Takes ownership. The pointer must not be null, as OnBytes uses it unchecked; bytes already
// pending are read by the new framing.
void TOkvSimulator::SetFraming(std::unique_ptr<TSimFraming> framing) {
  std::lock_guard lock(mutex_);
  framing_ = std::move(framing);
}

// Returns a copy, or an empty function for an unknown code, so a caller can wrap a command and
// register the result.
TOkvSimulator::THandler TOkvSimulator::Handler(uint8_t code) const {
  std::lock_guard lock(mutex_);
  const auto it = handlers_.find(code);
  return it == handlers_.end() ? THandler() : it->second;
}

void TOkvSimulator::RegisterCommand(uint8_t code, THandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[code] = std::move(handler);
}

// Runs a handler directly, past the address check, the request log, the faults and the queue.
// Frames set through AnswerWithFrames are not in the returned reply.
TSimReply TOkvSimulator::Dispatch(const TSimRequest& request) {
  std::lock_guard lock(mutex_);
  const auto handler = handlers_.find(request.Code());
  if (handler == handlers_.end()) return TSimReply{1, {}, false};
  return handler->second(*this, request);
}

// Meant to be called from within a handler: Answer clears the frames just before it runs one, so a
// set made earlier is lost.
void TOkvSimulator::AnswerWithFrames(std::vector<std::pair<uint8_t, std::string>> frames) {
  std::lock_guard lock(mutex_);
  answerFrames_ = std::move(frames);
}

// Bytes add up over several calls until the next request that reaches its handler takes them all.
void TOkvSimulator::SendInFront(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  inFront_ += bytes;
}

void TOkvSimulator::SetHolding(bool on) {
  std::lock_guard lock(mutex_);
  holding_ = on;
}

void TOkvSimulator::HoldBack(const std::string& bytes) {
  std::lock_guard lock(mutex_);
  held_ += bytes;
}

// Sends nothing by itself: the held bytes leave with the next handled request, and only once
// SetHolding(false) is in force.
void TOkvSimulator::ReleaseHeld() {
  std::lock_guard lock(mutex_);
  releaseHeld_ = true;
}

size_t TOkvSimulator::LateCopiesSent() const {
  std::lock_guard lock(mutex_);
  return lateCopiesSent_;
}

size_t TOkvSimulator::LateCopyClashes() const {
  std::lock_guard lock(mutex_);
  return lateCopyClashes_;
}

size_t TOkvSimulator::HeldBytes() const {
  std::lock_guard lock(mutex_);
  return held_.size();
}

std::vector<TSimRequest> TOkvSimulator::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TOkvSimulator::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

uint64_t TOkvSimulator::BytesSent() const {
  std::lock_guard lock(mutex_);
  return bytesSent_;
}

uint64_t TOkvSimulator::BytesReceived() const {
  std::lock_guard lock(mutex_);
  return bytesReceived_;
}

std::optional<Clock::time_point> TOkvSimulator::NextDue() const {
  std::lock_guard lock(mutex_);
  if (outputs_.empty()) return std::nullopt;
  return outputs_.front().Due;
}

// An empty function brings back the steady clock.
void TOkvSimulator::SetClock(std::function<Clock::time_point()> Now) {
  std::lock_guard lock(mutex_);
  clock_ = std::move(Now);
  Wake();
}

// The poll waits in real time, so the thread must be woken to compare due times with a clock that
// was moved by hand.
void TOkvSimulator::ClockMoved() const { Wake(); }

Clock::time_point TOkvSimulator::NowLocked() const { return clock_ ? clock_() : Clock::now(); }

size_t TOkvSimulator::QueuedReplies() const {
  std::lock_guard lock(mutex_);
  return outputs_.size();
}

// Measured in real time even with a clock of its own set, so a reply not due on a standing clock
// makes this return false. Bytes held back do not count as queued.
bool TOkvSimulator::WaitQuiet(std::chrono::milliseconds Limit) const {
  const auto until = Clock::now() + Limit;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (outputs_.empty()) return true;
    }
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Builds a frame without sending it, in the framing now in use.
std::string TOkvSimulator::FrameReply(uint8_t sender, uint8_t address, uint8_t status, const std::string& data,
                                      bool badCheck) const {
  std::lock_guard lock(mutex_);
  return framing_->FrameReply(sender, address, status, data, badCheck);
}

// ------------------------------------------------------------------ commands
// Handlers run on the service thread with the simulator's lock held.

void TOkvSimulator::RegisterBuiltins() {
  // Status bytes: 1 unknown command or bad format, 2 bad parameters.
  auto read = [](TSimMemory kind, size_t addressSize) {
    // Takes the code, the address low byte first and a count byte: 07 10 00 04 reads four bytes
    // from 0010 and answers 04 followed by them.
    return [kind, addressSize](TOkvSimulator& sim, const TSimRequest& r) {
      const std::string& p = r.Command;
      if (p.size() != 1 + addressSize + 1) return TSimReply{1, {}, false};
      const uint32_t address = Le(p, 1, addressSize);
      const size_t count = static_cast<uint8_t>(p[1 + addressSize]);
      const std::string& memory = sim.MemoryLocked(kind);
      // Nothing is cut short here: four bytes from FFFE would end at 10002, past the 10000 of the
      // configuration, and get status 2.
      if (address + count > memory.size()) return TSimReply{2, {}, false};
      return TSimReply{0, std::string(1, static_cast<char>(count)) + memory.substr(address, count), false};
    };
  };
  auto write = [](TSimMemory kind, size_t addressSize, bool keyed) {
    return [kind, addressSize, keyed](TOkvSimulator& sim, const TSimRequest& r) {
      const std::string& p = r.Command;
      // Length up to and including the count byte: 1 + 2 + 1 = 4 for command 08, and 1 + 1 + 3 + 1
      // = 6 for the keyed EB and EC.
      const size_t head = 1 + (keyed ? 1 : 0) + addressSize + 1;
      if (p.size() < head) return TSimReply{1, {}, false};
      if (keyed && static_cast<uint8_t>(p[1]) != KeyOf(sim.serial_)) return TSimReply{2, {}, false};
      const uint32_t address = Le(p, head - 1 - addressSize, addressSize);
      const size_t count = static_cast<uint8_t>(p[head - 1]);
      std::string& memory = sim.MemoryLocked(kind);
      // The count must equal the data really sent, so the replace below keeps the memory's size.
      if (p.size() != head + count || address + count > memory.size()) return TSimReply{2, {}, false};
      memory.replace(address, count, p.substr(head));
      return TSimReply{0, {}, false};
    };
  };
  handlers_[0x07] = read(TSimMemory::Config, 2);
  handlers_[0x09] = read(TSimMemory::Ram, 3);
  handlers_[0xED] = read(TSimMemory::Flash, 3);
  handlers_[0x08] = write(TSimMemory::Config, 2, false);
  handlers_[0xEB] = write(TSimMemory::Ram, 3, true);
  handlers_[0xEC] = write(TSimMemory::Flash, 3, true);

  handlers_[0x0A] = [](TOkvSimulator& sim, const TSimRequest&) {
    std::string text = sim.version_.substr(0, 6);
    // Always six characters: a longer version is cut, a shorter one padded with spaces.
    text.resize(6, ' ');
    return TSimReply{0, text, false};
  };
  handlers_[0x8A] = [](TOkvSimulator& sim, const TSimRequest&) {
    // Answers as an unknown command would, like a controller without the long version.
    if (!sim.longVersion_) return TSimReply{1, {}, false};
    return TSimReply{0, std::string(1, static_cast<char>(sim.version_.size())) + sim.version_, false};
  };
  // Service mode: serial number (2 bytes LE) and the 7 password characters.
  handlers_[0x1B] = [](TOkvSimulator& sim, const TSimRequest& r) {
    if (r.Command.size() != 1 + 2 + 7) return TSimReply{1, {}, false};
    if (Le(r.Command, 1, 2) != sim.serial_ || r.Command.substr(3) != sim.password_) return TSimReply{2, {}, false};
    sim.serviceMode_ = true;
    return TSimReply{0, {}, false};
  };
  handlers_[0x1C] = [](TOkvSimulator& sim, const TSimRequest& r) {
    if (r.Command.size() != 3) return TSimReply{1, {}, false};
    // Leaving service mode takes the serial number but no password.
    if (Le(r.Command, 1, 2) != sim.serial_) return TSimReply{2, {}, false};
    sim.serviceMode_ = false;
    return TSimReply{0, {}, false};
  };
  // Work mode: key byte of the serial number, then the mode (2 bytes LE).
  handlers_[0x99] = [](TOkvSimulator& sim, const TSimRequest& r) {
    if (r.Command.size() != 4) return TSimReply{1, {}, false};
    if (static_cast<uint8_t>(r.Command[1]) != KeyOf(sim.serial_)) return TSimReply{2, {}, false};
    sim.workMode_ = static_cast<uint16_t>(Le(r.Command, 2, 2));
    // Otherwise command 2B would go on reporting 1 instead of the mode just set.
    sim.serviceMode_ = false;
    return TSimReply{0, {}, false};
  };
  // A controller in service mode reports the technological mode (1).
  handlers_[0x2B] = [](TOkvSimulator& sim, const TSimRequest&) {
    // Only the low byte is reported: a work mode of 0102 reads as 02.
    return TSimReply{0, std::string(1, static_cast<char>(sim.serviceMode_ ? 1 : sim.workMode_ & 0xFF)), false};
  };
  // Login with 3 (read level) or 7 (write level) password characters. The
  // controller answers every login; a wrong one shows in the commands after it.
  handlers_[0xFF] = [](TOkvSimulator& sim, const TSimRequest& r) {
    sim.logins_.push_back(r.Command.substr(1));
    return TSimReply{0, {}, false};
  };
  // Password write: "00" and the new password's characters.
  handlers_[0xFA] = [](TOkvSimulator& sim, const TSimRequest& r) {
    if (r.Command.size() < 2 || r.Command[1] != '\0') return TSimReply{1, {}, false};
    // Takes effect at once: the next service mode request must carry the new password.
    sim.password_ = r.Command.substr(2, 7);
    return TSimReply{0, {}, false};
  };
}

}  // namespace sim
