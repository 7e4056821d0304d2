// The radio explorer's window against the simulated LKX controller with a
// ZTK4 network of eight modems behind its extra port (roots 1 and 2; 8
// unreachable), for trying it by hand:
//   ztk_explorer_harness [test|search|graph]   runs that command once shown.
// The image holds one route per modem; a topology is loaded.
//   ztk_explorer_harness variants   an image without routes, with a sender
//     behind the list: searches from roots 1 and 2, makes the variants and shows in the title
//     what a build of the image answers.
//   ztk_explorer_harness limit      one modem with 128 paths of two frames:
//     "Создать варианты" is refused, naming the route.
#include <QApplication>
#include <QMessageBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <memory>

#include "app/app_context.h"
#include "controller/sim_fixture.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "service/ui/ztk_explorer_form.h"
#include "service/ztk_variants.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"
#include "sim/sim_radio_network.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  sim::TOkvSimulator simulator;
  sim::RegisterBaseCommands(simulator);
  sim::RegisterLKXController(simulator);
  auto network = std::make_shared<sim::TSimRadioNetwork>(sim::TSimModemType::ZTK4);
  for (int m = 1; m <= 8; ++m) network->AddModem(m, m <= 2);
  for (auto [a, b] : {std::pair{1, 3}, {3, 4}, {3, 5}, {2, 6}, {6, 7}}) network->Link(a, b);
  sim::RegisterRadioNetwork(simulator, network);

  const QTemporaryDir temp;
  const std::string dir = temp.path().toStdString();
  TAppContext context(dir + "/key");
  context.SettingsFile = dir + "/tunedesk.ini";
  auto port = testsim::OpenSimChannel(simulator, testsim::TLink::Pty);
  TOkv33042LKX device;
  device.SetPort(port.get());
  device.SetDeviceId(1);
  device.SetTimeOutMs(sim::kReplyTimeOutMs);
  device.Transactions = 2;
  context.SetCurrentDevice(&device);
  TOkv33042LKXEprom& e = *device.Eprom();
  const std::string command = argc > 1 ? argv[1] : "";
  e.Routes = std::make_unique<TOkvRoutes>(0x8000, true);
  if (command == "variants" || command == "limit") {
    e.Routes.reset();
    lkx_images::SenderBehindTheList(e);
  } else for (const std::vector<int>& path : std::vector<std::vector<int>>{{1, 3}, {1, 3, 4}, {1, 3, 5}, {2, 6}, {2, 6, 7}, {2, 8}}) {
    const int r = e.Routes->AddRoute();
    TOkvRoute& v = e.Routes->Routes[static_cast<size_t>(r)].Variants.front();
    v.Channel = 6;
    TOkvRouteFrame connect = ZTKModelFrame(mtZTK4), disconnect = ZTKModelFrame(mtZTK4);
    MakeZtk4PathFrames(ZTKPathHex(path, mtZTK4), connect, disconnect);
    AddConnectFrame(v, e.Routes->Frames.AddFrame(connect));
  }
  std::ofstream(dir + "/topology.txt") << "[1];3;4;\r\n;5;;\r\n2;6;7;!8\r\n";

  TZTKExplorerForm form(context, nullptr);
  form.LoadFromRoutes();
  form.Explorer().LoadTopology(dir + "/topology.txt");
  form.RefreshTopology();
  if (command == "variants" || command == "limit") form.ModemTypeRB[mtZTK4]->click();
  if (command == "variants") {
    // The two roots the search starts from.
    form.Explorer().AddModem(1, nullptr);
    form.Explorer().AddModem(2, nullptr);
    form.RefreshTree();
  }
  form.Explorer().ShowMessage = [&form](const std::string& Text) {
    QMessageBox::information(&form, QString(), QString::fromStdString(Text));
  };
  form.show();
  QTimer::singleShot(800, &form, [&form, &device, command] {
    if (command == "test") form.TestAllButtonClick();
    if (command == "search" || command == "variants") form.SearchAllButtonClick();
    if (command == "graph") form.ShowGrafItemClick();
    if (command == "variants") {
      form.CreateVarsButtonClick();
      std::string text;
      device.BuildImage(text);
      form.setWindowTitle(QString::fromStdString("Сборка образа: " + std::to_string(device.LastResult().Code) + " " +
                                                 device.LastResult().Text));
    }
    if (command == "limit") {
      TZTKRouteList& routes = form.Explorer().Routes;
      routes.Add("9", std::make_unique<TZTKRoute>(ZTKPathHex({1, 9}, mtZTK4), -1));
      for (int k = 10; k < 137; ++k) routes.Route(routes.Count() - 1)->AddIfAbsent(ZTKPathHex({1, k, 9}, mtZTK4));
      form.CreateVarsButtonClick();
    }
  });
  const int rc = app.exec();
  context.SetCurrentDevice(nullptr);
  device.SetPort(nullptr);
  return rc;
}
