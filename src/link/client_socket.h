#pragma once
// Client sockets: a thin layer over BSD sockets for the socket port.
//
// Socket failures never throw. They fire OnError with the system error number,
// the call returns -1 (0 from the cancellable receive), and LastError() /
// LastErrorText() keep the last failure for the caller's message. The only
// exception is ESocketError from a constructor that cannot get its wake-up
// descriptor.
//
// One addition the socket port's reader depends on: ReceiveOverlapped() blocks
// in poll() on the socket and an eventfd, so StopReceiveWaiting() from another
// thread ends it with 0 bytes without closing the socket.
#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

class TBaseSocket;

using TSocketNotifyEvent = std::function<void(TBaseSocket* sender)>;
// The handler of OnSend may change dataLen (how many bytes go out).
using TSocketDataEvent = std::function<void(TBaseSocket* sender, const char* buf, int& dataLen)>;
using TSocketErrorEvent = std::function<void(TBaseSocket* sender, int socketError)>;

enum class TSocketBlockMode { bmBlocking, bmNonBlocking };

class ESocketError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// SocketType() is an index into this table of system socket types:
// 0 stream, 1 datagram, 2 raw, 3 reliable datagram, 4 sequenced packet.
inline constexpr int kSocketTypeStream = 0;
inline constexpr int kSocketTypeDatagram = 1;
int SystemSocketType(int socketTypeIndex);

class TBaseSocket {
 public:
  TBaseSocket();
  TBaseSocket(const TBaseSocket&) = delete;
  TBaseSocket& operator=(const TBaseSocket&) = delete;
  virtual ~TBaseSocket();

  TSocketBlockMode BlockMode() const { return blockMode_; }
  void SetBlockMode(TSocketBlockMode value);
  int BytesReceived() const { return bytesReceived_; }
  int BytesSent() const { return bytesSent_; }
  int SocketHandle() const { return socket_; }
  int SocketType() const { return socketType_; }
  void SetSocketType(int value);
  int Protocol() const { return protocol_; }
  void SetProtocol(int value);
  bool Active() const { return active_; }
  // The last step the cancellable receive reached; for diagnostics only.
  int ReceiveStep() const { return receiveStep_; }

  // Address family of new sockets (AF_INET, AF_INET6); 0 until a derived class sets it.
  int Family = 0;

  TSocketNotifyEvent OnCreateHandle;
  TSocketNotifyEvent OnDestroyHandle;
  TSocketErrorEvent OnError;
  TSocketDataEvent OnReceive;
  TSocketDataEvent OnSend;

  // Fires OnReceive, then counts the bytes.
  virtual void DoReceive(const char* buf, int& dataLen);
  virtual void DoSend(const char* buf, int& dataLen);
  // rc == -1: records errno and fires OnError. Returns rc unchanged.
  virtual int CheckResult(int rc);
  // Creates the socket when there is none.
  virtual void Open();
  // Closes the socket when there is one.
  virtual void Close();

  int PeekBuf(void* buf, int size);
  // One plain blocking recv.
  int ReceiveBuf(void* buf, int size, int flags = 0);
  // Size 0 sends nothing and returns 0. Never raises SIGPIPE.
  int SendBuf(const void* buf, int size, int flags = 0);
  int SendLn(const std::string& s, const std::string& lineEnd = "\r\n");
  // Waits up to timeOut ms (negative: without limit) for the requested
  // conditions; each non-null flag is set from the result. False when not
  // active, on a time-out or on failure.
  bool Select(bool* readReady, bool* writeReady, bool* exceptFlag, int timeOut);
  // True when at least one byte can be read within timeOut ms.
  bool WaitForData(int timeOut);

  // The last failure: a system error number (0 when none) and a readable text.
  int LastError() const;
  std::string LastErrorText() const;

 protected:
  void SetError(int error, std::string text);
  void ClearError();
  // Fires OnError with the error number.
  void ReportError(int error, std::string text);
  // Takes ownership of an open descriptor (or -1) as the socket without checks.
  void AdoptSocket(int fd);

  std::atomic<int> socket_{-1};
  std::atomic<bool> active_{false};
  std::atomic<int> bytesReceived_{0};
  std::atomic<int> bytesSent_{0};
  std::atomic<int> receiveStep_{0};
  // The wake-up of the cancellable receive, and the flag that says it was rung.
  int waitEvent_ = -1;
  std::atomic<bool> stopWaiting_{false};
  // Held while the descriptor is used for sending or being closed, so a close in
  // the reader thread never pulls the descriptor from under a send.
  std::recursive_mutex fdMutex_;

 private:
  TSocketBlockMode blockMode_ = TSocketBlockMode::bmBlocking;
  int socketType_ = kSocketTypeStream;
  int protocol_ = 0;
  mutable std::mutex errorMutex_;
  int lastError_ = 0;
  std::string lastErrorText_;
};

class TIpSocket : public TBaseSocket {
 public:
  TIpSocket();

  const std::string& LocalHost() const { return localHost_; }
  void SetLocalHost(const std::string& value);
  const std::string& LocalPort() const { return localPort_; }
  void SetLocalPort(const std::string& value);
  const std::string& RemoteHost() const { return remoteHost_; }
  void SetRemoteHost(const std::string& value);
  const std::string& RemotePort() const { return remotePort_; }
  void SetRemotePort(const std::string& value);

  // A socket address of Family for host and port (number or service name).
  // An empty host is the wildcard address. False, with LastErrorText() telling
  // which part was wrong, when the host is unknown or the port is neither a
  // number in 0..65535 nor a known service.
  bool MakeAddress(const std::string& host, const std::string& port, sockaddr_storage& address,
                   socklen_t& length);
  // The host's first address as text: "0.0.0.0" for an empty host, the host
  // itself when it is an address, "" when the name is unknown.
  std::string ResolveHost(const std::string& host);
  // The port of a service name or the number the text reads as; -1 when it is neither.
  int ResolvePort(const std::string& port);
  // Binds to LocalHost:LocalPort; false when not active or when binding fails.
  bool Bind();

 private:
  std::string localHost_, localPort_, remoteHost_, remotePort_;
};

class TCustomIpClient : public TIpSocket {
 public:
  bool Connected() const { return connected_; }

  // Creates the socket; binds it first when a local host or port is set; then
  // connects to RemoteHost:RemotePort, giving up after ConnectTimeOut ms.
  // For a datagram socket connecting only fixes the peer address.
  void Open() override;
  // Shuts both directions down when connected, then closes the socket.
  void Close() override;
  // Open, then Connected().
  bool Connect();

  virtual void DoConnect();
  virtual void DoDisconnect();

  // How long a connection attempt may take, in milliseconds; negative waits
  // without limit.
  int ConnectTimeOut = 5000;

  TSocketNotifyEvent OnConnect;
  TSocketNotifyEvent OnDisconnect;

 protected:
  std::atomic<bool> connected_{false};

 private:
  bool ConnectWithDeadline(const sockaddr_storage& address, socklen_t length);
};

class TTcpClient : public TCustomIpClient {
 public:
  TTcpClient();

  void SetActive(bool value);

  // Receives up to size bytes, waiting without limit until data comes, the
  // connection ends, or StopReceiveWaiting() is called. Returns the number of
  // bytes (delivered through DoReceive first), or 0 when nothing was received.
  // An empty datagram is skipped: on a datagram socket 0 never means closed.
  int ReceiveOverlapped(void* buf, int size, int flags = 0);
  // True when data (or the end of the connection) can be read within timeOut
  // ms; false on time-out or when StopReceiveWaiting() was called.
  bool WaitForReceive(int timeOut);
  // Ends a pending ReceiveOverlapped, or the next one when none is pending.
  // Safe from any thread.
  void StopReceiveWaiting();
  // Clears a stop request before the next series of receives.
  void ResetOverlap();
  // The error that ended the last ReceiveOverlapped with 0 bytes; 0 when the
  // peer closed the connection or the wait was stopped.
  int LastReceiveError() const { return lastReceiveError_; }

  // Takes an open socket made elsewhere as a connected one; -1 forgets the
  // current socket without closing it.
  void AdoptConnected(int fd);

 private:
  std::atomic<int> lastReceiveError_{0};
};
