#pragma once
// The bridge that lends the program's connection to an external configurator
// of the controller's modules. The configurator is started with the path of a
// local socket that only this user can reach (a private folder of mode 0700);
// every message it writes there goes out on the port as one send, and every
// block the port receives is written to it as one message. The thread ends
// its wait on a stop signal, on the configurator's exit (then the window is
// told, once every message the configurator wrote has gone out) or on the
// client's leaving (then it waits for the next client).
//
// One client at a time, its messages in the order written. The socket
// always takes a connection, so a configurator that connects again, before or
// after it leaves, finds its connect accepted. A connection that comes while
// the client is still there waits unread and is served once the client
// leaves, after the client's messages, as long as it says nothing before
// that: one that speaks while the client is still there is refused at once
// (held, its words would go out whenever the client left, long after its
// sender had given up on them), so that its sender, waiting for the answer,
// finds the connection ended. One that comes after the client left is served
// after it the same way. Whether the client's words came before the
// new connection is read from the order in which the system saw them, never
// guessed from when the bridge happened to look: every arrival, every
// leaving and the first message after each watch of the client's words take
// their places in one queue of events. When the client speaks after the new
// connection came, the new one is refused (served, its messages would reach
// the line behind words written after them); when a word of the client came
// so close to the new connection's arrival that the system's order does not
// tell which was first, it is refused too. A refused connection's messages
// are kept by their length and first bytes, to be named. A message that
// cannot go out (the port closed, longer than the buffer) is dropped, and
// counted and told; the client stays.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

class TCustomPort;

inline constexpr size_t kPipeBufferSize = 4096;

class TPipeThread {
 public:
  // Makes the folder and the socket and starts the thread; Ok() tells whether that worked.
  explicit TPipeThread(TCustomPort& Port);
  ~TPipeThread();
  TPipeThread(const TPipeThread&) = delete;
  TPipeThread& operator=(const TPipeThread&) = delete;

  bool Ok() const { return ok_; }
  // Why the bridge could not be made.
  const std::string& Error() const { return error_; }
  // The socket's path, which the configurator receives.
  const std::string& PipeName() const { return pipeName_; }
  const std::string& Folder() const { return folder_; }
  bool Connected() const;

  // Writes Bytes to the client as one message when one is connected; never
  // blocks, and a failure is not reported (the bytes are lost).
  void WriteToPipe(const std::string& Bytes);
  // Watches the process (reaped when it ends); ProcessEnded runs in the
  // pipe thread then, once.
  void SetProcess(pid_t Pid, std::function<void()> ProcessEnded);
  pid_t Process() const;
  // Ends the thread and waits for it. A process still running is left to
  // run and reaped when it ends.
  void Stop();
  // Told in the pipe thread of every message dropped (for whatever reason)
  // and of every connection refused, with the number dropped so far because
  // the port was closed.
  void SetMessageDropped(std::function<void(int Dropped)> Dropped);
  // Messages dropped because the port was closed.
  int Dropped() const { return dropped_; }
  // Messages dropped because they were longer than the buffer.
  int TooLong() const { return tooLong_; }
  // A message that a refused connection had sent: its length and first bytes.
  struct TLostMessage {
    size_t Size = 0;
    std::string Head;  // its first bytes, kLostHeadSize at most
  };
  static constexpr size_t kLostHeadSize = 16;
  // Connections refused because the client spoke after they came (or a
  // third came beside the one that waited), and the messages they had sent.
  int RefusedConnections() const { return refused_.Connections; }
  int RefusedMessages() const { return refused_.Messages; }
  std::vector<TLostMessage> RefusedMessageList() const;
  // Connections refused because a message of the client came so close to
  // their arrival that which was first could not be told, and theirs.
  int UnsureConnections() const { return unsure_.Connections; }
  int UnsureMessages() const { return unsure_.Messages; }
  std::vector<TLostMessage> UnsureMessageList() const;

 private:
  // One accepted connection. Hup is a second descriptor of it, watched only
  // for its leaving, so that the leaving takes its own place in the order
  // of events whatever the messages do; Fd is watched for its messages only
  // while it is the client, each watch for one event at most (Armed: that
  // watch's tag).
  struct TConnection {
    int Fd = -1;
    int Hup = -1;
    uint64_t Serial = 0;
    // Its leaving has taken its place in the order.
    bool Left = false;
    // Bytes of its messages read so far, and how many of them are known to
    // have come before every connection not yet taken.
    size_t Read = 0;
    size_t Known = 0;
    // The watch on its messages (0: none), raised once: the bytes read when
    // it was set, those waiting just before and just after.
    uint64_t Armed = 0;
    size_t ArmRead = 0;
    size_t ArmWaiting = 0;
    size_t ArmQueued = 0;
    // Messages waited in it before it was taken, or it had closed by then
    // (when what it holds was written cannot be told).
    bool WroteUnwatched = false;
    // Taken while another was the client: the client's bytes known to have
    // come before this connection, those up to which the order cannot be
    // told (later ones came after it), and whether a word of the client
    // read so far may have come after it.
    size_t ClientKnown = 0;
    size_t ClientUnplaced = 0;
    bool Unplaced = false;
  };
  // The connections refused for one reason, and the messages they had sent.
  struct TRefusals {
    std::atomic<int> Connections{0};
    std::atomic<int> Messages{0};
    std::vector<TLostMessage> List;  // under mutex_
  };
  void Execute();
  void DropClient();
  int Client() const;
  void Tell(std::atomic<int>& Counter, int Count = 1);
  void Wake();
  // The process to watch, when it changed.
  void WatchProcess();
  // The configurator has ended: everything it wrote, as far as it can go.
  void ConfiguratorEnded();
  // Every message the client has written so far onto the port (dropped and
  // told when the port is closed or one is longer than the buffer). Raised:
  // for the event of the client's watch, which is then set again.
  void ServeClient(bool Raised = false);
  // Watches Connection's messages for one event.
  void Arm(TConnection& Connection);
  // What the client has written so far, read or waiting, came before every
  // connection not yet taken when none waits on the socket now.
  void PlaceClientWords();
  // Connection becomes the client, its messages watched: what it wrote while
  // it waited goes out in turn.
  void BecomeClient(TConnection& Connection);
  // The client's leaving has come in turn: its last messages go out and the
  // connection waiting behind it, if any, is served next.
  void ClientLeft();
  // The connection the socket announced: served, held behind the client,
  // or refused.
  void TakeNewcomer();
  // Takes the waiting connection and watches its leaving and its messages;
  // false when none waits or it is not of this user's program.
  bool Accept(TConnection& Connection);
  // The connection held behind the client has spoken, or left.
  void WaiterSpoke();
  void Forget(TConnection& Connection);
  // Takes connections on the socket's path; false, with the reason in
  // *Error, when that failed.
  bool Listen(std::string* Error);
  // A connection that cannot be served: it can send no more, what it sent is
  // counted and kept in Why, and it is closed.
  void Refuse(TConnection& Connection, TRefusals& Why);

  TCustomPort& port_;
  bool ok_ = false;
  std::string error_;
  std::string folder_;
  std::string pipeName_;
  int listen_ = -1;
  int stop_ = -1;  // eventfd: Stop
  int wake_ = -1;  // eventfd: the process to watch changed
  int events_ = -1;  // epoll: every event in the order the system saw it
  int diag_ = -1;    // the system's socket inquiry, or -1
  std::atomic<bool> terminated_{false};
  mutable std::mutex mutex_;  // client_, process_, pidfd_, processEnded_, messageDropped_, the refusals' lists
  int client_ = -1;
  pid_t process_ = -1;
  int pidfd_ = -1;
  std::function<void()> processEnded_;
  std::function<void(int)> messageDropped_;
  std::atomic<int> dropped_{0};
  std::atomic<int> tooLong_{0};
  TRefusals refused_;
  TRefusals unsure_;
  // The pipe thread's own: the client (its descriptor also in client_ for
  // the writers), the connection held unread behind it, the process
  // watched, the read buffer.
  TConnection clientConnection_;
  TConnection waiter_;
  uint64_t serials_ = 0;
  uint64_t armings_ = 0;
  int watchedPidfd_ = -1;
  std::vector<char> buffer_;
  std::thread thread_;
};

// Starts Executable with the arguments PipeName and Protocol ("BIN" or
// "ASCII"), at a lower priority, with only the standard descriptors open.
// The process id, or -1 with the system's text in Error.
pid_t StartConfigurator(const std::string& Executable, const std::string& PipeName, const std::string& Protocol,
                        std::string& Error);
// Kills the process (the window's "Прервать"); the pipe thread reaps it.
void KillConfigurator(pid_t Pid);
