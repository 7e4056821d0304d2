// Not a test: the main window logged in to a fresh suite database (in a
// temporary folder) with a configuration of two bases, for trying the suite
// menu's device commands by hand on a real display. The image check always
// passes here, so the generated configuration can be used as it is.
#include <QApplication>

#include <sstream>

#include "app/app_context.h"
#include "app/secret_store.h"
#include "app/ui/main_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "link/socket_port.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/suite_commands.h"

namespace {

class TAutoLogin : public TSuiteLoginDialog {
 public:
  bool Execute(const TDBInfoArray& Databases, const std::string&, TSuiteLoginAnswer& Answer) override {
    const TDBInfoRec& db = Databases.at(0);
    Answer.Section = db.Section;
    Answer.DatabaseName = db.Name;
    Answer.ConnectionData = db.ConnectionData;
    Answer.Clsid = db.Clsid;
    Answer.User = suite_fixture::kUser;
    Answer.Password = std::string(suite_fixture::kPassword);
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  TQtUserInterface userInterface;
  SetUserInterface(&userInterface);
  suite_fixture::TTempDir dir;
  SetPasswordHashLimits(MinimalHashLimits());
  const std::string db = dir / "plant.db";
  std::ostringstream out, err;
  if (RunSuiteTool({"init", "--suite-dir", dir / "suite", "--database", db, "--name", "Котельные"}, -1, out, err) != 0)
    return 1;
  TSqliteSuiteAdmin(db).AddUser(suite_fixture::kUser, suite_fixture::kPassword);

  TAppContext context(dir / "key");
  context.SettingsFile = dir / "tunedesk.ini";
  context.AppConfig.PhoneNumbers = "84951234567,84957654321";
  TElmarisSuiteLink suite(context, SqliteSuiteClasses());
  suite.LoginDialog = std::make_shared<TAutoLogin>();
  std::string section;
  if (!suite.OpenSuiteSession(section)) return 1;

  TMainForm form(context);
  form.Suite = &suite;
  context.SetCurrentDevice(&form.Okv33042LKX());
  form.AnalyseImage = [](bool) { return true; };
  form.HooksChanged();
  InstallSuiteCommands(form, context);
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
  context.SetCurrentDevice(nullptr);
  suite.CloseSuiteSession();
  SetUserInterface(nullptr);
  return code;
}
