// The main window: the adapter list's texts and order, the column widths and
// sorting kept in the settings file, the status bar, the .map and .mpx
// commands (a damaged file changes nothing), and the read command against the
// simulated controller on a pseudo-terminal.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTableView>
#include <QToolBar>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <stdlib.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/ui/adapter_images.h"
#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/ui/controller_service_commands.h"
#include "app/config_read.h"
#include "app/config_write.h"
#include "app/suite_link.h"
#include "app/ui/main_form.h"
#include "app/ui/simulated_form_support.h"
#include "app/ui/print_options_form.h"
#include "dialog_test_support.h"
#include "controller/ui/transaction_pump.h"
#include "link/modem.h"
#include "app/ui/dial_form.h"
#include "app/ui/modem_form.h"
#include "link/hayes_peer.h"
#include "link/pty_pair.h"
#include "modem_relay.h"
#include "program_test_support.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "link/serial_line.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "common/ini_document.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

// An adapter of the image with the link settings the list shows.
TOkv33042SeriesAdapter& AddAdapter(TOkv33042LKX& Device, int Code, uint8_t Channel, int Gateway, int Route) {
  auto adapter = CreateAdapterOfType(Code, Device.Eprom());
  adapter->Channel = Channel;
  adapter->GatewayAddress = Gateway;
  adapter->Route = Route;
  // The list's texts come from these fields, not from what the type presets.
  adapter->Speed = 0;
  adapter->Timeout = 0;
  TOkv33042SeriesAdapter& ref = *adapter;
  Device.Eprom()->Adapters.push_back(std::move(adapter));
  return ref;
}

// Three adapters: a route-reached one, one behind gateway 3 and one on no path.
void FillImage(TOkv33042LKX& Device) {
  Device.Eprom()->SerialNumber = 4660;
  Device.Eprom()->NetAddress = 7;
  // The first adapter's route: a build refuses an adapter on a route the image lacks.
  Device.Eprom()->Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
  Device.Eprom()->Routes->AddRoute();
  AddAdapter(Device, 1, 7, 0, 0).Speed = 5;
  AddAdapter(Device, 5, 0, 3, -1).Timeout = 4;
  AddAdapter(Device, 1, 6, 0, -1).SetClockSync(true);
}

QStringList Column(const TMainForm& Form, int C) {
  QStringList texts;
  for (const TAdapterRow& row : Form.AdListModel()->Rows()) texts << row.Texts[static_cast<size_t>(C)];
  return texts;
}

}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<simformtest::TRecordingUi> ui_;

  std::unique_ptr<TMainForm> NewForm() {
    auto form = std::make_unique<TMainForm>(*context_);
    context_->SetCurrentDevice(&form->Okv33042LKX());
    return form;
  }
  // The main window prepared on the simulator's line, its port still closed.
  std::unique_ptr<TMainForm> FormOnLine(sim::TOkvSimulator& Sim) {
    auto form = NewForm();
    form->Okv33042LKX().SetDeviceId(1);
    form->CommPort().Settings().SetPortName(Sim.StartPty());
    form->HooksChanged();
    form->Prepare(false, false);
    return form;
  }
  // A 3304.2LKX controller the write's checks pass (version, drivers of
  // FillImage's types, a 64 KiB EPROM).
  static sim::TSimLKXController SimulatedLkx(sim::TOkvSimulator& Sim) {
    sim::RegisterBaseCommands(Sim);
    sim::TSimLKXController lkx = sim::RegisterLKXController(Sim);
    std::lock_guard lock(lkx.Service->Mutex);
    lkx.Service->Version = "24.16X";
    lkx.Service->EpromKB = 64;
    return lkx;
  }
  // The controller holds FillImage's configuration (serial 4660, address 7);
  // its built text.
  static std::string HoldFilledImage(sim::TOkvSimulator& Sim) {
    TOkv33042LKX source;
    FillImage(source);
    std::string text;
    source.BuildImage(text);
    Sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
    Sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x07", 3));
    return text;
  }
  std::string SaveMap(const std::string& name) {
    TOkv33042LKX source;
    FillImage(source);
    const std::string path = dir_->File(name);
    source.SaveImageToFile(path);
    return path;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<dialogtest::TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    ui_ = std::make_unique<simformtest::TRecordingUi>();
  }
  void cleanup() {
    ui_.reset();
    context_.reset();
    dir_.reset();
  }

  void rowTexts() {
    TOkv33042LKX device;
    FillImage(device);
    const TOkv33042LKXEprom& e = *device.Eprom();
    const TAdapterRow first = MakeAdapterRow(*e.GetSeriesAdapter(0), 0, "счётчик цеха");
    QCOMPARE(first.Texts[1], QStringLiteral("1"));
    QCOMPARE(first.Texts[2], QStringLiteral("Осн."));
    QCOMPARE(first.Texts[3], QStringLiteral("Марш. 1"));
    QCOMPARE(first.Texts[4], QStringLiteral("Скорость: 9600, таймаут: 0, повторы: 3, без коррекции"));
    QCOMPARE(first.Texts[5], QStringLiteral("счётчик цеха"));
    const TAdapterRow second = MakeAdapterRow(*e.GetSeriesAdapter(1), 1, "");
    QCOMPARE(second.Texts[2], QStringLiteral("1"));
    QCOMPARE(second.Texts[3], QStringLiteral("Модем 3"));
    QVERIFY(second.Texts[4].startsWith(QStringLiteral("Скорость: 115200, таймаут: 200, ")));
    const TAdapterRow third = MakeAdapterRow(*e.GetSeriesAdapter(2), 2, "");
    QCOMPARE(third.Texts[2], QStringLiteral("Доп."));
    QCOMPARE(third.Texts[3], QStringLiteral("---"));
    QVERIFY(third.Texts[4].endsWith(QStringLiteral(", с коррекцией")));
  }

  void sortComparator() {
    // "Путь" orders by the gateway address alone: the route-reached and the
    // unrouted adapter (both address 0) compare equal.
    TAdapterRow routed, gated, none;
    routed.Index = 0;
    routed.Texts[3] = QStringLiteral("Марш. 5");
    gated.Index = 1;
    gated.GatewayAddress = 2;
    gated.Texts[3] = QStringLiteral("Модем 2");
    none.Index = 2;
    none.Texts[3] = QStringLiteral("---");
    QVERIFY(CompareAdapterRows(routed, gated, 3) < 0);
    QCOMPARE(CompareAdapterRows(routed, none, 3), 0);
    // Captions without regard to case; "N" by index, not by text (10 after 9).
    routed.Texts[0] = QStringLiteral("бета");
    gated.Texts[0] = QStringLiteral("АЛЬФА");
    QVERIFY(CompareAdapterRows(gated, routed, 0) < 0);
    none.Index = 9;
    none.Texts[1] = QStringLiteral("10");
    routed.Texts[1] = QStringLiteral("1");
    QVERIFY(CompareAdapterRows(routed, none, 1) < 0);
    gated.Index = 1;
    gated.Texts[1] = QStringLiteral("2");
    QVERIFY(CompareAdapterRows(gated, none, 1) < 0);
  }

  // At the window's default size every toolbar command has its button in
  // view: none is left behind the toolbar's extension arrow.
  void everyToolbarCommandShowsAtTheDefaultSize() {
    auto form = NewForm();
    QVERIFY(form->DefaultWidth() <= 1280);  // a common screen holds it
    form->resize(form->DefaultWidth(), 640);  // what a screen that wide gets at first start
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    auto* toolBar = form->findChild<QToolBar*>(QStringLiteral("ToolBar1"));
    QVERIFY(toolBar != nullptr);
    int commands = 0;
    for (QAction* action : toolBar->actions()) {
      if (action->isSeparator() || qobject_cast<QWidgetAction*>(action) != nullptr) continue;
      ++commands;
      QWidget* button = toolBar->widgetForAction(action);
      QVERIFY2(button != nullptr && button->isVisible(), qPrintable(action->objectName()));
      QVERIFY2(toolBar->rect().contains(button->geometry()), qPrintable(action->objectName()));
    }
    QCOMPARE(commands, 13);
    for (auto* extension : toolBar->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
      QVERIFY(!extension->isVisible());
    // A long caption takes two lines on its button; the menus keep one.
    QCOMPARE(form->Action("ReadAction")->iconText(), QStringLiteral("Чтение из\nрегистратора"));
    QCOMPARE(form->Action("ReadAction")->text(), QStringLiteral("Чтение из регистратора"));
  }

  void statusBarTexts() {
    auto form = NewForm();
    form->CommPort().Settings().SetBaudRate(9600);
    form->CommPort().Settings().SetParity(TParitys::Even);
    form->Okv33042LKX().SetDeviceId(12);
    form->UpdateStatusBar();
    QCOMPARE(form->StatusPanel(0)->text(), QStringLiteral("Отключен"));
    QCOMPARE(form->StatusPanel(1)->text(), QStringLiteral("9600"));
    QCOMPARE(form->StatusPanel(2)->text(), QStringLiteral("8E1"));
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("ASCII"));
    QCOMPARE(form->StatusPanel(4)->text(), QStringLiteral("12"));
    // Either framing item switches over; the common address is 255.
    form->FramingItemClick();
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("BIN"));
    QCOMPARE(context_->AppConfig.Okv2Protocol, 1);
    form->FramingItemClick();
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("ASCII"));
    form->CommonAddressItemClick();
    QCOMPARE(form->StatusPanel(4)->text(), QStringLiteral("255"));
    QCOMPARE(context_->AppConfig.Abonent, 255);
    const QStringList frames = {"8N1", "8O1", "8E1", "8M1", "8S1"};
    for (int p = 0; p < 5; ++p) QCOMPARE(FrameText(p), frames[p]);
    // With the port closed the controller commands wait, and the status bar
    // and their buttons say what they wait for; an open port takes it back.
    form->UpdatePortActions();
    QVERIFY(!form->Action("ReadVerAction")->isEnabled());
    QVERIFY(!form->Action("ReadAction")->isEnabled());
    QVERIFY(!form->Action("TimeAction")->isEnabled());
    const QString why = QStringLiteral("Порт отключен: команды регистратора доступны, когда в «Параметры связи» "
                                       "(Ctrl+O) отмечено «порт активен»");
    QCOMPARE(form->StatusPanel(5)->text(), why);
    QCOMPARE(form->Action("ReadAction")->toolTip(), QStringLiteral("Чтение из регистратора\n") + why);
    sim::TOkvSimulator sim;
    form->CommPort().Settings().SetPortName("127.0.0.1:" + std::to_string(sim.StartTcp()));
    form->PortActiveItemClick();
    QVERIFY(form->CommPort().Active());
    QTRY_COMPARE(form->Action("ReadAction")->toolTip(), QStringLiteral("Чтение из регистратора"));
    QCOMPARE(form->StatusPanel(5)->text(), QString());
    form->CommPort().SetActive(false);
  }

  void openMapFillsTheList() {
    const std::string path = SaveMap("plant.MAP");
    auto form = NewForm();
    QString filter;
    form->AskFileName = [&](const QString&, const QString& f, const QString&, bool) {
      filter = f;
      return QString::fromStdString(path);
    };
    // Nothing read yet: the panel shows no controller's numbers.
    form->RefreshDeviceInfo();
    QCOMPARE(form->VersionLabel()->text(), QStringLiteral("не прочитана"));
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: —"));
    QCOMPARE(form->NetLabel()->text(), QStringLiteral("Сетевой адрес: —"));
    form->LoadActionExecute();
    QCOMPARE(filter, QStringLiteral("Файлы конфигурации (*.map)"));
    QVERIFY2(ui_->Shown.empty(), ui_->Shown.empty() ? "" : ui_->Shown.front().c_str());
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    QCOMPARE(Column(*form, 1), (QStringList{"1", "2", "3"}));
    // Each name beside its type's picture, as the scheme tree draws it.
    for (int r = 0; r < 3; ++r) {
      const TAdapterRow& row = form->AdListModel()->Rows()[static_cast<size_t>(r)];
      const int type = form->Okv33042LKX().Eprom()->GetSeriesAdapter(row.Index)->TypeCode();
      const QIcon icon = form->AdListModel()->index(r, 0).data(Qt::DecorationRole).value<QIcon>();
      QVERIFY(!icon.isNull());
      QCOMPARE(icon.cacheKey(), AdapterImage(AdapterTypeImageIndex(type)).cacheKey());
    }
    QCOMPARE(form->ElmarisNameLabel()->text(), QString::fromStdString(path));
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660"));
    QCOMPARE(form->NetLabel()->text(), QStringLiteral("Сетевой адрес: 7"));
    QVERIFY(form->CRCLabel()->text().startsWith(QStringLiteral("CRC: ")));
    QCOMPARE(form->CRCLabel()->text().size(), 13);
  }

  // A .map of the controller's whole 64 KiB: the panel shows the checksum of
  // the image it holds (the used part, as it would be written), not of the
  // file's text.
  void wholeMemoryMapShowsTheUsedImagesChecksum() {
    std::string bytes = *ReadWholeFile(SaveMap("used.map"));
    bytes.resize(65536, '\xFF');
    const std::string path = dir_->File("whole.map");
    QVERIFY(WriteFileAtomic(path, bytes).ok);
    auto form = NewForm();
    form->AskFileName = [&](const QString&, const QString&, const QString&, bool) { return QString::fromStdString(path); };
    form->LoadActionExecute();
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    // The image as a write or a save would give it.
    TOkv33042LKX copy;
    copy.Eprom()->Assign(*form->Okv33042LKX().Eprom());
    std::string used;
    copy.BuildImage(used);
    QVERIFY(used.size() < 2 * bytes.size());
    const auto label = [](uint32_t Crc) { return QStringLiteral("CRC: %1").arg(Crc, 8, 16, QLatin1Char('0')).toUpper(); };
    QCOMPARE(form->CRCLabel()->text(), label(Crc32Update(0, used.data(), used.size())));
    QVERIFY(form->CRCLabel()->text() != label(form->Okv33042LKX().Eprom()->ImageCrc));  // the whole file's
  }

  void damagedMapChangesNothing() {
    const std::string good = SaveMap("good.map");
    const std::string bad = dir_->File("bad.map");
    QVERIFY(WriteFileAtomic(bad, ReadWholeFile(good)->substr(0, 100)).ok);
    auto form = NewForm();
    std::string answer = good;
    form->AskFileName = [&](const QString&, const QString&, const QString&, bool) {
      return QString::fromStdString(answer);
    };
    form->LoadActionExecute();
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    const uint32_t crc = form->Okv33042LKX().Eprom()->ImageCrc;
    answer = bad;
    form->LoadActionExecute();
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QVERIFY(ui_->Shown[0].find(bad) != std::string::npos);
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    QCOMPARE(form->Okv33042LKX().Eprom()->Adapters.size(), size_t(3));
    QCOMPARE(form->Okv33042LKX().Eprom()->ImageCrc, crc);
    QCOMPARE(form->ElmarisNameLabel()->text(), QString::fromStdString(good));
  }

  void saveMapAndProjectRoundTrip() {
    auto form = NewForm();
    FillImage(form->Okv33042LKX());
    form->Okv33042LKX().Eprom()->SetAdapterComment(1, "котельная");
    const std::string map = dir_->File("out.map");
    const std::string project = dir_->File("plant.mpx");
    QStringList filters;
    std::string answer = map;
    form->AskFileName = [&](const QString&, const QString& f, const QString&, bool) {
      filters << f;
      return QString::fromStdString(answer);
    };
    form->SaveActionExecute();
    QVERIFY(std::filesystem::exists(map));
    {
      TOkv33042LKX reread;
      reread.LoadImageFromFile(map);
      QCOMPARE(reread.LastResult().Code, 0);
      QCOMPARE(reread.Eprom()->Adapters.size(), size_t(3));
    }
    QCOMPARE(form->ElmarisNameLabel()->text(), QString::fromStdString(map));
    answer = project;
    form->SaveProjectItemClick();
    QVERIFY(std::filesystem::exists(project));
    QCOMPARE(form->ElmarisNameLabel()->text(), QString::fromStdString(project));
    QCOMPARE(filters, (QStringList{"Файлы конфигурации (*.map)", "Проекты (*.mpx)"}));

    auto second = NewForm();
    second->AskFileName = [&](const QString&, const QString& f, const QString&, bool) {
      filters << f;
      return QString::fromStdString(project);
    };
    second->OpenProjectItemClick();
    QCOMPARE(filters.last(), QStringLiteral("Проекты(*.mpx)"));
    QVERIFY2(ui_->Shown.empty(), ui_->Shown.empty() ? "" : ui_->Shown.front().c_str());
    QCOMPARE(second->AdListModel()->rowCount(), 3);
    QCOMPARE(Column(*second, 5), (QStringList{"", "котельная", ""}));
    // The same list as the image saved to the .map file gives.
    answer = map;
    context_->SetCurrentDevice(&form->Okv33042LKX());
    form->LoadActionExecute();
    QVERIFY2(ui_->Shown.empty(), ui_->Shown.empty() ? "" : ui_->Shown.front().c_str());
    QCOMPARE(form->ElmarisNameLabel()->text(), QString::fromStdString(map));
    for (int c = 0; c < 5; ++c) QCOMPARE(Column(*second, c), Column(*form, c));
    QCOMPARE(Column(*second, 3).at(1), QStringLiteral("Модем 3"));
  }

  // A field name of the catalogue («Энергия – Тариф B») that OEM 866 cannot
  // hold whole: «Создать файл описания баз» names it and its character before
  // anything is written; «Нет» writes nothing, «Да» writes the file with «?»
  // in its place.
  void theBasesDescriptionNamesACharacterItCannotHold() {
    auto form = NewForm();
    TOkv33042LKXEprom& eprom = *form->Okv33042LKX().Eprom();
    AddAdapter(form->Okv33042LKX(), 137, 1, 0, -1).Parameters[8].Selected = 1;
    TDatabaseDesc& base = eprom.Bases[0];
    base.DatabaseType = kBasePeriodic;
    base.MaxAdapters = 1;
    base.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    base.AdapterMask[0] = 1;
    const std::string file = dir_->File("bases.bas");
    form->AskFileName = [&](const QString&, const QString&, const QString&, bool) {
      return QString::fromStdString(file);
    };
    ui_->Answer = mb::IdNo;
    form->MakeDBDescrActionExecute();
    QVERIFY2(ui_->Saw("Энергия_–_Тариф_B: знак «–»"), ui_->All().constData());
    QVERIFY(!std::filesystem::exists(file));
    ui_->Answer = mb::IdYes;
    ui_->Shown.clear();
    form->MakeDBDescrActionExecute();
    QCOMPARE(ui_->Shown.size(), size_t(1));
    const std::string written = ReadWholeFile(file).value_or("");
    QVERIFY(written.find(FromUtf8("/Энергия_?_Тариф_B", CodePage::Oem866)) != std::string::npos);
  }

  void cancelledDialogsDoNothing() {
    auto form = NewForm();
    FillImage(form->Okv33042LKX());
    form->FillAdapterList();
    form->AskFileName = [](const QString&, const QString&, const QString&, bool) { return QString(); };
    form->LoadActionExecute();
    form->SaveActionExecute();
    form->OpenProjectItemClick();
    form->SaveProjectItemClick();
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    QVERIFY(ui_->Shown.empty());
    QVERIFY(std::filesystem::is_empty(dir_->Path) || !std::filesystem::exists(dir_->File("out.map")));
  }

  void sortingAndWidthsPersist() {
    {
      auto form = NewForm();
      FillImage(form->Okv33042LKX());
      form->FillAdapterList();
      QCOMPARE(form->SortColumn, 1);
      form->ListColumnClick(3);
      QCOMPARE(Column(*form, 3), (QStringList{"Марш. 1", "---", "Модем 3"}));
      form->ListColumnClick(3);
      QVERIFY(!form->SortAscending);
      QCOMPARE(Column(*form, 3).first(), QStringLiteral("Модем 3"));
      const int widths[] = {150, 36, 43, 41, 300};
      for (int c = 0; c < 5; ++c) form->AdListView()->setColumnWidth(c, widths[c]);
      form->SavePlacement();
    }
    IniDocument ini;
    QVERIFY(ini.Load(context_->SettingsFile).ok);
    QCOMPARE(ini.ReadInteger("TMainForm", "SortType", -1), 3);
    QCOMPARE(ini.ReadBool("TMainForm", "SortDir", true), false);
    QVERIFY(QString::fromStdString(ini.ReadString("TMainForm", "ColumnsWidth")).startsWith("150;36;43;41;300;"));

    // A width that is not a number keeps the column's own.
    ini.WriteString("TMainForm", "ColumnsWidth", "100;x;");
    QVERIFY(ini.Save(context_->SettingsFile).ok);
    auto form = NewForm();
    QCOMPARE(form->SortColumn, 3);
    QVERIFY(!form->SortAscending);
    QCOMPARE(form->AdListView()->columnWidth(0), 100);
    QCOMPARE(form->AdListView()->columnWidth(1), form->DefaultColumnWidth(1));
    QVERIFY(form->DefaultColumnWidth(1) >= 36);
    FillImage(form->Okv33042LKX());
    form->FillAdapterList();
    QCOMPARE(Column(*form, 3).first(), QStringLiteral("Модем 3"));
  }

  // "Прозвонка" of the main window to a modem that stays silent, left with
  // "Прервать": DTR is dropped for a while, then the modem is told ATH0 and
  // the program waits for its answer. All of it waits as every exchange
  // waits, with the windows served: an event posted as "Прервать" is pressed
  // is handled before the hang-up by DTR is over, one posted afterwards while
  // the modem has still not answered, and a second "Прервать" ends the wait.
  void theWindowsAreServedWhileASilentModemHangsUp() {
    dialogtest::TRecordingUi ui;
    PtyPair line;
    HayesPeer modem(line.Master());
    auto form = NewForm();
    InstallControllerServiceCommands(*form, *context_);
    form->CommPort().Settings().SetPortName(line.Path());
    form->PortActiveItemClick();
    QVERIFY(form->CommPort().Active());
    enum { Dialling, Aborted, Served, Ended } step = Dialling;
    bool pressReturned = false;
    bool servedDuringDtr = false;
    bool servedWhileSilent = false;
    QTimer drive;
    QObject::connect(&drive, &QTimer::timeout, [&] {
      if (DialForm1 != nullptr && DialForm1->isVisible()) {
        DialForm1->NumberComboBox->setEditText(QStringLiteral("5557777"));
        DialForm1->accept();
        return;
      }
      if (ModemForm == nullptr || !ModemForm->isVisible()) return;
      if (step == Dialling && modem.Received().find("ATD5557777") != std::string::npos) {
        step = Aborted;
        QTimer::singleShot(0, [&] { servedDuringDtr = !pressReturned; });
        QTest::mouseClick(ModemForm->AbortButton, Qt::LeftButton);
        pressReturned = true;
        QTimer::singleShot(0, [&] {
          servedWhileSilent = ModemForm->isVisible() && modem.Received().find("ATH0") != std::string::npos;
          step = Served;
        });
      } else if (step == Served) {
        step = Ended;
        QTest::mouseClick(ModemForm->AbortButton, Qt::LeftButton);
      }
    });
    drive.start(10);
    form->Action("ModemAction")->trigger();
    drive.stop();
    QVERIFY2(servedDuringDtr, "the event posted as \"Прервать\" was pressed waited for the hang-up by DTR");
    QVERIFY2(servedWhileSilent, "the event posted after \"Прервать\" waited for the hang-up to end");
    QCOMPARE(step, Ended);
    QVERIFY(!form->ModemConnected);
    QVERIFY(!ModemForm->isVisible());
    QVERIFY(form->isEnabled());
    form->CommPort().SetActive(false);
  }

  // A call that drops in the middle of a read (the modem says NO CARRIER) is
  // a lost link: the read ends at once, saying so, instead of waiting out
  // every command's time-out, and the dial button is released.
  void aCallDroppedDuringAReadEndsItSayingSo() {
    dialogtest::TRecordingUi ui;
    sim::TOkvSimulator sim;
    programtest::ServePlant(sim);
    TModemRelay relay(sim.StartPty(), 600);
    auto form = NewForm();
    form->ReadCommand = [this] { ReadCommand(*context_); };
    form->HooksChanged();
    InstallControllerServiceCommands(*form, *context_);
    form->CommPort().Settings().SetPortName(relay.Path());
    form->PortActiveItemClick();
    QVERIFY(form->CommPort().Active());
    form->Okv33042LKX().SetDeviceId(1);
    form->Modem().Settings().Number = "5557777";
    QCOMPARE(form->Modem().Dial(), mcConnected);
    form->ModemConnected = true;
    form->Action("ModemAction")->setChecked(true);

    // As the program runs its operations: the window's events are handled
    // while a command waits.
    InstallTransactionPump();
    form->Action("ReadAction")->trigger();
    RemoveTransactionPump();
    QVERIFY(relay.Dropped());
    QVERIFY(!form->ModemConnected);
    QVERIFY(!form->Action("ModemAction")->isChecked());
    QStringList shown;
    for (const auto& m : ui.Shown) shown << QString::fromStdString(m.Text);
    QVERIFY2(shown.join(QLatin1Char('|')).contains(QStringLiteral("связь с модемом потеряна (NO CARRIER)")),
             qPrintable(shown.join(QLatin1Char('|'))));
    form->CommPort().SetActive(false);
  }

  // A link that drops is no choice of the user's: the stored "port active"
  // stays, so the next start opens the port again, and the status bar says
  // the port is not open.
  void aDroppedLinkKeepsThePortSetting() {
    sim::TOkvSimulator sim;
    const int tcp = sim.StartTcp();
    auto form = NewForm();
    form->CommPort().Settings().SetPortName("127.0.0.1:" + std::to_string(tcp));
    form->PortActiveItemClick();
    QVERIFY(form->CommPort().Active());
    QVERIFY(context_->AppConfig.PortActive);
    sim.CloseChannel();
    QTRY_VERIFY_WITH_TIMEOUT(!form->CommPort().Active(), dialogtest::kWindowWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(form->StatusPanel(0)->text(), QStringLiteral("Отключен"), dialogtest::kWindowWaitMs);
    QVERIFY(context_->AppConfig.PortActive);
    QCOMPARE(form->StatusPanel(5)->text(),
             QStringLiteral("Порт 127.0.0.1:%1 не открыт").arg(tcp));
  }

  // The status bar keeps its panels: a hovered control's tip shows in the
  // message panel only, and goes when the pointer leaves; the panel names
  // the command run last, a menu item's as well as an action's.
  void statusBarKeepsItsPanels() {
    auto form = NewForm();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->UpdateStatusBar();
    const QString port = form->StatusPanel(0)->text();
    QStatusTipEvent hover(QStringLiteral("Чтение из регистратора"));
    QApplication::sendEvent(form.get(), &hover);
    for (int i = 0; i < 6; ++i) QVERIFY(form->StatusPanel(i)->isVisible());
    QCOMPARE(form->StatusPanel(0)->text(), port);
    QCOMPARE(form->StatusPanel(5)->text(), QStringLiteral("Чтение из регистратора"));
    QVERIFY(form->statusBar()->currentMessage().isEmpty());
    QStatusTipEvent leave{QString()};
    QApplication::sendEvent(form.get(), &leave);
    QVERIFY(form->StatusPanel(5)->text().isEmpty());

    for (const char* item : {"ServiceInfoItem", "DriversItem"}) {
      form->InstallCommand(QString::fromLatin1(item), [] {});
      QAction* command = form->MenuItem(QString::fromLatin1(item));
      command->setEnabled(true);
      command->trigger();
      form->OperationEnded();
      QCOMPARE(form->StatusPanel(5)->text(), command->text());
    }
  }

  void portOpenedFromTheStatusBarEnablesCommands() {
    sim::TOkvSimulator sim;
    auto form = NewForm();
    form->HooksChanged();
    InstallControllerServiceCommands(*form, *context_);
    form->CommPort().Settings().SetPortName(sim.StartPty());
    form->UpdatePortActions();
    QVERIFY(!form->Action("ReadVerAction")->isEnabled());
    form->PortActiveItemClick();
    QTRY_VERIFY(form->Action("ReadVerAction")->isEnabled());
    QVERIFY(form->Action("StartTestAction")->isEnabled());
    QVERIFY(form->MenuItem("DriversItem")->isEnabled());
    QVERIFY(form->MenuItem("PasswordMenuItem")->isEnabled());
    QVERIFY(context_->AppConfig.PortActive);
    QCOMPARE(form->StatusPanel(0)->text(), QString::fromStdString(form->CommPort().Settings().PortName()));
    // Converters powered from the control lines: the window's port holds DTR and RTS on.
    QTRY_VERIFY(form->CommPort().LineStatus().DTR);
    QVERIFY(form->CommPort().LineStatus().RTS);
    form->PortActiveItemClick();
    QTRY_VERIFY(!form->Action("ReadVerAction")->isEnabled());
    QVERIFY(!context_->AppConfig.PortActive);
    QVERIFY(!form->MenuItem("DriversItem")->isEnabled());
    QCOMPARE(form->StatusPanel(0)->text(), QStringLiteral("Отключен"));
  }

  // Converters powered from the control lines: the window's port raises RTS
  // (and DTR) on the line when it opens and again when a new speed reopens it.
  void theWindowsPortRaisesRtsAtOpenAndAtReopen() {
    sim::TOkvSimulator sim;
    std::mutex mutex;
    std::vector<std::pair<unsigned long, int>> calls;
    SetModemLineCall([&](int, unsigned long request, int bit) {
      std::lock_guard lock(mutex);
      calls.emplace_back(request, bit);
      return 0;
    });
    struct TDriverAgain {
      ~TDriverAgain() { SetModemLineCall({}); }
    } driverAgain;
    const auto raised = [&](int bit) {
      std::lock_guard lock(mutex);
      const bool on = std::count(calls.begin(), calls.end(), std::make_pair(static_cast<unsigned long>(TIOCMBIS), bit)) == 1;
      const bool off = std::count(calls.begin(), calls.end(), std::make_pair(static_cast<unsigned long>(TIOCMBIC), bit)) > 0;
      return on && !off;
    };
    auto form = NewForm();
    form->CommPort().Settings().SetPortName(sim.StartPty());
    form->PortActiveItemClick();
    QVERIFY(form->CommPort().Active());
    QVERIFY(raised(TIOCM_RTS));
    QVERIFY(raised(TIOCM_DTR));
    {
      std::lock_guard lock(mutex);
      calls.clear();
    }
    form->SpeedItemClick(57600);
    QVERIFY(form->CommPort().Active());
    QVERIFY(raised(TIOCM_RTS));
    QVERIFY(raised(TIOCM_DTR));
    form->CommPort().SetActive(false);
  }

  // A port or a speed chosen in the status bar that cannot be saved is told;
  // the choice is taken all the same.
  void statusBarChoicesThatCannotBeSavedAreTold() {
    sim::TOkvSimulator sim;
    const QString pty = QString::fromStdString(sim.StartPty());
    // A settings file under a plain file cannot be written by anyone.
    QVERIFY(WriteFileAtomic(dir_->File("plain"), "x").ok);
    context_->SettingsFile = dir_->File("plain/tunedesk.ini");
    auto form = NewForm();
    form->PortItemClick(pty);
    QCOMPARE(context_->AppConfig.Port, pty.toStdString());
    QVERIFY(form->CommPort().Active());
    form->SpeedItemClick(57600);
    QCOMPARE(context_->AppConfig.Speed, 57600);
    QCOMPARE(form->CommPort().Settings().BaudRate(), 57600);
    QCOMPARE(ui_->Shown.size(), size_t(2));
    for (const std::string& shown : ui_->Shown)
      QVERIFY2(shown.rfind("Ошибка: Не удалось сохранить настройки программы", 0) == 0, shown.c_str());
  }

  void theFirstAdapterKeepsTheFocusAfterSorting() {
    auto form = NewForm();
    FillImage(form->Okv33042LKX());
    for (const int column : {1, 3}) {
      form->SortColumn = column;
      form->SortAscending = false;
      form->FillAdapterList();
      const QModelIndex current = form->AdListView()->currentIndex();
      QVERIFY(current.isValid());
      QCOMPARE(form->AdListModel()->Rows()[static_cast<size_t>(current.row())].Index, 0);
      QVERIFY(form->AdListView()->selectionModel()->isSelected(current));
    }
  }

  // The keyboard reaches the menus and the adapters: each menu title has a
  // letter of its own for Alt, F10 opens the first menu, and Enter on a row of
  // the list opens its adapter as a double click does.
  void keysReachTheMenusAndTheAdapters() {
    auto form = NewForm();
    FillImage(form->Okv33042LKX());
    form->FillAdapterList();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QSet<QKeySequence> letters;
    for (QAction* title : form->menuBar()->actions()) {
      const QKeySequence letter = QKeySequence::mnemonic(title->text());
      QVERIFY2(!letter.isEmpty(), qPrintable(title->text()));
      QVERIFY2(!letters.contains(letter), qPrintable(title->text()));
      letters.insert(letter);
    }
    QTest::keyClick(form.get(), Qt::Key_F10);
    QMenu* first = form->menuBar()->actions().front()->menu();
    QTRY_VERIFY(first->isVisible());
    QTest::keyClick(first, Qt::Key_Escape);
    QTRY_VERIFY(!first->isVisible());
    int opened = 0;
    QAction* open = form->Action("AdaptersFormAction");
    open->setEnabled(true);
    connect(open, &QAction::triggered, this, [&opened] { ++opened; });
    form->AdListView()->setFocus();
    QTest::keyClick(form->AdListView(), Qt::Key_Return);
    QCOMPARE(opened, 1);
    QTest::keyClick(form->AdListView(), Qt::Key_Enter);
    QCOMPARE(opened, 2);
    form->hide();
  }

  void printRunsTheOptionsAndReportsOnlyWhatIsChosen() {
    auto form = NewForm();
    std::vector<int> reports;
    form->NavigatorSteps.ProduceReport = [&reports](int Choice) { reports.push_back(Choice); };
    form->Prepare(false, false);
    QVERIFY(form->Action("PrintAction")->isEnabled());
    struct Case {
      bool scheme, base, params, confirm;
      std::vector<int> expected;
    };
    // All three choices off: the options dialog and then nothing; one on: the
    // preview; cancelled: nothing, whatever the boxes show.
    for (const Case& c : {Case{false, false, false, true, {}}, Case{false, true, false, true, {0}},
                          Case{true, true, true, false, {}}}) {
      reports.clear();
      bool shown = false;
      dialogtest::AnswerModal<TPrintOptionsForm>([&](TPrintOptionsForm* options) {
        shown = true;
        options->SchemeCheck->setChecked(c.scheme);
        options->BaseCheck->setChecked(c.base);
        options->DBParamsCheckBox->setChecked(c.params);
        (c.confirm ? options->OkButton : options->CancelButton)->click();
      });
      form->Action("PrintAction")->trigger();
      QVERIFY(shown);
      QCOMPARE(reports, c.expected);
    }
    // The confirmed choices were kept: the last confirmed one had only "Параметры регистратора".
    QVERIFY(context_->AppConfig.PrintBaseConfig);
    QVERIFY(!context_->AppConfig.PrintScheme);
    QVERIFY(!context_->AppConfig.PrintDBParams);
    form->hide();
  }

  // Controller 4660's configuration was read; then controller 777 answers
  // behind the same port. "Чтение версии" says so and changes nothing of the
  // configuration: the panel shows its controller, and the one that
  // answered beside it.
  void aConnectToAnotherControllerLeavesTheConfigurationItsOwn() {
    sim::TOkvSimulator sim;
    const sim::TSimLKXController lkx = SimulatedLkx(sim);
    auto form = FormOnLine(sim);
    form->PortActiveItemClick();
    const std::string text = HoldFilledImage(sim);
    QCOMPARE(ReadControllerConfiguration(*context_), uint8_t{0});
    form->RefreshDeviceInfo();
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660"));

    sim.ReplaceController(777, std::string(text.size() / 2, '\0'));
    form->ReadVerActionExecute();
    QCOMPARE(form->Okv33042LKX().Eprom()->SerialNumber, uint16_t{4660});
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660 (подключён регистратор N 777)"));
    QCOMPARE(form->NetLabel()->text(), QStringLiteral("Сетевой адрес: 7"));
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QVERIFY2(QString::fromStdString(ui_->Shown[0]).startsWith(
                 QStringLiteral("Внимание: К порту подключён регистратор N 777, а открыта конфигурация регистратора "
                                "N 4660: она не изменена.")),
             ui_->Shown[0].c_str());
    // Once the port is closed no controller is connected, and the panel stops naming one.
    form->CommPort().SetActive(false);
    QTRY_COMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660"));
  }

  // Controller 777 behind the port of 4660's configuration: a full write
  // refused (a driver missing) leaves the configuration 4660's and the panel
  // names 777 beside it; one that went through makes the configuration 777's.
  void aFullWriteNamesTheControllerItMet() {
    sim::TOkvSimulator sim;
    const sim::TSimLKXController lkx = SimulatedLkx(sim);
    sim.SetVersionText("24.16X");
    auto form = FormOnLine(sim);
    form->PortActiveItemClick();
    const std::string text = HoldFilledImage(sim);
    QCOMPARE(ReadControllerConfiguration(*context_), uint8_t{0});
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660"));
    sim.ReplaceController(777, std::string(text.size() / 2, '\0'));
    {
      std::lock_guard lock(lkx.Service->Mutex);
      lkx.Service->Drivers = {};
    }
    ui_->Shown.clear();
    TNoSuite suite;
    WriteCommand(*context_, suite, true);
    QVERIFY2(ui_->Saw(kMissingDriverMessage), ui_->All().constData());
    QCOMPARE(form->Okv33042LKX().Eprom()->SerialNumber, uint16_t{4660});
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 4660 (подключён регистратор N 777)"));
    {
      std::lock_guard lock(lkx.Service->Mutex);
      lkx.Service->Drivers = {1, 5, 17, 57};
    }
    ui_->Shown.clear();
    WriteCommand(*context_, suite, true);
    QVERIFY2(ui_->Shown.empty(), ui_->All().constData());
    QCOMPARE(form->Okv33042LKX().Eprom()->SerialNumber, uint16_t{777});
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 777"));
    form->PortActiveItemClick();
    QTRY_VERIFY(!form->CommPort().Active());
    form->hide();
  }

  // A 3304.2LK answers a read: it is named by its edition, and the panel,
  // which now shows its version, shows no numbers of a configuration that
  // was never read, only those of the controller that answered.
  void aControllerOfAnotherEditionLeavesTheConfigurationNumbersUnread() {
    sim::TOkvSimulator sim;
    const sim::TSimLKXController lkx = SimulatedLkx(sim);
    {
      std::lock_guard lock(lkx.Service->Mutex);
      lkx.Service->Version = "24.16";
    }
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x09\x03\x07", 3));  // controller 777 at address 7
    auto form = FormOnLine(sim);
    form->PortActiveItemClick();
    ReadControllerConfiguration(*context_);
    QVERIFY2(ui_->All().contains("3304.2LK (версия 24.16)"), ui_->All().constData());
    QCOMPARE(form->Okv33042LKX().Eprom()->SerialNumber, uint16_t{0});
    QCOMPARE(form->SerialLabel()->text(), QStringLiteral("Серийный номер: 777"));
    QCOMPARE(form->NetLabel()->text(), QStringLiteral("Сетевой адрес: 7"));
    form->CommPort().SetActive(false);
  }

  void partialWriteSendsOnlyWhatChanged() {
    sim::TOkvSimulator sim;
    const sim::TSimLKXController lkx = SimulatedLkx(sim);
    sim.SetVersionText("24.16X");
    context_->ExpertMode = true;  // the image text read is kept
    auto form = FormOnLine(sim);
    QAction* partial = form->MenuItem("SetSchemeDiffItem");
    QVERIFY(!partial->isEnabled());  // the port is closed
    form->PortActiveItemClick();
    QTRY_VERIFY(partial->isEnabled());

    // The controller holds an image; it is read, one adapter changed, and only its record goes back.
    HoldFilledImage(sim);
    QCOMPARE(ReadControllerConfiguration(*context_), uint8_t{0});
    QVERIFY2(ui_->Shown.empty(), ui_->Shown.empty() ? "" : ui_->Shown.front().c_str());
    QCOMPARE(form->Okv33042LKX().Eprom()->TAdaptersEprom::AdapterCount(), 3);
    form->Okv33042LKX().Eprom()->GetSeriesAdapter(2)->NetAddr ^= 0x11;
    std::string built;
    form->Okv33042LKX().BuildImage(built);
    sim.ClearRequests();
    ui_->Answer = mb::IdOk;
    partial->trigger();
    QVERIFY2(ui_->Shown.size() == 1, ui_->All().constData());
    QCOMPARE(QString::fromStdString(ui_->Shown[0]), QStringLiteral("Подтверждение: Будет произведена частичная запись EPROM"));
    const std::string memory = sim.ReadMemory(sim::TSimMemory::Config, 0, built.size() / 2);
    QCOMPARE(hex::FromBytes(memory.substr(1536, built.size() / 2 - 1536)), built.substr(2 * 1536));
    // Only inside the adapter list: the header, bases and the rest were left as they were.
    int writes = 0;
    for (const auto& r : sim.Requests()) {
      if (r.Code() != 0x08) continue;
      ++writes;
      const int address = static_cast<uint8_t>(r.Command[1]) | static_cast<uint8_t>(r.Command[2]) << 8;
      QVERIFY2(address >= 1536 && address + static_cast<uint8_t>(r.Command[3]) <= 1536 + 3 * 32 + 1, r.CommandHex.c_str());
    }
    QVERIFY(writes > 0);
    form->PortActiveItemClick();
    QTRY_VERIFY(!form->CommPort().Active());
    form->hide();
  }

  void actionsAndShortcuts() {
    auto form = NewForm();
    QCOMPARE(form->Action("ReadAction")->text(), QStringLiteral("Чтение из регистратора"));
    QCOMPARE(form->Action("ReadAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
    QCOMPARE(form->Action("RestartAction")->text(), QStringLiteral("Перевод в рабочий режиv"));
    // Ctrl+Alt+S is the state monitor's alone.
    QCOMPARE(form->Action("RegStateAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+S")));
    QVERIFY(form->Action("StartTestAction")->shortcut().isEmpty());
    // Commands whose windows do not exist yet stay off.
    QVERIFY(!form->Action("AdaptersFormAction")->isEnabled());
    QVERIFY(!form->Action("TimeAction")->isEnabled());
    QVERIFY(form->Action("LoadAction")->isEnabled());
    QVERIFY(form->Action("SetArchBaseLimit")->isEnabled());
    QVERIFY(form->Action("RegenerateAction")->isEnabled());
    // Expert-only commands are hidden outside expert mode.
    form->Prepare(false, false);
    QVERIFY(!form->Action("SoftUpdateAction")->isVisible());
    QVERIFY(!form->Action("MakeNewRecordAction")->isVisible());
    QVERIFY(!form->Action("MakeNewRecordAction")->isEnabled());
    QVERIFY(!form->MenuItem("ElmarisItem")->isVisible());
    QVERIFY(form->ElmarisNameLabel()->text().isEmpty());
    QCOMPARE(form->MenuItem("ViewBase1")->text().left(2), QStringLiteral("1 "));
    QVERIFY(!form->Okv33042LKX().KeepLoadedImage);
    // Expert mode brings the service commands out.
    context_->ExpertMode = true;
    form->Prepare(false, false);
    QVERIFY(form->Action("MakeNewRecordAction")->isVisible());
    QVERIFY(form->Action("MakeNewRecordAction")->isEnabled());
    QVERIFY(form->MenuItem("TehnoModeItem")->isVisible());
    QVERIFY(form->Okv33042LKX().KeepLoadedImage);
    form->hide();
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
