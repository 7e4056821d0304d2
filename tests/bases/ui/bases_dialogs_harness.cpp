// Shows the poll-moment table ("int"), the time-block dialog ("block") or the
// base settings ("conf": bases in RAM, Flash and EPROM, an analysis program,
// the sender and blocking) on a small image, for a look on a real display.
#include <QApplication>

#include <cstdlib>
#include <cstring>

#include "bases/poll_table.h"
#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "bases/ui/block_table_form.h"
#include "bases/ui/db_conf_form.h"
#include "bases/ui/int_table_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx_eprom.h"

// Fills an image in memory, opens the dialog chosen by the first argument and turns its outcome
// into the exit code, 0 for accepted and 1 for anything else. Without a known first argument it
// shows the poll-moment table, with the base index taken from the second. The user interface
// object is registered before a dialog opens and withdrawn before it goes out of scope.
int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TQtUserInterface ui;
  SetUserInterface(&ui);
  TOkv33042LKXEprom e;
  for (TDatabaseDesc& d : e.Bases) d.PeriodUnit = 2;
  e.PerBasePollTimes = true;
  // Base 1 owns entries 0 to 2 and base 3 entries 3 and 4, matching the order of the five moments
  // below.
  e.PollTimeRanges[0] = {0, 3};
  e.PollTimeRanges[2] = {3, 2};
  const int moments[][2] = {{0, 0}, {6, 30}, {12, 0}, {8, 0}, {20, 15}};
  for (int k = 0; k < 5; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(moments[k][0], moments[k][1]);
  // Period 0 is a year, and each day stands before its month: blocked from 1 March to 31 May.
  e.BlockTable = {{0, 1, 3, 31, 5}};
  int result = 1;
  if (argc > 1 && std::strcmp(argv[1], "conf") == 0) {
    for (int a = 0; a < 12; ++a) e.Adapters.push_back(CreateAdapterOfType(1, &e));
    e.AdapterCount = 12;
    auto use = [&e](int B, uint8_t Type, uint8_t Memory, int Start, int Size, int Records, int Buffer) {
      TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
      d.DatabaseType = Type;
      d.MemoryKind = Memory;
      d.StartAddress = Start;
      d.RecordLength = Size;
      d.MaxRecords = Records;
      d.BufferAddress = Buffer;
      d.DateFieldCount = 6;
      d.PeriodCode = 24;
      d.PeriodUnit = 2;
    };
    use(0, 1, 0, 0x2000, 40, 1000, 0x1400);
    e.Bases[0].AdapterMask[0] = 0x05;
    // MaxAdapters reaches up to the highest selected adapter and is not their number: mask 0x05
    // selects two, the last being adapter 3. In the same way 0x0E below selects three and needs 4.
    e.Bases[0].MaxAdapters = 3;
    use(1, 2, 1, 0x0, 20, 5000, 0x1500);
    e.Bases[1].AdapterMask[0] = 0xFF;
    e.Bases[1].MaxAdapters = 8;
    use(2, 3, 2, 0x9000, 16, 500, 0x1600);
    use(4, 4, 1, 0x30000, 1, 100, 0x1700);
    e.Bases[4].AdapterMask[0] = 0x0E;
    e.Bases[4].MaxAdapters = 4;
    e.Bases[4].BlockPeriod = 3;
    e.Bases[0].UseBlockTable = true;
    e.Bases[0].BlockTableIndex = 0;
    // This is the last index in use, so 0 goes with a table of one entry.
    e.MaxBlockTableIndex = 0;
    e.BlockTableAddress = 0x2000;
    e.ProgramDesc = {};
    e.ProgramDesc.MemoryKind = 1;
    e.ProgramDesc.ProgramAddress = 0x20000;
    e.ProgramDesc.ProgramSize = 0x4000;
    e.ProgramDesc.MaxRegisters = 16;
    e.ProgramDesc.RegisterSize = 4;
    e.ProgramDesc.RegistersAddress = 0x1900;
    e.ProgramDesc.MaxCounters = 8;
    e.ProgramDesc.CountersAddress = 0x1940;
    e.Sender.PeriodCount = 1;
    e.Sender.FramesAddress = 0x1800;
    e.Sender.FramesLength = 0x400;
    TDBConfForm form;
    form.Init(e);
    result = form.exec() == QDialog::Accepted ? 0 : 1;
  } else if (argc > 1 && std::strcmp(argv[1], "block") == 0) {
    result = BlockTableForm()->Execute(e, 0) ? 0 : 1;
    // BlockTableForm() keeps its dialog after Execute, so it is deleted here while the application
    // object still exists.
    delete BlockTableForm();
  } else {
    TIntTableForm form;
    // atoi gives 0 for text that is no number, which selects base 1.
    form.Init(e, argc > 2 ? std::atoi(argv[2]) : 0);
    result = form.exec() == QDialog::Accepted ? 0 : 1;
  }
  SetUserInterface(nullptr);
  return result;
}
