// The settings carried into the port, the modem and the controller component,
// and a change of the communication settings on a real line (a pseudo-terminal):
// frame re-applied on the open handle, port reopened for another line, closed
// when unticked, and the message when it cannot be opened.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

#include "app/app_test_support.h"
#include "app/apply_config.h"
#include "link/modem.h"
#include "link/pty_pair.h"
#include "link/socket_port.h"

namespace {

// Follows the communication settings in three stages. ApplyConfig copies them into a port and an
// optional modem without opening anything. PlanPortChange compares a new configuration with what
// the port holds and says whether to reopen it or re-apply the line settings. ReconfigurePort
// carries the change out and reports a failed opening through the current user interface. Later
// tests count opens and closes on a pseudo-terminal, because the final state alone cannot tell a
// reopened port from an untouched one.
TEST(ApplyConfig, SerialAndSocketChannels) {
  TSocketPort port;
  TModem modem;
  // Starts opposite to serial.UseProxy, so the check below can tell a kept value from a copied
  // one.
  port.UseProxy = true;

  TConfig serial;
  serial.Port = "/dev/ttyUSB3";
  // Both names are filled in, so the result shows that PortType picks between them.
  serial.SocketAddr = "10.0.0.1";
  serial.Speed = 57600;
  serial.DataBits = 7;
  serial.StopBits = 2;
  serial.Parity = 2;
  serial.SocketPwd = "greet";
  serial.UseDTR = false;
  serial.UseCD = true;
  serial.UseProxy = false;
  ApplyConfig(port, &modem, serial);
  EXPECT_EQ(port.Settings().PortName(), "/dev/ttyUSB3");
  EXPECT_TRUE(port.UseProxy) << "a serial channel keeps the relay switch";
  EXPECT_EQ(port.Settings().BaudRate(), 57600);
  EXPECT_EQ(port.Settings().DataBits(), 7);
  EXPECT_EQ(port.Settings().StopBits(), TStopBits::Two);
  EXPECT_EQ(port.Settings().Parity(), TParitys::Even);
  EXPECT_EQ(port.Password, "greet");
  EXPECT_FALSE(modem.Settings().DTRHangUp);
  EXPECT_TRUE(modem.Settings().UseDCD);
  EXPECT_FALSE(port.Active()) << "applying never opens";

  // The modem flags and the channel type are turned round against the first pass, so a value left
  // over from it would fail.
  TConfig socket = serial;
  socket.PortType = 1;
  socket.UseProxy = false;
  socket.UseDTR = true;
  socket.UseCD = false;
  ApplyConfig(port, &modem, socket);
  EXPECT_EQ(port.Settings().PortName(), "10.0.0.1");
  EXPECT_FALSE(port.UseProxy);
  EXPECT_TRUE(modem.Settings().DTRHangUp);
  EXPECT_FALSE(modem.Settings().UseDCD);

  ApplyConfig(port, nullptr, serial);  // no modem: the port alone
  EXPECT_EQ(port.Settings().PortName(), "/dev/ttyUSB3");
}

// The first expected flag stands for reopening, the second for re-applying the line settings.
// Planning must leave the port as it is, since the rows are all compared with the same applied
// configuration.
TEST(ApplyConfig, PortChangePlan) {
  TSocketPort port;
  TConfig base;
  base.Port = "/dev/ttyS0";
  base.SocketAddr = "host:5000";
  base.SocketPwd = "pw";
  ApplyConfig(port, nullptr, base);

  struct Row {
    const char* What;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*Change)(TConfig&);
    TPortChangePlan Expected;
  };
  const Row rows[] = {
      {"nothing", [](TConfig&) {}, {false, false}},
      {"parity", [](TConfig& c) { c.Parity = 1; }, {false, true}},
      {"speed", [](TConfig& c) { c.Speed = 115200; }, {false, true}},
      {"name", [](TConfig& c) { c.Port = "/dev/ttyS1"; }, {true, false}},
      {"name and speed", [](TConfig& c) { c.Port = "/dev/ttyS1", c.Speed = 9600; }, {true, true}},
      {"to socket", [](TConfig& c) { c.PortType = 1; }, {true, false}},
      {"socket password only (serial)", [](TConfig& c) { c.SocketPwd = "other"; }, {false, false}},
  };
  for (const Row& row : rows) {
    TConfig next = base;
    row.Change(next);
    EXPECT_EQ(PlanPortChange(port, next), row.Expected) << row.What;
  }

  TConfig socket = base;
  // On a socket the rules swap: speed and parity count for nothing, while the password, ignored on
  // a serial line, now calls for a reopening.
  socket.PortType = 1;
  ApplyConfig(port, nullptr, socket);
  const Row socketRows[] = {
      {"socket unchanged", [](TConfig&) {}, {false, false}},
      {"socket speed is no line setting", [](TConfig& c) { c.Speed = 9600, c.Parity = 2; }, {false, false}},
      {"socket address", [](TConfig& c) { c.SocketAddr = "other:5000"; }, {true, false}},
      {"socket password", [](TConfig& c) { c.SocketPwd = "new"; }, {true, false}},
      {"back to serial", [](TConfig& c) { c.PortType = 0; }, {true, false}},
  };
  for (const Row& row : socketRows) {
    TConfig next = socket;
    row.Change(next);
    EXPECT_EQ(PlanPortChange(port, next), row.Expected) << row.What;
  }
}

// A port on a pseudo-terminal with its opens and closes counted.
struct TWatchedPort {
  // The handlers and the link are in place before the port is opened, so that first opening is
  // counted and tests start from Opens == 1 and Closes == 0. The handlers hold this, so the object
  // must stay where it was built.
  TWatchedPort() {
    link.OnOpen = [this](TCustomPort*) { ++Opens; };
    link.OnClose = [this](TCustomPort*) { ++Closes; };
    link.SetPort(&port);
    config.Port = line.Path();
    config.Speed = 19200;
    config.Parity = 0;
    config.PortActive = true;
    ApplyConfig(port, nullptr, config);
    port.SetActive(true);
  }
  // Closes the port while the link and its counters still exist, then detaches the link before the
  // members are destroyed.
  ~TWatchedPort() {
    port.SetActive(false);
    link.SetPort(nullptr);
  }
  // Line settings belong to the terminal and not to one descriptor, so reading them here shows
  // what the port applied through its own handle.
  termios Line() const {
    termios t{};
    tcgetattr(line.Device(), &t);
    return t;
  }

  PtyPair line;
  TSocketPort port;
  TPortLink link;
  TConfig config;
  int Opens = 0;
  int Closes = 0;
};

TEST(ReconfigurePort, ParityOrSpeedOnlyReappliesTheFrameOnTheOpenLine) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  ASSERT_TRUE(w.port.Active());
  ASSERT_EQ(w.Opens, 1);
  // Odd parity must be off at first, or finding it on later would prove nothing.
  EXPECT_EQ(w.Line().c_cflag & PARODD, 0u);

  // A pseudo-terminal drops the parity enable, but keeps odd against even.
  TConfig next = w.config;
  next.Parity = 1;
  next.Speed = 115200;
  EXPECT_TRUE(ReconfigurePort(next, true, w.port, nullptr, nullptr));
  EXPECT_TRUE(w.port.Active());
  // Still one opening and no closing: the new frame went to the handle already open.
  EXPECT_EQ(w.Opens, 1);
  EXPECT_EQ(w.Closes, 0);
  const termios t = w.Line();
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(cfgetospeed(&t), B115200);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST(ReconfigurePort, AnotherNameReopensOnTheNewLine) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  PtyPair second;
  TConfig next = w.config;
  next.Port = second.Path();
  EXPECT_TRUE(ReconfigurePort(next, true, w.port, nullptr, nullptr));
  EXPECT_TRUE(w.port.Active());
  EXPECT_EQ(w.Closes, 1);
  EXPECT_EQ(w.Opens, 2);
  EXPECT_EQ(w.port.Settings().PortName(), second.Path());
  // The name alone could change without the handle. Bytes coming out of the second terminal prove
  // that the port really moved.
  w.port.Send("hi");
  EXPECT_EQ(second.Read(2, 2000), "hi");
  EXPECT_TRUE(ui.Shown.empty());
}

TEST(ReconfigurePort, NothingChangedLeavesTheLineAlone) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  // A needless reopening would show as two opens and one close.
  EXPECT_TRUE(ReconfigurePort(w.config, true, w.port, nullptr, nullptr));
  EXPECT_EQ(w.Opens, 1);
  EXPECT_EQ(w.Closes, 0);
}

TEST(ReconfigurePort, UntickedClosesEvenWhenNothingElseChanged) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  TConfig next = w.config;
  next.PortActive = false;
  // Name and frame are equal, so comparing them asks for no action; the closing has to come from
  // the unticked state.
  EXPECT_TRUE(ReconfigurePort(next, false, w.port, nullptr, nullptr));
  EXPECT_FALSE(w.port.Active());
  EXPECT_EQ(w.Closes, 1);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST(ReconfigurePort, ClosedPortIsOpenedWhenTicked) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  // Closed first with its settings kept: nothing differs in the configuration, and the tick alone
  // must open the port.
  w.port.SetActive(false);
  TModem modem;
  TConfig next = w.config;
  next.UseDTR = false;
  EXPECT_TRUE(ReconfigurePort(next, true, w.port, &modem, nullptr));
  EXPECT_TRUE(w.port.Active());
  EXPECT_FALSE(modem.Settings().DTRHangUp);
}

TEST(ReconfigurePort, PortThatCannotOpenIsReportedByName) {
  apptest::TRecordingUi ui;
  TWatchedPort w;
  TConfig next = w.config;
  next.Port = "/dev/td-no-such-port";
  EXPECT_FALSE(ReconfigurePort(next, true, w.port, nullptr, nullptr));
  // The old line was open before the call. A failed change leaves the port closed and does not go
  // back to it.
  EXPECT_FALSE(w.port.Active());
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Невозможно открыть порт /dev/td-no-such-port");
}

// The program's datagram port held by another socket (a second copy of the
// program, say): the message says why the port stays closed and what to do.
TEST(ReconfigurePort, ABusyDatagramPortIsReportedWithWhyAndWhatToDo) {
  apptest::TRecordingUi ui;
  const int occupant = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(occupant, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port number is left at zero, so the system picks a free one and the test depends on no
  // fixed number; getsockname then tells which.
  ASSERT_EQ(::bind(occupant, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
  socklen_t length = sizeof local;
  ASSERT_EQ(::getsockname(occupant, reinterpret_cast<sockaddr*>(&local), &length), 0);
  // The program's port with its datagram port where the occupant is.
  struct TPortAt : TSocketPort {
    // Set in the constructor, before any opening can use it. The number arrives in host order,
    // through ntohs, and is kept as text.
    explicit TPortAt(int Local) { DatagramLocalPort = std::to_string(Local); }
  } port(ntohs(local.sin_port));
  TConfig next;
  next.PortType = 1;
  next.SocketAddr = "udp:\\\\127.0.0.1:7";
  next.PortActive = true;
  // The occupant must still hold its port during this call. It is closed straight afterwards,
  // before the checks, so a failing one cannot leave the socket open.
  EXPECT_FALSE(ReconfigurePort(next, true, port, nullptr, nullptr));
  ::close(occupant);
  EXPECT_FALSE(port.Active());
  ASSERT_EQ(ui.Shown.size(), 1u);
  const std::string& text = ui.Shown[0].Text;
  // rfind with position 0 tests the beginning of the text. The local port number that may follow
  // is left out of the comparison because it changes from run to run.
  EXPECT_EQ(text.rfind("Невозможно открыть порт udp:\\\\127.0.0.1:7: локальный порт ", 0), 0u) << text;
  EXPECT_NE(text.find("занят: его держит другая копия программы или другая программа; закройте её и откройте порт снова"),
            std::string::npos)
      << text;
}

}  // namespace
