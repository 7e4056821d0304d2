// Not a test: the main window logged in to a fresh suite database (in a
// temporary folder) with a configuration of two bases, for trying the suite
// menu's device commands by hand on a real display. The image check always
// passes here, so the generated configuration can be used as it is.
#include <QApplication>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "link/socket_port.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/ui/suite_ui_support.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQtUserInterface userInterface;
  SetUserInterface(&userInterface);
  suite_fixture::TTempDir dir;
  suitetest::TSuiteMainWindow main(dir.Path());
  TAppContext& context = *main.Context;
  TMainForm& form = *main.Form;
  context.AppConfig.PhoneNumbers = "84951234567,84957654321";
  TOkv33042LKX& c = form.Okv33042LKX();
  c.ParseImage(suite_fixture::ImageWithBase(9, 1, 3), 0);
  TOkv33042LKXEprom& e = *c.Eprom();
  e.Bases[0].DatabaseType = kBasePeriodic;
  for (int a = 0; a < 9; ++a) e.Bases[0].AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
  e.NetAddress = 17;
  e.SerialNumber = 4660;
  e.SetAdapterComment(0, "Котёл 1");
  e.SetAdapterComment(3, "Насос 2");
  form.CommPort().Settings().SetPortName("/dev/ttyS3");
  form.CommPort().Settings().SetBaudRate(9600);
  form.Prepare(false, true);
  QObject::connect(&form, &TMainForm::Closed, &app, &QApplication::quit);
  const int code = app.exec();
  SetUserInterface(nullptr);
  return code;
}
