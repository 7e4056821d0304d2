// Shows the base viewer on tab N ("viewer N"), the archive test's grid
// ("grid") or the clearing selection ("clear") against a simulated controller
// whose five bases (periodic, alarm, journal, archive, on change) hold
// records, for a look on a real display. "map FILE" writes that image for
// the simulator's --image. With a file name after the mode the
// window is saved there once shown and the program ends.
#include <QApplication>
#include <QListWidget>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>

#include <cstring>
#include <string>

#include "app/app_context.h"
#include "bases/bases_fixture.h"
#include "bases/ui/arch_db_clr_form.h"
#include "bases/ui/data_base_form.h"
#include "bases/ui/test_db_result_form.h"
#include "controller/checksums.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/serial_port.h"
#include "link/wait_pump.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"

using namespace basestest;

namespace {

// The checksum is taken over the head and tail together and appended last, so changing one bit of
// a finished record breaks its seal.
std::string SealedRecord(std::initializer_list<int> Head, std::string Tail = {}) {
  std::string s;
  for (int b : Head) s += static_cast<char>(b);
  s += Tail;
  return s + static_cast<char>(BlockChecksum(s));
}

// Builds six bytes, wrapping each varying part to stay within a valid range. N = 12 gives day 13,
// hour 8 and minute 84 % 60 = 24, so the bytes are 24 05 13 08 24 00.
std::string Date(int N) {
  std::string s;
  for (int b : {0x24, 0x05, Bcd(N % 28 + 1), Bcd(8 + N % 12), Bcd(N * 7 % 60), 0x00}) s += static_cast<char>(b);
  return s;
}

// Describes the bases in the device settings and stores matching records in the simulated
// controller. The two sides must agree: each RecordLength set here equals the bytes its loop
// pushes, checksum included.
void Fill(TOkv33042LKXEprom& e, sim::TSimLKXController& c) {
  AddAdapters(e, 3);
  for (int a = 0; a < 3; ++a) {
    SetSelectedBytes(e, a, 2);
    // The second parameter starts as a copy of the first and is narrowed to one byte, which brings
    // each adapter to the 3 bytes counted in the records below.
    e.GetSeriesAdapter(a)->Parameters[1] = e.GetSeriesAdapter(a)->Parameters[0];
    e.GetSeriesAdapter(a)->Parameters[1].Size = 1;
    e.GetSeriesAdapter(a)->ParamCount = std::max(e.GetSeriesAdapter(a)->ParamCount, 2);
  }
  const int archive = ArchiveTypeCode();
  for (int i = 0; i < 2; ++i) e.Adapters.push_back(CreateAdapterOfType(archive, &e));
  // AdapterCount is a field of its own that push_back leaves alone, so it is set by hand.
  e.AdapterCount = 5;
  SetSelectedBytes(e, 3, 2);
  SetSelectedBytes(e, 4, 2);
  // A depth of 40 matches the forty archive records stored below.
  e.GetSeriesAdapter(3)->SetArchiveDepth(40);
  e.GetSeriesAdapter(4)->SetArchiveDepth(0);
  std::lock_guard lock(c.Archive->Mutex);
  // 1 and 5: periodic and on change over adapters 1..3 (3 bytes each).
  for (int b : {0, 4}) {
    TDatabaseDesc& d = UseBase(e, b, b == 0 ? 1 : 5, 0, 30);
    SetMask(d, {0, 1, 2});
    d.MaxAdapters = 3;
    // Date, two flag bytes, 3 adapters of 3 bytes and the checksum: 18 bytes.
    d.RecordLength = 6 + 1 + 1 + 9 + 1;
    auto& base = c.Archive->Bases[b];
    for (int n = 0; n < 30; ++n) {
      std::string tail = Date(n);
      // The two flags follow different cycles, so the records show each alone, neither, and both
      // (records 0 and 20).
      tail += static_cast<char>(n % 5 == 0 ? 0x23 : 0x00);
      tail += static_cast<char>(n % 4 == 0 ? 0x02 : 0x00);
      // Values run on from record to record: record 2 holds 18 to 26. From record 28 they pass 255
      // and wrap, so record 29 ends with 269 - 256 = 13.
      for (int k = 0; k < 9; ++k) tail += static_cast<char>(n * 9 + k);
      base.Records.push_back(SealedRecord({}, tail));
    }
    // Flips one checksum bit, leaving record 7 of both bases with a seal that no longer matches.
    base.Records[7].back() ^= 1;
    base.CurrentRecord = 12;
  }
  // 2: alarm, events 1, 5 and 33.
  TDatabaseDesc& alarm = UseBase(e, 1, 2, 0, 10);
  SetMask(alarm, {1, 5, 33});
  alarm.MaxAdapters = 64;
  alarm.RecordLength = 6 + 2 + 16 + 1;
  for (int n = 0; n < 10; ++n) {
    // The braces matter: they make a string of two characters, the event number and 1. Parentheses
    // would mean a repeat count and a character.
    std::string tail = Date(n) + std::string{static_cast<char>(n % 2 ? 5 : 33), 1};
    std::string state(8, '\0'), valid(8, '\xFF');
    state[0] = static_cast<char>(n % 2 ? 0x20 : 0x02);
    tail += state + valid;
    c.Archive->Bases[1].Records.push_back(SealedRecord({}, tail));
  }
  c.Archive->Bases[1].CurrentRecord = 3;
  // 3: journal.
  TDatabaseDesc& journal = UseBase(e, 2, 3, 0, 10);
  journal.MaxAdapters = 8;
  journal.RecordLength = 6 + 9 + 1;
  const int events[] = {134, 136, 140, 146, 131};
  for (int n = 0; n < 10; ++n) {
    // The explicit length 8 keeps the zero bytes; without it the string would stop after the
    // second byte.
    std::string tail = Date(n) + static_cast<char>(events[n % 5]) + std::string("\x02\x01\x00\x00\x00\x00\x00\x00", 8);
    c.Archive->Bases[2].Records.push_back(SealedRecord({}, tail));
  }
  c.Archive->Bases[2].CurrentRecord = 4;
  // 4: archive over adapters 4 and 5.
  TDatabaseDesc& arch = UseBase(e, 3, 4, 1, 100);
  SetMask(arch, {3, 4});
  arch.MaxAdapters = 5;
  // Taken while the Archive lock is still held, so the order here is Archive first, then LKX.
  std::lock_guard lkx(c.LKX->Mutex);
  c.LKX->CurrentRecords[3] = 17;
  for (int n = 0; n < 40; ++n) c.LKX->Records[{3, n}] = SealedRecord({}, Date(n) + std::string{static_cast<char>(n), 0x12});
  for (int n = 0; n < 40; ++n) {
    // Records 0, 6, 12 and so on to 36 are marked absent, though their data was stored above.
    c.Archive->Adapters[{3, 3}].Present.push_back(n % 6 != 0);
  }
  c.Archive->Bases[0].Present.assign(30, true);
  c.Archive->Bases[0].Present[7] = false;
}

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TQtUserInterface ui;
  SetUserInterface(&ui);
  SetWaitPumpHook([] { QCoreApplication::processEvents(); });
  sim::TOkvSimulator simulator;
  auto controller = sim::RegisterLKXController(simulator);
  TPort port;
  // StartPty supplies the port name, so the simulator has to start before the port is opened.
  port.Settings().SetPortName(simulator.StartPty());
  port.Settings().SetBaudRate(115200);
  port.SetActive(true);
  TOkv33042LKX device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetTimeOutMs(2000);
  Fill(*device.Eprom(), controller);
  const QTemporaryDir temp;
  TAppContext context(temp.filePath("key").toStdString());
  context.SetCurrentDevice(&device);
  TOkvProgressForm progress;
  OkvProgressForm = &progress;

  const std::string mode = argc > 1 ? argv[1] : "viewer";
  const char* file = nullptr;
  QWidget* shown = nullptr;
  TDataBaseForm viewer(context);
  TArchDBClrForm clear;
  std::string mask;
  if (mode == "map" && argc > 2) {
    // The image with the five bases, for the simulator's --image.
    device.SaveImageToFile(argv[2]);
    device.SetPort(nullptr);
    return device.LastResult().Code;
  }
  if (mode == "viewer") {
    // Tabs count from 1 on the command line and from 0 here: "viewer 3" selects index 2.
    device.Eprom()->CurrentBase = argc > 2 ? std::atoi(argv[2]) - 1 : 0;
    file = argc > 3 ? argv[3] : nullptr;
    viewer.Init(-1);
    if (argc > 4) viewer.RecNoClick(std::atoi(argv[4]));
    if (argc > 5) viewer.AdListBox->setCurrentRow(std::atoi(argv[5]));
    shown = &viewer;
  } else if (mode == "grid") {
    file = argc > 2 ? argv[2] : nullptr;
    RunArchiveTest(context, argc > 3 ? std::atoi(argv[3]) - 1 : 3, nullptr);
    shown = app.activeWindow();
    // The active window may be another one or none, so a result form found among the top-level
    // widgets takes precedence.
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<TTestDBResultForm*>(w) != nullptr) shown = w;
  } else if (mode == "clear") {
    file = argc > 2 ? argv[2] : nullptr;
    shown = &clear;
    // Deferred to the event loop, so the save timer below is armed before Execute starts, even if
    // Execute returns only when its window closes.
    QTimer::singleShot(0, [&] { clear.Execute(*device.Eprom(), 3, mask); });
  }
  // An unknown mode, or "map" without a file name, ends here.
  if (shown == nullptr) return 1;
  shown->show();
  if (file != nullptr) {
    QTimer::singleShot(800, [&] {
      // An open modal dialog is saved in place of the chosen window.
      QWidget* target = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : shown;
      target->grab().save(QString::fromLocal8Bit(file));
      QApplication::exit(0);
    });
  }
  const int code = app.exec();
  device.SetPort(nullptr);
  return code;
}
