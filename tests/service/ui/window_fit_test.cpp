// Every window of the service tools opens whole on a 1280x800 screen at its
// opening size: inside the screen with its frame, its controls in sight and
// not cut off, its texts with the room they need. The windows that poll show
// what the simulated controller answers.
#include <QListWidget>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/ui/dialog_test_support.h"
#include "controller/sim_fixture.h"
#include "editions/okv33042_lkx.h"
#include "service/ui/ad_test_form.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/ext_cfg_run_form.h"
#include "service/ui/pass_through_forms.h"
#include "service/ui/reg_state_form.h"
#include "service/ui/summer_winter_form.h"
#include "service/ui/timer_form.h"
#include "service/ui/update_form.h"
#include "service/ui/window_fit.h"
#include "service/ui/ztk_explorer_form.h"
#include "service/ui/ztk_graf_form.h"
#include "service/ztk_fixture.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

QString Faults(const QWidget& w) { return windowfit::Faults(w).join(QStringLiteral("; ")); }

}  // namespace

class WindowFitTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TDialogContext> dc_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  std::unique_ptr<TPort> port_;
  std::unique_ptr<TOkv33042LKX> device_;
  std::unique_ptr<QWidget> owner_;
  TNoSuite suite_;

  TAppContext& Context() { return dc_->context; }

  // Shows the window at its opening size and checks it.
  void Check(QWidget& w) {
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QString faults = Faults(w);
    QVERIFY2(faults.isEmpty(), qPrintable(w.windowTitle() + ": " + faults));
  }

 private slots:
  void init() {
    dc_ = std::make_unique<dialogtest::TDialogContext>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim::RegisterBaseCommands(*sim_);
    sim::RegisterLKXController(*sim_);
    sim_->SetVersionText("24.16X");
    port_ = testsim::OpenSimChannel(*sim_, testsim::TLink::Pty);
    device_ = std::make_unique<TOkv33042LKX>();
    device_->SetPort(port_.get());
    device_->SetTimeOutMs(sim::kReplyTimeOutMs);
    device_->Transactions = 2;
    // Adapters on the main channel, on a route and behind a gateway; radio routes of two variants.
    TOkv33042LKXEprom& e = *device_->Eprom();
    e.ClearAdapters();
    for (int r = 0; r < 2; ++r) {
      ztktest::AddVariant(e, r, {ztktest::ZtkRouteFrame({1, 2 + r})});
      ztktest::AddVariant(e, r, {ztktest::ZtkRouteFrame({1, 3 - r, 2 + r})});
    }
    for (int i = 0; i < 4; ++i) {
      e.Adapters.push_back(CreateAdapterOfType(1 + i, &e));
      TOkv33042SeriesAdapter& a = *e.GetSeriesAdapter(i);
      a.Channel = i == 3 ? 6 : 7;
      a.Route = i == 1 ? 0 : -1;
      a.GatewayAddress = i == 2 ? 3 : 0;
    }
    Context().SetCurrentDevice(device_.get());
    owner_ = std::make_unique<QWidget>();
  }
  void cleanup() {
    owner_.reset();
    Context().SetCurrentDevice(nullptr);
    device_->SetPort(nullptr);
    device_.reset();
    port_.reset();
    sim_.reset();
    dc_.reset();
  }

  // The explorer's searches, variants and export, and its route and meter
  // labels, all in sight at once.
  void theExplorer() {
    TZTKExplorerForm form(Context(), owner_.get());
    form.LoadFromRoutes();
    Check(form);
    for (QWidget* w : std::initializer_list<QWidget*>{form.SearchButton, form.SearchAllButton, form.SearchOneButton,
                                                      form.CreateVarsButton, form.ExportCfgButton, form.TestButton,
                                                      form.ContinueTestButton, form.RouteNumberLabel,
                                                      form.DeviceNameLabel})
      QVERIFY2(windowfit::ShownRect(*w, form) == QRect(w->mapTo(&form, QPoint(0, 0)), w->size()),
               qPrintable(w->objectName()));
    // A long meter caption wraps inside the column.
    form.DeviceNameLabel->setText(QStringLiteral("Тепловычислитель с часовыми, суточными и месячными архивами №12"));
    QApplication::processEvents();
    QVERIFY2(Faults(form).isEmpty(), qPrintable(Faults(form)));
  }

  void theGraph() {
    TZTKExplorerForm explorer(Context(), owner_.get());
    explorer.LoadFromRoutes();
    TZTKGrafForm graph(owner_.get());
    graph.SetGraph(explorer.Explorer().BuildGraph());
    Check(graph);
  }

  // The link test, its route rows one line tall like the others.
  void theLinkTest() {
    TAdTestForm form(Context(), owner_.get());
    QVERIFY(form.Init());
    Check(form);
    QTreeView* tree = form.AdapterTreeView1;
    tree->expandAll();
    const int line = tree->visualRect(tree->model()->index(0, 0)).height();
    int routes = 0;
    for (int c = 0; c < tree->model()->rowCount(); ++c) {
      const QModelIndex channel = tree->model()->index(c, 0);
      for (int r = 0; r < tree->model()->rowCount(channel); ++r) {
        const QModelIndex row = tree->model()->index(r, 0, channel);
        if (!row.data().toString().startsWith(QStringLiteral("Маршрут"))) continue;
        ++routes;
        QCOMPARE(tree->visualRect(row).height(), line);
      }
    }
    QCOMPARE(routes, 2);
  }

  // The state monitor after a reading: the sender's eight check boxes apart, all in sight.
  void theStateMonitor() {
    TRegStateForm form(Context(), owner_.get());
    Check(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.Refreshes() >= 1, 20000);
    QVERIFY2(Faults(form).isEmpty(), qPrintable(Faults(form)));
    QListWidget* sender = form.SenderCLB;
    QCOMPARE(sender->count(), 8);
    for (int i = 0; i < 8; ++i) {
      const QRect row = sender->visualItemRect(sender->item(i));
      QVERIFY2(sender->viewport()->rect().contains(row), qPrintable(QString::number(i)));
      if (i > 0) QVERIFY(sender->visualItemRect(sender->item(i - 1)).bottom() < row.top() - 1);
    }
  }

  // The configurator's window over a closed port: what it says of the port
  // shows whole, and the window gives the room back once the port opens.
  void theConfiguratorRunOverAClosedPort() {
    port_->SetActive(false);
    TExtCfgRunForm form(*port_, owner_.get());
    form.setAttribute(Qt::WA_DeleteOnClose, false);
    Check(form);
    QVERIFY(form.LinkLabel->isVisible());
    const int high = form.height();
    port_->SetActive(true);
    QTRY_VERIFY(form.LinkLabel->isHidden());
    QVERIFY(form.height() < high);
    QVERIFY2(Faults(form).isEmpty(), qPrintable(Faults(form)));
  }

  void theDialogs_data() {
    QTest::addColumn<int>("kind");
    const char* names[] = {"firmware update", "coprocessor", "clock", "daylight saving", "this year's transitions",
                           "echo", "transparent", "configurator run"};
    for (int k = 0; k < 8; ++k) QTest::newRow(names[k]) << k;
  }
  void theDialogs() {
    QFETCH(int, kind);
    std::unique_ptr<QWidget> w;
    switch (kind) {
      case 0: w = std::make_unique<TUpdateForm>(Context(), suite_, owner_.get()); break;
      case 1: w = std::make_unique<TAVRWritingForm>(Context(), owner_.get()); break;
      case 2: {
        auto form = std::make_unique<TTimerForm>(Context(), owner_.get());
        form->Init(0);
        w = std::move(form);
        break;
      }
      case 3: {
        auto form = std::make_unique<TSummerWinterForm>(Context(), owner_.get());
        form->Init(0, 0);
        w = std::move(form);
        break;
      }
      case 4: {
        auto form = std::make_unique<TSummerWinterForm1>(owner_.get());
        form->Init(true, true, 0, 0);
        w = std::move(form);
        break;
      }
      case 5: w = std::make_unique<TEchoModeOnForm>(Context(), owner_.get()); break;
      case 6: w = std::make_unique<TTransOptionsForm>(Context(), owner_.get()); break;
      default: {
        auto form = std::make_unique<TExtCfgRunForm>(*port_, owner_.get());
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        w = std::move(form);
        break;
      }
    }
    Check(*w);
  }
};

TD_QTEST_MAIN_1280X800(WindowFitTest)
#include "window_fit_test.moc"
