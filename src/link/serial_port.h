#pragma once
// The serial channel: a port over a serial device (/dev/tty*), configured raw
// through termios, with a reader thread that delivers every received block to
// the links and watches the modem lines.
//
// Port names: paths under /dev/ are devices as written; "COMn" (any case, n > 0)
// and "\\.\COMn" are the n-th serial port, /dev/ttyS(n-1). Every other name is a
// socket address (see IsNetworkPortName), which the socket port handles.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/port.h"

enum class TStopBits : std::uint8_t { One, OneAndHalf, Two };
enum class TParitys : std::uint8_t { None, Odd, Even, Mark, Space };
enum class TDTRControl : std::uint8_t { DTR_DISABLE, DTR_ENABLE, DTR_HANDHSAKE };
enum class TRTSControl : std::uint8_t { RTS_DISABLE, RTS_ENABLE, RTS_HANDHSAKE, RTS_TOGGLE };
enum class TThreadPriority : std::uint8_t {
  tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical
};

// The line settings of a serial port. They are kept in the layout of the
// device control block the settings files and callers know (speed, frame, a
// flag word, flow-control limits and characters), so that Assign copies the
// whole block and a flag property changes only its own bits.
class TPortSettings {
 public:
  // The device control block. Flag bits: 0 binary mode, 1 parity checking,
  // 2 CTS output flow, 3 DSR output flow, 4-5 DTR control, 6 DSR sensitivity,
  // 7 continue on XOFF, 8 XON/XOFF output, 9 XON/XOFF input, 10 error-char
  // replacement, 11 discard NULs, 12-13 RTS control, 14 abort on error.
  struct TDcb {
    std::uint32_t BaudRate = 19200;
    std::uint32_t Flags = 0;
    std::uint16_t XonLim = 0;
    std::uint16_t XoffLim = 0;
    std::uint8_t ByteSize = 8;
    std::uint8_t Parity = 0;
    std::uint8_t StopBits = 0;
    char XonChar = 0;
    char XoffChar = 0;
    char ErrorChar = 0;
    char EofChar = 0;
    char EvtChar = 0;
    bool operator==(const TDcb&) const = default;
  };

  TPortSettings();

  // Copies the control block, PortName, EscapeXON_XOFF and EscapeRTS; LinePause stays.
  void Assign(const TPortSettings& source);

  const TDcb& Dcb() const { return dcb_; }
  std::uint32_t Flags() const { return dcb_.Flags; }

  const std::string& PortName() const { return portName_; }
  void SetPortName(const std::string& value) { portName_ = value; }
  int BaudRate() const { return static_cast<int>(dcb_.BaudRate); }
  void SetBaudRate(int value) { dcb_.BaudRate = static_cast<std::uint32_t>(value); }
  std::uint8_t DataBits() const { return dcb_.ByteSize; }
  void SetDataBits(std::uint8_t value) { dcb_.ByteSize = value; }
  TStopBits StopBits() const { return static_cast<TStopBits>(dcb_.StopBits); }
  void SetStopBits(TStopBits value) { dcb_.StopBits = static_cast<std::uint8_t>(value); }
  TParitys Parity() const { return static_cast<TParitys>(dcb_.Parity); }
  void SetParity(TParitys value) { dcb_.Parity = static_cast<std::uint8_t>(value); }

  bool OutXCTSFlow() const { return GetBits(2, 1); }
  void SetOutXCTSFlow(bool value) { SetBits(2, 1, value); }
  bool OutXDSRFlow() const { return GetBits(3, 1); }
  void SetOutXDSRFlow(bool value) { SetBits(3, 1, value); }
  TDTRControl DTRControl() const { return static_cast<TDTRControl>(GetBits(4, 2)); }
  void SetDTRControl(TDTRControl value) { SetBits(4, 2, static_cast<std::uint32_t>(value)); }
  TRTSControl RTSControl() const { return static_cast<TRTSControl>(GetBits(12, 2)); }
  void SetRTSControl(TRTSControl value) { SetBits(12, 2, static_cast<std::uint32_t>(value)); }
  bool DSRSensitivity() const { return GetBits(6, 1); }
  void SetDSRSensitivity(bool value) { SetBits(6, 1, value); }
  bool TXConfinueOnXOFF() const { return GetBits(7, 1); }
  void SetTXConfinueOnXOFF(bool value) { SetBits(7, 1, value); }
  bool OutX() const { return GetBits(8, 1); }
  void SetOutX(bool value) { SetBits(8, 1, value); }
  bool InX() const { return GetBits(9, 1); }
  void SetInX(bool value) { SetBits(9, 1, value); }
  bool ErrorCharReplace() const { return GetBits(10, 1); }
  void SetErrorCharReplace(bool value) { SetBits(10, 1, value); }
  bool DiscardNulls() const { return GetBits(11, 1); }
  void SetDiscardNulls(bool value) { SetBits(11, 1, value); }
  bool AbortOnError() const { return GetBits(14, 1); }
  void SetAbortOnError(bool value) { SetBits(14, 1, value); }

  std::uint16_t XonLimit() const { return dcb_.XonLim; }
  void SetXonLimit(std::uint16_t value) { dcb_.XonLim = value; }
  std::uint16_t XoffLimit() const { return dcb_.XoffLim; }
  void SetXoffLimit(std::uint16_t value) { dcb_.XoffLim = value; }
  char XonChar() const { return dcb_.XonChar; }
  void SetXonChar(char value) { dcb_.XonChar = value; }
  char XoffChar() const { return dcb_.XoffChar; }
  void SetXoffChar(char value) { dcb_.XoffChar = value; }
  char ErrorChar() const { return dcb_.ErrorChar; }
  void SetErrorChar(char value) { dcb_.ErrorChar = value; }
  char EOFChar() const { return dcb_.EofChar; }
  void SetEOFChar(char value) { dcb_.EofChar = value; }
  char EventChar() const { return dcb_.EvtChar; }
  void SetEventChar(char value) { dcb_.EvtChar = value; }

  // Kept and copied with the settings; the port itself does not use them.
  bool EscapeRTS = false;
  bool EscapeXON_XOFF = false;
  // The least number of milliseconds between the last received block and the next send.
  std::uint32_t LinePause = 0;

 private:
  std::uint32_t GetBits(int shift, std::uint32_t width) const {
    return (dcb_.Flags >> shift) & ((1u << width) - 1u);
  }
  void SetBits(int shift, std::uint32_t width, std::uint32_t value) {
    const std::uint32_t mask = ((1u << width) - 1u) << shift;
    dcb_.Flags = (dcb_.Flags & ~mask) | ((value << shift) & mask);
  }

  TDcb dcb_;
  std::string portName_ = "COM1";
};

class TPort : public TCustomPort {
 public:
  TPort();
  ~TPort() override;

  TPortSettings& Settings() { return *settings_; }
  const TPortSettings& Settings() const { return *settings_; }
  // Scheduling priority of the reader thread (best effort: raising it needs privileges).
  TThreadPriority Priority() const { return priority_; }
  void SetPriority(TThreadPriority value) { priority_ = value; }

  void SetActive(bool value) override;
  bool GetActive() const override;
  // Waits (bounded by the line's per-byte time) until the queued output has left the driver.
  void Flush() override;
  // Opens the device named by the settings: the descriptor, or -1 when it cannot be
  // opened or configured (no link is told then).
  virtual int Open();
  // False when a close is already running; true when nothing was open.
  virtual bool Close();
  // Writes the bytes when open (after LinePause), then tells the links, always.
  void Send(const std::string& data) override;
  void DoReceive(const std::string& data) override;
  void SetHandle(int handle) override;
  // Close, a pause of 20000 / BaudRate ms, Open. False (nothing done) when the speed is 0.
  bool Reopen();
  // Writes the settings to the open device.
  bool ApplySettings();
  // True when open and the driver reports carrier detect.
  bool CarrierDetect();
  std::string DiagnosticName() const override;

  // Whether the last Send wrote every byte (true also when there was nothing to write).
  bool LastSendOk() const { return lastSendOk_; }
  // The line states as last read.
  TPortStatus LineStatus() const;

 protected:
  int Handle() const { return handle_.load(); }
  // Milliseconds of a monotonic clock; the tick of the last received block (0: none yet).
  static std::int64_t TickCount();
  std::int64_t LastReceiveTick() const { return lastReceiveTick_.load(); }
  bool Closing() const { return closing_.load(); }
  // Sleeps what is left of LinePause since the last received block.
  void WaitLinePause();
  // Writes all bytes to the descriptor, waiting at most about n x M ms plus a
  // second; reports a short or failed write through the diagnostics.
  bool WriteData(const std::string& data);
  // Starts the reader on Handle() unless one runs; stops and joins it.
  void StartReader();
  void StopReader();
  // The reader's body; runs in the reader thread only.
  void ReadLoop();
  // Reads the modem lines and tells the links when any of them changed.
  void ReadLineStatus();
  // Called in the reader thread when the reader ends by itself (end of data, a
  // hang-up or an error), not when it is stopped. The port then closes and
  // the links get an empty block after the close.
  virtual void ReaderFinished() {}
  void Diagnostic(const std::string& text) const;
  void ReaderDiagnostic(const std::string& text) const;
  void DrainOutput(int fd);
  bool OnReaderThread() const;

 private:
  std::unique_ptr<TPortSettings> settings_;
  TThreadPriority priority_ = TThreadPriority::tpNormal;
  std::atomic<int> handle_{-1};
  int wakeFd_ = -1;  // eventfd that ends the reader's poll
  std::thread reader_;
  std::string readerName_;
  std::atomic<bool> readerRunning_{false};
  std::atomic<bool> lineGone_{false};  // the reader ended by itself
  std::atomic<std::thread::id> readerThreadId_{};
  std::atomic<bool> closing_{false};
  std::atomic<bool> stopReader_{false};
  std::atomic<std::int64_t> lastReceiveTick_{0};
  std::atomic<bool> lastSendOk_{true};
  std::atomic<bool> modemLinesReadable_{true};
  mutable std::mutex statusMutex_;
  TPortStatus lineStatus_;
  std::atomic<std::uint8_t> appliedDtrControl_{0};
  std::atomic<std::uint8_t> appliedRtsControl_{0};
};

// Per-byte time of the line in milliseconds: max(1, round(10000 / baud + 0.5)),
// halves to the even neighbour.
int PortByteTimeMs(int baudRate);
// The device a serial port name stands for ("COM3" -> /dev/ttyS2), "" when the
// name is a serial name without a device (such as "\\.\COMX").
std::string SerialDevicePath(const std::string& portName);
// Fills the list with the machine's serial ports: /dev/serial/by-id entries, then the
// /dev/ttyS*, /dev/ttyUSB* and /dev/ttyACM* devices that the kernel knows as serial ports.
void ListSerialPorts(std::vector<std::string>& strings);
// True when the settings' PortName is not a serial port name.
bool IsNetworkPortName(const TPortSettings& settings);
// USETHREADPOOL as read once at start-up: only an upper-case 'Y' first character counts.
// The reader is a thread either way; the value is kept for those who ask.
bool UseThreadPool();
bool ThreadPoolRequested(const char* value);
