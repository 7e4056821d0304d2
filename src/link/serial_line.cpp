#include "link/serial_line.h"
#include "common/system_error_text.h"

#include <asm/termbits.h>
#include <linux/serial.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstring>

#include "link/serial_port.h"

namespace {

std::string ErrnoText(const char* what) { return std::string(what) + ": " + SystemErrorText(errno); }

// The rates with a code of their own; tools that read the line the old way see these.
tcflag_t StandardRateCode(int baud) {
  static constexpr struct {
    int baud;
    tcflag_t code;
  } kRates[] = {{50, B50},         {75, B75},           {110, B110},         {134, B134},
                {150, B150},       {200, B200},         {300, B300},         {600, B600},
                {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
                {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
                {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
                {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
                {3500000, B3500000}, {4000000, B4000000}};
  for (const auto& r : kRates)
    if (r.baud == baud) return r.code;
  return BOTHER;
}

}  // namespace

bool ConfigureSerialLine(int fd, const TPortSettings& settings, std::string& error) {
  const auto& dcb = settings.Dcb();
  if (settings.BaudRate() <= 0) {
    error = "invalid speed " + std::to_string(settings.BaudRate());
    return false;
  }
  tcflag_t size = 0;
  switch (dcb.ByteSize) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default:
      error = "invalid number of data bits " + std::to_string(dcb.ByteSize);
      return false;
  }
  if (dcb.StopBits > static_cast<std::uint8_t>(TStopBits::Two)) {
    error = "invalid stop bits " + std::to_string(dcb.StopBits);
    return false;
  }
  if (dcb.Parity > static_cast<std::uint8_t>(TParitys::Space)) {
    error = "invalid parity " + std::to_string(dcb.Parity);
    return false;
  }

  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) {
    error = ErrnoText("cannot read the line settings");
    return false;
  }

  // Raw: no line editing, no echo, no signals, no translation of CR/LF or of
  // any other byte; parity errors are not turned into NULs (the bytes come as
  // received, as the controller protocols check their own sums).
  tio.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY | INPCK | IGNPAR | IUCLC | IMAXBEL);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD |
                                        CIBAUD);
  tio.c_cflag |= size | CREAD | CLOCAL | HUPCL;

  switch (settings.Parity()) {
    case TParitys::None: break;
    case TParitys::Odd: tio.c_cflag |= PARENB | PARODD; break;
    case TParitys::Even: tio.c_cflag |= PARENB; break;
    case TParitys::Mark: tio.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case TParitys::Space: tio.c_cflag |= PARENB | CMSPAR; break;
  }
  // The line has no one-and-a-half stop bits setting of its own; the UART
  // sends 1.5 for five data bits when two are asked.
  if (settings.StopBits() != TStopBits::One) tio.c_cflag |= CSTOPB;

  // One hardware handshake covers both directions here: CTS gating output and
  // RTS following the input buffer.
  if (settings.OutXCTSFlow() || settings.RTSControl() == TRTSControl::RTS_HANDHSAKE)
    tio.c_cflag |= CRTSCTS;
  if (settings.OutX()) tio.c_iflag |= IXON;
  if (settings.InX()) tio.c_iflag |= IXOFF;
  tio.c_cc[VSTART] = dcb.XonChar != 0 ? static_cast<cc_t>(dcb.XonChar) : 0x11;
  tio.c_cc[VSTOP] = dcb.XoffChar != 0 ? static_cast<cc_t>(dcb.XoffChar) : 0x13;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;

  // Any speed, standard or not: for a rate without a code the driver picks its nearest divisor.
  tio.c_cflag |= StandardRateCode(settings.BaudRate());
  tio.c_ispeed = static_cast<speed_t>(settings.BaudRate());
  tio.c_ospeed = static_cast<speed_t>(settings.BaudRate());

  if (ioctl(fd, TCSETS2, &tio) != 0) {
    error = ErrnoText("the device refused the line settings");
    return false;
  }
  return true;
}

namespace {
TModemLineCall modemLineCall;
}  // namespace

void SetModemLineCall(TModemLineCall call) { modemLineCall = std::move(call); }

bool ApplyControlLines(int fd, const TPortSettings& settings, std::string& error) {
  bool ok = true;
  auto line = [&](int bit, bool on) {
    const unsigned long request = on ? TIOCMBIS : TIOCMBIC;
    if ((modemLineCall ? modemLineCall(fd, request, bit) : ioctl(fd, request, &bit)) != 0) {
      if (ok) error = ErrnoText("cannot set the modem lines");
      ok = false;
    }
  };
  // DTR handshake has no driver support here; the line is held on as with enable.
  line(TIOCM_DTR, settings.DTRControl() != TDTRControl::DTR_DISABLE);
  const TRTSControl rts = settings.RTSControl();
  // Under RTS handshake the driver drives RTS itself; under toggle it is off between sends.
  if (rts != TRTSControl::RTS_HANDHSAKE) line(TIOCM_RTS, rts == TRTSControl::RTS_ENABLE);

  // RTS toggle is the driver's RS-485 mode: RTS on while sending.
  struct serial_rs485 rs485 {};
  if (ioctl(fd, TIOCGRS485, &rs485) == 0) {
    const bool want = rts == TRTSControl::RTS_TOGGLE;
    if (((rs485.flags & SER_RS485_ENABLED) != 0) != want) {
      if (want)
        rs485.flags = (rs485.flags | SER_RS485_ENABLED | SER_RS485_RTS_ON_SEND) &
                      ~static_cast<__u32>(SER_RS485_RTS_AFTER_SEND);
      else
        rs485.flags &= ~static_cast<__u32>(SER_RS485_ENABLED);
      if (ioctl(fd, TIOCSRS485, &rs485) != 0) {
        if (ok) error = ErrnoText("cannot switch RTS toggling");
        ok = false;
      }
    }
  } else if (rts == TRTSControl::RTS_TOGGLE) {
    if (ok) error = "the driver cannot toggle RTS";
    ok = false;
  }
  return ok;
}

void DiscardSerialInput(int fd) { ioctl(fd, TCFLSH, TCIFLUSH); }

void DiscardSerialOutput(int fd) { ioctl(fd, TCFLSH, TCOFLUSH); }
