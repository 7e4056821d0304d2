// "Мгновенные значения" against the simulated controller over a
// pseudo-terminal: the scheme editor reads its working copy and leaves the
// controller's image as it was (bases and routes included); HEX shows the
// reply's characters of a parameter; a refused 2D falls back to 2C; all
// parameters unselected asks first from the editor only; the type check of
// the main window's reading; the serial-mismatch status and the record date;
// "Закрыть" during a cyclic reading aborts it, unticks "Циклически" and closes
// once the reading has returned, with no reading after; reading as another
// type of the CE208 and CE30x families; the read-only grid is one Tab stop.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QElapsedTimer>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/ce_archive_adapters.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "controller/user_interface.h"
#include "link/wait_pump.h"
#include "app/ui/main_form.h"
#include "bases/layouts.h"
#include "editions/lkx_image_generator.h"
#include "scheme/adapter_values.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_routes.h"
#include "sim/sim_base_commands.h"
#include "scheme/ui/adapter_value_form.h"
#include "scheme/ui/scheme_ui_support.h"
#include "sim/sim_lkx_commands.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

class TScriptedUi : public TUserInterface {
 public:
  TScriptedUi() { SetUserInterface(this); }
  ~TScriptedUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& Text, const std::string&, unsigned) override {
    Shown.push_back(Text);
    return Answer;
  }
  std::vector<std::string> Shown;
  int Answer = mb::IdOk;
};

}  // namespace

class AdapterValueFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TFixture> fx_;
  std::unique_ptr<testsim::TSimBench<TOkv33042LKX>> bench_;
  sim::TSimLKXController controller_;
  std::unique_ptr<TScriptedUi> ui_;
  std::vector<std::string> records_;  // records the polls carried, under the state's lock
  int meterStatus_ = 0;

  TOkv33042LKX& device() { return bench_->device; }
  static std::string Text(TOkv33042LKX& Device) {
    std::string text;
    Device.BuildImage(text);
    return text;
  }
  // The controller's own image: two adapters, a base and a route.
  void ControllerImage() {
    TOkv33042LKXEprom& e = *device().Eprom();
    AddAdapter(e, {92, 0});
    AddAdapter(e, {181, 1});
    AddRoute(e, 2);
    e.Bases[0].DatabaseType = 1;
    e.Bases[0].AdapterMask[0] = 0x03;
  }
  size_t Sent(uint8_t Code) const {
    size_t n = 0;
    for (const auto& r : bench_->sim.Requests()) n += r.Code() == Code;
    return n;
  }
  std::unique_ptr<TSchemeForm> Editor(TOkv33042LKXEprom& Image, int Number) {
    auto form = std::make_unique<TSchemeForm>(fx_->Context);
    form->Beep = [] {};
    form->Init(Number, Image);
    SelectAdapters(*form, {Number});
    return form;
  }
  // Shows the value window and waits for its first reading. The bound is
  // only a guard against a hang: on a loaded sanitizer run the type check and
  // the first poll over the pty have taken close to half a minute.
  static bool FirstReading(TAdapterValueForm& Form) {
    Form.show();
    return QTest::qWaitFor([&] { return Form.Polls() >= 1 && !Form.Busy(); }, 120000);
  }

 private slots:
  void init() {
    fx_ = std::make_unique<TFixture>();
    bench_ = std::make_unique<testsim::TSimBench<TOkv33042LKX>>();
    controller_ = sim::RegisterLKXController(bench_->sim);
    bench_->device.SetTimeOutMs(2000);
    meterStatus_ = 0;
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      controller_.LKX->PollDevice = [this](int, const std::string& Record) {
        records_.push_back(Record);
        std::string data(1, '\0');
        for (int k = 0; k < 64; ++k) data += static_cast<char>(0x10 + k);
        return data + static_cast<char>(meterStatus_);
      };
      controller_.LKX->RecordDate = std::string("\x24\x05\x17\x12\x30\x45", 6);
    }
    fx_->Context.SetCurrentDevice(&bench_->device);
    ui_ = std::make_unique<TScriptedUi>();
    SetWaitPumpHook([] { QCoreApplication::processEvents(); });
  }
  void cleanup() {
    SetWaitPumpHook({});
    fx_->Context.SetCurrentDevice(nullptr);
    ui_.reset();
    bench_.reset();
    fx_.reset();
    records_.clear();
  }

  void editorReadsItsCopyAndLeavesTheControllersImage() {
    ControllerImage();
    const std::string before = Text(device());
    TOkv33042LKXEprom work;
    AddAdapter(work, {92, 0});
    TOkv33042SeriesAdapter& meter = AddAdapter(work, {92, 3});
    meter.Attributes.Caption = "Счётчик на Доп.";
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      controller_.LKX->RefuseExternalPoll = true;  // an older firmware: 2C
    }
    auto form = Editor(work, 1);
    QVERIFY(form->CurrDataButton->isEnabled());
    bool shown = false;
    form->ExecDialog = [&](QDialog& Dialog) {
      auto& values = dynamic_cast<TAdapterValueForm&>(Dialog);
      shown = true;
      // The window reads the working copy, parametrically.
      const TCustomAdapter* read = device().Eprom()->GetAdapter(1);
      [&] { QVERIFY(read && read->Caption() == "Счётчик на Доп."); }();
      [&] { QVERIFY(FirstReading(values)); }();
      [&] { QCOMPARE(values.windowTitle(), QString("Показания устройства Счётчик на Доп. (параметрическое чтение)")); }();
      [&] { QVERIFY(values.Fallback()); }();
      [&] { QCOMPARE(values.Errors(), 0); }();
      [&] { QCOMPARE(values.Panels[0]->text(), QString("Опросов 1")); }();
      // HEX: the reply's characters of each parameter, from 2 x Offset + 5 on.
      values.ViewTypeButtons[1]->click();
      const auto* a = dynamic_cast<const TParametersAdapter*>(read);
      for (int r = 0; r < a->ParamCount; ++r) {
        const TAdapterParameter& p = a->Parameters[static_cast<size_t>(r)];
        if (p.Size == 0) continue;
        const QString expected =
            QString::fromStdString(values.Reply().substr(2 * static_cast<size_t>(p.Offset) + 4, 2 * p.Size));
        [&] { QCOMPARE(values.Grid->item(r, 1)->text(), expected); }();
      }
      // The read-only grid is one Tab stop: the arrows move inside it, Tab
      // goes on from any of its cells to the next control.
      values.Grid->setFocus();
      values.Grid->setCurrentCell(0, 0);
      QTest::keyClick(values.Grid, Qt::Key_Down);
      [&] { QCOMPARE(values.Grid->currentRow(), 1); }();
      QTest::keyClick(values.Grid, Qt::Key_Tab);
      [&] { QVERIFY(values.focusWidget() != values.Grid); }();
      values.reject();
      return static_cast<int>(QDialog::Rejected);
    };
    form->CurrDataButton->click();
    QVERIFY(shown);
    QCOMPARE(Sent(0x2D), size_t{1});
    QCOMPARE(Sent(0x2C), size_t{1});
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      QCOMPARE(records_.size(), size_t{1});
      QCOMPARE(hex::FromBytes(records_[0]), AdapterRecordHex(ImageText(work), 1).substr(0, 44));
    }
    QCOMPARE(Text(device()), before);
    QCOMPARE(device().Eprom()->Bases[0].AdapterMask[0], uint8_t{0x03});
    QCOMPARE(device().Eprom()->Routes->Count(), 1);
    // The view chosen is kept with the base viewer's section.
    TAdapterValueForm again(fx_->Context);
    QVERIFY(again.ViewTypeButtons[1]->isChecked());
  }

  void allUnselectedAsksFromTheEditorOnly() {
    TOkv33042LKXEprom work;
    AddAdapter(work, {92, 0}).ClearSelection();
    auto form = Editor(work, 0);
    int shown = 0;
    form->ExecDialog = [&](QDialog&) { return ++shown, static_cast<int>(QDialog::Rejected); };
    ui_->Answer = mb::IdCancel;
    form->CurrDataButton->click();
    QCOMPARE(shown, 0);
    QCOMPARE(ui_->Shown, std::vector<std::string>{"Все параметры отключены. Продолжить?"});
    QCOMPARE(Sent(0x2D), size_t{0});
    ui_->Answer = mb::IdOk;
    form->CurrDataButton->click();
    QCOMPARE(shown, 1);

    // From the main window: the type check, no question, a normal poll.
    device().Eprom()->Assign(work);
    bench_->sim.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(Text(device())));
    ui_->Shown.clear();
    TAdapterValueForm values(fx_->Context);
    QVERIFY(values.Init(0, true));
    QVERIFY(ui_->Shown.empty());
    QVERIFY(FirstReading(values));
    QCOMPARE(Sent(0x06), size_t{1});
    QVERIFY(!values.windowTitle().contains("параметрическое"));
    QCOMPARE(values.Grid->item(0, 0)->font().italic(), true);
    values.reject();
  }

  void mainWindowReadingChecksTheTypeAndShowsDateAndMismatch() {
    ControllerImage();
    bench_->sim.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(Text(device())));
    // The controller holds another type at adapter 1.
    bench_->sim.WriteMemory(sim::TSimMemory::Config, kLKXAdapterListAddress + 32, std::string(1, '\xB1'));
    {
      TAdapterValueForm values(fx_->Context);
      QVERIFY(!values.Init(1, true));
      QCOMPARE(ui_->Shown, std::vector<std::string>{"Несоответствующий тип прибора"});
      QCOMPARE(Sent(0x06), size_t{0});
    }
    bench_->sim.WriteMemory(sim::TSimMemory::Config, kLKXAdapterListAddress + 32, std::string(1, '\xB5'));
    meterStatus_ = 2;
    TAdapterValueForm values(fx_->Context);
    QVERIFY(values.Init(1, true));
    QVERIFY(FirstReading(values));
    QVERIFY(values.DateLabel->isVisibleTo(&values));
    QCOMPARE(values.DateLabel->text(), QString("Дата записи:\r\n17.05.2024 12:30:45"));
    QVERIFY(values.MessageLabel->isVisibleTo(&values));
    QCOMPARE(values.MessageLabel->text(), QString(kSerialMismatchText));
    // The meter gives its serial number right: the message goes.
    meterStatus_ = 0;
    values.RefreshButton->click();
    QVERIFY(!values.MessageLabel->isVisibleTo(&values));
    QCOMPARE(values.Panels[0]->text(), QString("Опросов 2"));
    // A meter that answers nothing counts as an error and keeps the values.
    const QString shown = values.Grid->item(0, 1)->text();
    meterStatus_ = 5;
    values.RefreshButton->click();
    QCOMPARE(values.Errors(), 1);
    QCOMPARE(values.Panels[1]->text(), QString("Ошибок 1"));
    QCOMPARE(values.Grid->item(0, 1)->text(), shown);
    QVERIFY(!values.Panels[4]->text().isEmpty());
    values.reject();
  }

  void closeDuringACyclicReadingAbortsAndClosesAfterIt() {
    ControllerImage();
    auto form = Editor(*device().Eprom(), 0);
    int result = -1;
    bool unticked = false;
    size_t pollsAtClose = 0;
    form->ExecDialog = [&](QDialog& Dialog) {
      auto& values = dynamic_cast<TAdapterValueForm&>(Dialog);
      QEventLoop loop;
      connect(&values, &QDialog::finished, &loop, [&](int r) {
        result = r;
        unticked = !values.CycleCheckBox->isChecked();
        loop.quit();
      });
      values.show();
      // Ticked: the readings follow one another.
      QTimer::singleShot(0, &values, [&] { values.CycleCheckBox->click(); });
      // Once two have gone by, the controller slows down and "Закрыть" is
      // pressed while it has the request.
      QTimer poll;
      connect(&poll, &QTimer::timeout, &values, [&] {
        if (values.Polls() < 2) return;
        if (bench_->sim.Faults().LateReplyMs == 0) {
          sim::TSimFaults faults;
          faults.LateReplyMs = 3000;
          bench_->sim.SetFaults(faults);
          device().SetTimeOutMs(60000);
          pollsAtClose = Sent(0x2D) + 1;
          return;
        }
        if (values.Busy() && Sent(0x2D) >= pollsAtClose) {
          poll.stop();
          QTest::mouseClick(values.CloseButton, Qt::LeftButton);
        }
      });
      poll.start(5);
      loop.exec();
      return result;
    };
    form->CurrDataButton->click();
    QCOMPARE(result, static_cast<int>(QDialog::Rejected));
    QVERIFY(unticked);
    QCOMPARE(device().LastResult().Code, 6);
    // No reading after the window closed.
    const size_t sent = Sent(0x2D);
    QTest::qWait(100);
    QCOMPARE(Sent(0x2D), sent);
    QCOMPARE(sent, pollsAtClose);
  }

  void readsAsAnotherTypeOfTheFamily() {
    ControllerImage();
    const std::string before = Text(device());
    TOkv33042LKXEprom work;
    AddAdapter(work, {92, 0});
    AddAdapter(work, {181, 0});
    AddAdapter(work, {183, 0});
    AddAdapter(work, {193, 0});
    auto form = Editor(work, 1);
    form->BuildReadAsMenu();
    QStringList items;
    for (QAction* a : form->ReadCurrPopupMenu->actions()) items << a->text();
    QStringList expected;
    for (int code : {177, 180, 182}) expected << QString::fromUtf8(AdapterTypeCaption(code).data());
    QCOMPARE(items, expected);

    int typeRead = -1, logKind = -1;
    form->ExecDialog = [&](QDialog& Dialog) {
      auto& values = dynamic_cast<TAdapterValueForm&>(Dialog);
      typeRead = device().Eprom()->GetAdapter(form->ReadCurrPopupTag)->TypeCode();
      if (auto* log = dynamic_cast<TCE30XLog*>(device().Eprom()->GetAdapter(form->ReadCurrPopupTag)))
        logKind = log->GetLogType();
      [&] { QVERIFY(FirstReading(values)); }();
      values.reject();
      return static_cast<int>(QDialog::Rejected);
    };
    form->ReadCurrPopupMenu->actions().at(1)->trigger();
    QCOMPARE(typeRead, 180);
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      QCOMPARE(records_.size(), size_t{1});
      QCOMPARE(static_cast<int>(static_cast<uint8_t>(records_[0][0])), 180);
    }
    QCOMPARE(Text(device()), before);

    // A CE30x log: the other group types, and its log kinds under its own item.
    SelectAdapters(*form, {2});
    QCOMPARE(form->ReadCurrPopupTag, 2);
    form->BuildReadAsMenu();
    QCOMPARE(form->ReadCurrPopupMenu->actions().size(), 4);
    SelectAdapters(*form, {1});
    form->BuildReadAsMenu();
    QCOMPARE(form->ReadCurrPopupMenu->actions().size(), 3);
    SelectAdapters(*form, {3});  // a group type read as the log
    form->BuildReadAsMenu();
    QMenu* logs = form->ReadCurrPopupMenu->actions().front()->menu();
    QVERIFY(logs != nullptr);
    QCOMPARE(logs->actions().size(), 10);
    QCOMPARE(logs->actions().at(3)->data().toInt(), 3 * 256 + 183);
    logs->actions().at(3)->trigger();
    QCOMPARE(typeRead, 183);
    QCOMPARE(logKind, 3);
    QCOMPARE(Text(device()), before);
  }

  // The configuration as a read gives it: a meter on "Канал 1", a CE208 day
  // archive (the adapter read) on "Канал 2", a route with one frame on
  // "Канал 3", and the sender's frames right behind the list and the route.
  static void ReadConfiguration(TOkv33042LKXEprom& E) {
    AddAdapter(E, {92, 0});
    AddAdapter(E, {181, 1}).Parameters[0].Selected = 1;
    const int r = AddRoute(E, 2);
    E.Routes->Routes[static_cast<size_t>(r)].Variants.front().Connect.push_back(
        E.Routes->Frames.AddFrame(TOkvRouteFrame{.Request = "0102", .Answer = "03"}));
    lkx_images::SenderBehindTheList(E);
  }
  // Record N of Image as the build after "Подтвердить" gives it (the editor's
  // confirmation, then the main window's analysis, which lays the areas out);
  // ReadAs: that record taken as another type of its family, as the program
  // reads it (0: as it is).
  static std::string ConfirmedRecord(TSchemeForm& Form, TOkv33042LKXEprom& Image, int N, int ReadAs) {
    Form.OKButton->click();
    ::CheckMemoryLayout(Image, nullptr, true);
    std::string text = ImageText(Image);
    if (ReadAs != 0) {
      RetypeAdapterRecord(text, N, ReadAs, static_cast<int>(Image.Adapters.size()));
      TOkv33042LKX retyped;
      retyped.ParseImage(text, 0);
      text = Text(retyped);
    }
    return AdapterRecordHex(text, N);
  }
  // Reads adapter N from the editor, "Мгновенные значения" (ReadAs 0) or
  // "Читать как…" that type; the records the controller got.
  std::vector<std::string> ReadFromEditor(TSchemeForm& Form, int N, int ReadAs) {
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      records_.clear();
    }
    SelectAdapters(Form, {N});
    int errors = -1;
    Form.ExecDialog = [&](QDialog& Dialog) {
      auto& values = dynamic_cast<TAdapterValueForm&>(Dialog);
      [&] { QVERIFY(FirstReading(values)); }();
      errors = values.Errors();
      values.reject();
      return static_cast<int>(QDialog::Rejected);
    };
    if (ReadAs == 0) {
      Form.CurrDataButton->click();
    } else {
      Form.BuildReadAsMenu();
      for (QAction* item : Form.ReadCurrPopupMenu->actions())
        if (item->data().toInt() == ReadAs) item->trigger();
    }
    [&] { QCOMPARE(errors, 0); }();
    std::lock_guard lock(controller_.LKX->Mutex);
    std::vector<std::string> hex;
    for (const std::string& r : records_) hex.push_back(hex::FromBytes(r));
    return hex;
  }

  // Edits not yet confirmed have grown the list and the routes over the
  // sender that lay right behind them: "Мгновенные значения" and "Читать
  // как…" send the adapter's record as the build after "Подтвердить" gives it.
  void editorReadsUnconfirmedEditsWithTheConfirmedRecord() {
    struct Case {
      const char* Name;
      std::function<void(TSchemeForm&, TSchemeRoutes&)> Edit;
    };
    const Case cases[] = {
        {"adapter added on «Канал 3»",
         [](TSchemeForm& F, TSchemeRoutes&) {
           F.RebuildTree(2, SchemeNodeKind::Channel);
           F.AllDrvRB->click();
           F.TypeComboBox->setCurrentIndex(F.TypeComboBox->findData(92));
           F.AddAction->trigger();
         }},
        {"route copied",
         [](TSchemeForm& F, TSchemeRoutes& R) {
           F.RebuildTree(0, SchemeNodeKind::Route);
           R.AskCopyCount = [](const QString&, QString& Text) { return Text = "2", true; };
           F.CopyRouteAction->trigger();
         }},
        {"frame added in the route editor",
         [](TSchemeForm& F, TSchemeRoutes& R) {
           F.RebuildTree(0, SchemeNodeKind::Route);
           R.EditRoute = [](TOkvRoutes& Routes, int Route) {
             Routes.Routes[static_cast<size_t>(Route)].Variants.front().Connect.push_back(
                 Routes.Frames.AddFrame(TOkvRouteFrame{.Request = "0405", .Answer = "06"}));
             return true;
           };
           R.EditRouteActionExecute();
         }},
    };
    for (const Case& c : cases) {
      for (const int readAs : {0, 180}) {
        const QByteArray name = QByteArray(c.Name) + (readAs == 0 ? ", Мгновенные значения" : ", Читать как 180");
        TOkv33042LKXEprom image;
        ReadConfiguration(image);
        const std::string before = ImageText(image);
        QVERIFY2(!before.empty(), name.constData());
        auto form = Editor(image, 1);
        auto* routes = new TSchemeRoutes(*form, fx_->Context, nullptr);
        new TSchemeOperations(*form);
        c.Edit(*form, *routes);
        QCoreApplication::processEvents();
        const std::vector<std::string> sent = ReadFromEditor(*form, 1, readAs);
        QCOMPARE(ImageText(image), before);  // the caller's image until "Подтвердить"
        const std::string expected = ConfirmedRecord(*form, image, 1, readAs);
        QVERIFY2(expected.size() == 64, name.constData());
        QVERIFY2(sent == std::vector<std::string>{expected}, name.constData());
        QVERIFY2(ui_->Shown.empty(), name.constData());
      }
    }
    QCOMPARE(Sent(0x2C), size_t{0});
  }

  // A working copy no build can store gives no record: the reading says why
  // and sends nothing, from "Мгновенные значения" and from "Читать как…".
  void editorSaysWhyNoRecordCanBeMade() {
    TOkv33042LKXEprom image;
    ReadConfiguration(image);
    TOkvRoute& variant = image.Routes->Routes[0].Variants.front();
    while (variant.Connect.size() <= 255) variant.Connect.push_back(variant.Connect.front());
    auto form = Editor(image, 1);
    int shown = 0;
    form->ExecDialog = [&](QDialog&) { return ++shown, static_cast<int>(QDialog::Rejected); };
    form->CurrDataButton->click();
    form->BuildReadAsMenu();
    form->ReadCurrPopupMenu->actions().front()->trigger();
    QCOMPARE(shown, 0);
    QCOMPARE(ui_->Shown.size(), size_t{2});
    for (const std::string& text : ui_->Shown) {
      QVERIFY2(text.rfind("Запись прибора для параметрического чтения не составлена:\r\n", 0) == 0, text.c_str());
      QVERIFY2(text.find("Маршрут 1") != std::string::npos, text.c_str());
    }
    QCOMPARE(ui_->Shown[0], ui_->Shown[1]);
    QCOMPARE(Sent(0x2D) + Sent(0x2C), size_t{0});
  }

  void mainWindowCommandReadsTheFocusedAdapter() {
    sim::TOkvSimulator simulator;
    sim::RegisterBaseCommands(simulator);
    const sim::TSimLKXController lkx = sim::RegisterLKXController(simulator);
    std::vector<std::string> polled;
    {
      std::lock_guard lock(lkx.LKX->Mutex);
      lkx.LKX->PollDevice = [&polled](int Adapter, const std::string&) {
        polled.push_back(std::to_string(Adapter));
        return std::string(66, '\0');
      };
    }
    TMainForm form(fx_->Context);
    fx_->Context.SetCurrentDevice(&form.Okv33042LKX());
    TOkv33042LKXEprom& image = *form.Okv33042LKX().Eprom();
    AddAdapter(image, {92, 0});
    AddAdapter(image, {181, 1});
    simulator.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(Text(form.Okv33042LKX())));
    form.Okv33042LKX().SetDeviceId(1);
    form.CommPort().Settings().SetPortName(simulator.StartPty());
    form.HooksChanged();
    form.Prepare(false, false);
    InstallSchemeCommands(form, fx_->Context);
    form.FillAdapterList();
    QVERIFY(!form.Action("CurrValuesAction")->isEnabled());  // the port is closed
    form.PortActiveItemClick();
    QTRY_VERIFY_WITH_TIMEOUT(form.CommPort().Active(), 60000);
    QTRY_VERIFY_WITH_TIMEOUT(form.Action("CurrValuesAction")->isEnabled(), 60000);
    for (int row = 0; row < form.AdListModel()->rowCount(); ++row)
      if (form.AdListModel()->Rows()[static_cast<size_t>(row)].Index == 1)
        form.AdListView()->setCurrentIndex(form.AdListModel()->index(row, 0));
    QString title;
    // The window is looked at once its first reading is over (the type check
    // runs before). A reading runs an event loop of its own, which this timer
    // also ticks in: waiting there would hold the reading up until the wait
    // gave out, so the look only returns until the reading is done.
    QTimer look;
    QElapsedTimer since;
    since.start();
    connect(&look, &QTimer::timeout, &form, [&] {
      auto* values = form.findChild<TAdapterValueForm*>();
      if (values == nullptr || !values->isVisible()) return;
      const bool read = values->Polls() >= 1 && !values->Busy();
      if (!read && since.elapsed() < 120000) return;
      look.stop();
      if (read) title = values->windowTitle();
      values->reject();
    });
    look.start(10);
    form.Action("CurrValuesAction")->trigger();
    QCOMPARE(title, QString("Показания устройства ") + QString::fromStdString(image.GetAdapter(1)->Caption()));
    {
      std::lock_guard lock(lkx.LKX->Mutex);
      QCOMPARE(polled, std::vector<std::string>{"1"});  // a normal poll of adapter 1
    }
    fx_->Context.SetCurrentDevice(nullptr);
    form.CommPort().SetActive(false);
  }

  // Pictures for a person to look at: run with TD_SCHEME_SHOTS naming a
  // folder (and a real display) to get them; skipped otherwise. It also
  // writes the image as value-shots.map for a trial of the program.
  void pictures() {
    const QString folder = QString::fromLocal8Bit(qgetenv("TD_SCHEME_SHOTS"));
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    auto shot = [&](QWidget& W, const char* Name) { W.grab().save(folder + "/" + Name + ".png"); };
    TOkv33042LKXEprom& e = *device().Eprom();
    AddAdapter(e, {92, 0}).Attributes.Caption = "Эл. сч. CE102";
    AddAdapter(e, {181, 0});
    AddAdapter(e, {193, 1});
    AddAdapter(e, {55, 1});
    device().SaveImageToFile((folder + "/value-shots.map").toStdString());
    auto form = Editor(e, 1);
    form->show();
    form->ExecDialog = [&](QDialog& Dialog) {
      auto& values = dynamic_cast<TAdapterValueForm&>(Dialog);
      meterStatus_ = 2;
      [&] { QVERIFY(FirstReading(values)); }();
      QTest::qWait(300);
      shot(values, "values-dec-mismatch");
      meterStatus_ = 0;
      values.RefreshButton->click();
      values.ViewTypeButtons[1]->click();
      QTest::qWait(300);
      shot(values, "values-hex");
      values.ViewTypeButtons[2]->click();
      shot(values, "values-bin");
      values.ViewTypeButtons[0]->click();
      // A cyclic reading with a slow controller, and "Закрыть" pressed during it.
      sim::TSimFaults faults;
      faults.LateReplyMs = 700;
      bench_->sim.SetFaults(faults);
      device().SetTimeOutMs(60000);
      // The readings run inside the wait pump, so a timer looks at them.
      QTimer look;
      int seen = 0;
      connect(&look, &QTimer::timeout, &values, [&] {
        if (!values.Busy() || values.Polls() < 4 || ++seen < 40) return;
        look.stop();
        shot(values, "values-cyclic-busy");
        QTest::mouseClick(values.CloseButton, Qt::LeftButton);
      });
      look.start(10);
      values.CycleCheckBox->click();
      [&] { QVERIFY(QTest::qWaitFor([&] { return !values.isVisible(); }, 60000)); }();
      bench_->sim.SetFaults(sim::TSimFaults{});
      return static_cast<int>(values.result());
    };
    form->CurrDataButton->click();
    shot(*form, "editor-after-close");
    form->BuildReadAsMenu();
    form->ReadCurrPopupMenu->popup(form->CurrDataButton->mapToGlobal(QPoint(10, 10)));
    QTest::qWait(300);
    shot(*form->ReadCurrPopupMenu, "read-as-menu");
    form->ReadCurrPopupMenu->hide();
    SelectAdapters(*form, {2});
    form->BuildReadAsMenu();
    form->ReadCurrPopupMenu->popup(form->CurrDataButton->mapToGlobal(QPoint(10, 10)));
    QTest::qWait(200);
    QMenu* logs = form->ReadCurrPopupMenu->actions().front()->menu();
    logs->popup(form->ReadCurrPopupMenu->geometry().topRight());
    QTest::qWait(300);
    shot(*logs, "read-as-logs");
    logs->hide();
    form->ReadCurrPopupMenu->hide();
    SelectAdapters(*form, {3});
    form->ExecDialog = [&](QDialog& Dialog) {
      Dialog.show();
      QTest::qWait(300);
      shot(Dialog, "parameters-dialog");
      return static_cast<int>(QDialog::Rejected);
    };
    form->ParametersButton->click();
  }
};

QTEST_MAIN(AdapterValueFormTest)
#include "adapter_value_form_test.moc"
