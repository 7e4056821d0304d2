// Not a test: the main window logged in to a suite database in the folder
// given as the first argument (default: a temporary one), holding one device
// of base 1 made from a nine-adapter image; the current image then differs
// from it (adapter 3 replaced by an electricity meter, adapter 5 reading one
// parameter fewer, adapter 8 taken out of the base), so that "Изменить
// конфигурацию" can be tried by hand on a real display.
#include <QApplication>

#include <filesystem>
#include <iostream>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/main_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/sqlite/suite_edition_fixture.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/ui/suite_ui_support.h"

namespace {

using suitetest::SetAdapter;

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQtUserInterface userInterface;
  SetUserInterface(&userInterface);
  std::unique_ptr<suite_fixture::TTempDir> temp;
  std::string folder;
  if (argc > 1) {
    folder = argv[1];
    std::filesystem::create_directories(folder);
  } else {
    temp = std::make_unique<suite_fixture::TTempDir>();
    folder = temp->Path();
  }
  suitetest::TSuiteMainWindow main(folder);
  TElmarisSuiteLink& suite = *main.Suite;
  TMainForm& form = *main.Form;
  TOkv33042LKX& c = form.Okv33042LKX();
  c.ParseImage(suite_fixture::ImageWithBase(9, 1, 3), 0);
  TOkv33042LKXEprom& e = *c.Eprom();
  e.Bases[0].DatabaseType = kBasePeriodic;
  for (int a = 0; a < 9; ++a) e.Bases[0].AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
  e.NetAddress = 17;
  e.SerialNumber = 4660;
  SetAdapter(e, 2, 29);
  SetAdapter(e, 4, 27);
  auto device = edition_fixture::CreateDevice(*suite.SuiteSession(), c, "Котельная-1");
  if (!device) return 1;
  // The replaced adapter's group carries a site name before the caption.
  auto group = device->ParameterGroups()->GroupByIndex(2);
  group->SetName("Цех 3 " + group->Name());
  group->Store();

  SetAdapter(e, 2, 114);
  dynamic_cast<TParametersAdapter*>(e.GetAdapter(4))->Parameters[0].Selected = 0;
  e.Bases[0].AdapterMask[0] &= static_cast<uint8_t>(~(1u << 7));
  std::string current;
  c.BuildImage(current);
  c.ParseImage(current, 0);
  std::cout << "suite database: " << main.Database << "\ndevice: " << device->Id() << std::endl;

  form.Prepare(false, true);
  QObject::connect(&form, &TMainForm::Closed, &app, &QApplication::quit);
  const int code = app.exec();
  SetUserInterface(nullptr);
  return code;
}
