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
// at once is never refused. A connection that comes while the client is
// still connected waits unread: when the client leaves it is served, its
// messages after the client's; when the client speaks again it came beside
// the client, and it is refused, every message it got to send counted and
// told (served, they would reach the line behind the client's later ones).
// Where the bridge cannot tell which came first, the client's last words or
// the newcomer (both seen only after the configurator ended, the client's
// leaving then being its end), the newcomer is refused and counted apart:
// nothing goes out of order. A message that cannot go out (the port closed,
// longer than the buffer) is dropped, and counted and told; the client stays.
#include <atomic>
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
  // Connections refused because they were seen only after the configurator
  // had ended, after the client's last words, so that their order could not
  // be told; and the messages they had sent.
  int UnsureConnections() const { return unsureConnections_; }
  int UnsureMessages() const { return unsureMessages_; }

 private:
  enum class TRelay { Taken, Nothing, Gone };
  // How the last client left, as far as a connection seen after it may care:
  // nothing said since the socket was last seen with no connection waiting
  // (Clean); words said since, its leaving seen while its process ran
  // (Closed: it closed the connection itself); words said since, its leaving
  // seen only once its process was ending (AtEnd: that end may have closed
  // it, after a connection made beside it).
  enum class TLeft { Clean, Closed, AtEnd };
  void Execute();
  void DropClient();
  int Client() const;
  // Client is served from now on; Peer is the process that connected it.
  void SetClient(int Client, pid_t Peer);
  // Counts one more in Counter and tells the window.
  void Tell(std::atomic<int>& Counter, int Count = 1);
  void Wake();
  // The configurator has ended: everything it wrote, as far as it can go.
  void ConfiguratorEnded(std::vector<char>& Buffer);
  // One waiting message of Client onto the port (dropped and told when the
  // port is closed or it is longer than the buffer); Gone when the client
  // has left or failed.
  TRelay RelayMessage(int Client, std::vector<char>& Buffer);
  // Every message the client has written so far onto the port. A client
  // that has left hands over to the connection waiting behind it, whose
  // messages follow; one that spoke while another waited refuses it.
  void ServeClient(std::vector<char>& Buffer);
  // The connections waiting on the socket, each served, held behind the
  // client or refused.
  void TakeNewcomers(std::vector<char>& Buffer);
  // A waiting connection of this user's program, *Peer the process that
  // made it, *LeftFirst whether it was closed before any other connection
  // completed; -1 when none waits, -2 when one was refused.
  int AcceptClient(pid_t* Peer = nullptr, bool* LeftFirst = nullptr);
  // Takes connections on the socket's path; false, with the reason in
  // *Error, when that failed.
  bool Listen(std::string* Error);
  // Whether a connection waits on the socket to be taken.
  bool NewcomerWaits() const;
  // A connection that came beside the client, or too late to tell: it can
  // send no more, what it sent is counted in Messages, and it is closed.
  void Refuse(int Connection, std::vector<char>& Buffer, std::atomic<int>& Connections, std::atomic<int>& Messages);

  TCustomPort& port_;
  bool ok_ = false;
  std::string error_;
  std::string folder_;
  std::string pipeName_;
  int listen_ = -1;
  int stop_ = -1;  // eventfd: Stop
  int wake_ = -1;  // eventfd: the process to watch changed
  std::atomic<bool> terminated_{false};
  mutable std::mutex mutex_;  // client_, process_, pidfd_, processEnded_, messageDropped_
  int client_ = -1;
  pid_t process_ = -1;
  int pidfd_ = -1;
  std::function<void()> processEnded_;
  std::function<void(int)> messageDropped_;
  std::atomic<int> dropped_{0};
  std::atomic<int> tooLong_{0};
  std::atomic<int> refusedConnections_{0};
  std::atomic<int> refusedMessages_{0};
  std::atomic<int> unsureConnections_{0};
  std::atomic<int> unsureMessages_{0};
  // The pipe thread's own: the connection held unread behind the client
  // (-1: none), whether the client has spoken since the socket was last
  // seen with nothing waiting, and how the last client left.
  int waiter_ = -1;
  // The processes that made the client's connection and the waiting one:
  // a connection closed while its process ends may be that end.
  pid_t clientPeer_ = 0;
  pid_t waiterPeer_ = 0;
  // The client was closed before any later connection completed.
  bool clientLeftFirst_ = false;
  bool spoken_ = false;
  TLeft left_ = TLeft::Clean;
  bool ending_ = false;  // the configurator's end is being handled
  std::thread thread_;
};

// Starts Executable with the arguments PipeName and Protocol ("BIN" or
// "ASCII"), at a lower priority, with only the standard descriptors open.
// The process id, or -1 with the system's text in Error.
pid_t StartConfigurator(const std::string& Executable, const std::string& PipeName, const std::string& Protocol,
                        std::string& Error);
// Kills the process (the window's "Прервать"); the pipe thread reaps it.
void KillConfigurator(pid_t Pid);
