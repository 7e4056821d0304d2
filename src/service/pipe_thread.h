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
// always takes a connection, so a configurator that leaves and connects again
// at once is never refused. Whether a connection came after the client had
// left or beside it is read from the order in which the system saw the
// client's leaving and the connection's arrival, never guessed from when the
// bridge happened to look. One that came after the client left is served
// after the client's messages. One that came beside the client waits unread:
// when the client leaves without a word more it is served; when the client
// speaks again it is refused, every message it got to send counted and told
// (served, they would reach the line behind the client's later ones). Only a
// client that left in the very moment the bridge was taking it, its program
// ending then, leaves a connection made in that moment of unknown order: that
// one is refused too, and what it sent is kept to be named. A message that cannot go out (the port closed,
// longer than the buffer) is dropped, and counted and told; the client stays.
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
  // Connections refused because another was served, and the messages they had sent.
  int RefusedConnections() const { return refusedConnections_; }
  int RefusedMessages() const { return refusedMessages_; }
  // Connections refused because they came as the client left, in the
  // moment it was being taken, so that their order could not be told; and
  // the messages they had sent, each by its length and first bytes.
  int UnsureConnections() const { return unsureConnections_; }
  int UnsureMessages() const { return unsureMessages_; }
  struct TLostMessage {
    size_t Size = 0;
    std::string Head;  // its first bytes, kLostHeadSize at most
  };
  static constexpr size_t kLostHeadSize = 16;
  std::vector<TLostMessage> UnsureMessageList() const;

 private:
  // One accepted connection. Hup is a second descriptor of it, watched only
  // for its leaving, so that the leaving takes its own place in the order
  // of events whatever the messages do.
  struct TConnection {
    int Fd = -1;
    int Hup = -1;
    uint64_t Serial = 0;
    // Its leaving has taken its place in the order: nothing that arrives
    // after this came beside it.
    bool Left = false;
    // It was open when the bridge asked just before taking it, and had left
    // by the time its leaving was watched, its program ending: a connection
    // that arrived in between cannot be placed before or after that leaving.
    bool LeftWhileTaken = false;
    // The round of events in which its last message was read (0: none).
    uint64_t SpokeRound = 0;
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
  // told when the port is closed or one is longer than the buffer).
  void ServeClient();
  // The client's leaving has come in turn: its last messages go out and the
  // connection waiting behind it, if any, is served next.
  void ClientLeft();
  // The connection the socket announced: served, held behind the client,
  // or refused.
  void TakeNewcomer();
  // Takes the waiting connection and watches its leaving; false when none
  // waits or it is not of this user's program.
  bool Accept(TConnection& Connection);
  void Forget(TConnection& Connection);
  // Takes connections on the socket's path; false, with the reason in
  // *Error, when that failed.
  bool Listen(std::string* Error);
  // A connection that came beside the client, or in the moment it left: it
  // can send no more, what it sent is counted in Messages (and kept in
  // Kept when given), and it is closed.
  void Refuse(TConnection& Connection, std::atomic<int>& Connections, std::atomic<int>& Messages,
              std::vector<TLostMessage>* Kept = nullptr);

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
  mutable std::mutex mutex_;  // client_, process_, pidfd_, processEnded_, messageDropped_, unsureList_
  int client_ = -1;
  pid_t process_ = -1;
  int pidfd_ = -1;
  std::function<void()> processEnded_;
  std::function<void(int)> messageDropped_;
  std::vector<TLostMessage> unsureList_;
  std::atomic<int> dropped_{0};
  std::atomic<int> tooLong_{0};
  std::atomic<int> refusedConnections_{0};
  std::atomic<int> refusedMessages_{0};
  std::atomic<int> unsureConnections_{0};
  std::atomic<int> unsureMessages_{0};
  // The pipe thread's own: the client (its descriptor also in client_ for
  // the writers), the connection held unread behind it, the process
  // watched, the read buffer.
  TConnection clientConnection_;
  TConnection waiter_;
  uint64_t serials_ = 0;
  int watchedPidfd_ = -1;
  // Rounds of events so far: a connection announced in a round arrived
  // after the round before it was gathered.
  uint64_t round_ = 0;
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
