// Shows the poll-moment table ("int") or the time-block dialog ("block") on
// a small image, for looking at them on a real display.
#include <QApplication>

#include <cstdlib>
#include <cstring>

#include "bases/poll_table.h"
#include "bases/ui/block_table_form.h"
#include "bases/ui/int_table_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx_eprom.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  TQtUserInterface ui;
  SetUserInterface(&ui);
  TOkv33042LKXEprom e;
  for (TDatabaseDesc& d : e.Bases) d.PeriodUnit = 2;
  e.PerBasePollTimes = true;
  e.PollTimeRanges[0] = {0, 3};
  e.PollTimeRanges[2] = {3, 2};
  const int moments[][2] = {{0, 0}, {6, 30}, {12, 0}, {8, 0}, {20, 15}};
  for (int k = 0; k < 5; ++k) e.PollTimes[static_cast<size_t>(k)] = EncodeMoment(moments[k][0], moments[k][1]);
  e.BlockTable = {{0, 1, 3, 31, 5}};
  int result = 1;
  if (argc > 1 && std::strcmp(argv[1], "block") == 0) {
    result = BlockTableForm()->Execute(e, 0) ? 0 : 1;
    delete BlockTableForm();
  } else {
    TIntTableForm form;
    form.Init(e, argc > 2 ? std::atoi(argv[2]) : 0);
    result = form.exec() == QDialog::Accepted ? 0 : 1;
  }
  SetUserInterface(nullptr);
  return result;
}
