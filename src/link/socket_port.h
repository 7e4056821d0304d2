#pragma once
// The program's communication port. At every Open it looks at the port name:
// a serial name opens the serial device exactly as TPort does; any other name
// is a network address
//
//   [tcp:\\ | udp:\\] host [:port]        (prefix in any case, port 5000 by default)
//
// and the port connects a TTcpClient there. Over TCP it can first ask a relay
// (port 5005) to connect it to a numbered device, and after connecting it can
// answer the device's password prompt. A reader thread delivers every received
// block (up to 4096 bytes of a stream, a whole datagram) to the links; when the
// peer closes the connection the reader closes the port and delivers one empty
// block, so the links learn that the channel broke.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "link/client_socket.h"
#include "link/serial_port.h"

class TSocketPort : public TPort {
 public:
  TSocketPort();
  ~TSocketPort() override;

  // Sent in answer to the device's greeting when not empty. A secret: it never
  // reaches the diagnostics or the links.
  std::string Password;
  // Connect through the relay: the text after ":" is the device's number there.
  // Cleared by Open when that text is not a number.
  bool UseProxy = false;
  // Milliseconds a connection attempt and the relay's answers may take.
  int ConnectTimeOut = 5000;

  bool GetActive() const override;
  int Open() override;
  bool Close() override;
  void Send(const std::string& data) override;
  void SetHandle(int handle) override;

  // Why the last network Open failed ("" after a success), for the caller's message.
  std::string LastErrorText() const { return lastErrorText_; }
  // What the last Open chose and took from the name; for diagnostics and checks.
  bool SerialMode() const { return serialMode_; }
  int ProxyId() const { return proxyId_; }
  int ReaderStep() const { return readerStep_; }
  // The network client (nullptr before the first network open and in serial mode).
  const TTcpClient* Client() const { return client_.get(); }

 protected:
  // The local port a datagram connection binds to, and the relay's port.
  std::string DatagramLocalPort = "5000";
  std::string RelayPort = "5005";

 private:
  // Creates the client when there is none and applies the port name to it;
  // false (the client freed) when the name is empty.
  bool PrepareClient();
  bool RelayHandshake();
  void StartSocketReader();
  // Stops the network reader (not from the reader itself) and collects it.
  // The wait is bounded only for the diagnostics: no thread is ever killed.
  void StopSocketReader(int firstWaitMs, const char* what);
  void JoinSocketReader();
  bool InReaderThread() const;
  // The network reader's body.
  void ReadLoop();
  void Fail(const std::string& text);

  std::unique_ptr<TTcpClient> client_;
  std::atomic<bool> serialMode_{false};
  int proxyId_ = 0;
  std::atomic<int> readerStep_{0};
  std::atomic<std::thread::id> readerThreadId_{};
  std::atomic<int> netHandle_{-1};
  std::atomic<bool> netClosing_{false};
  std::string lastErrorText_;

  std::thread reader_;
  // A reader that ended by itself and then, from inside its last notification,
  // had the port opened again: collected by the next call from another thread.
  std::thread retired_;
  mutable std::mutex readerMutex_;
  std::condition_variable readerStopped_;
  bool readerRunning_ = false;
  unsigned readerGeneration_ = 0;
  std::thread::id readerId_;  // of reader_, set before the thread runs
};

// True when the port's name is a network address (the modem and the program
// tell a network connection from a serial line by it).
bool IsNetworkPort(const TPort& port);
