// The suite's device windows in the main window, against a real suite
// database registered by the suite's tool and a logged-in session: adding
// devices from the configuration (one per ticked base, with their groups and
// comments), choosing a device to set the program up for it, and choosing
// the matching device for the group reorder.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QTreeWidget>
#include <QScopeGuard>
#include <QtTest>

#include <map>

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>

#include "app/app_context.h"
#include "app/secret_store.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/list_view_cr.h"
#include "app/ui/main_form.h"
#include "app/ui/one_line_edit.h"
#include "common/code_page.h"
#include "common/ini_document.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "link/socket_port.h"
#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_device_lists.h"
#include "suite/suite_devices.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/add_elmaris_dvc_form.h"
#include "suite/ui/busy_notice.h"
#include "suite/ui/elmaris_select_dlg.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/sel_elmaris_dev_form.h"
#include "suite/ui/suite_commands.h"
#include "suite/ui/suite_ui_support.h"
#include "plain_line_characters.h"

namespace {

using suite_fixture::TTempDir;
using suitetest::AnswerModal;

std::string Built(TOkv33042LKX& Device) {
  std::string image;
  Device.BuildImage(image);
  return image;
}

struct TGroup {
  std::string Name;
  int Position = 0;
};

// The captions a window showed itself with.
class TShownCaptions : public QObject {
 public:
  QStringList Captions;
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() == QEvent::Show) Captions << static_cast<QWidget*>(Watched)->windowTitle();
    return false;
  }
};

// Whether the suite's progress window said that the database is busy while
// a suite call waited, and whether its bar moved meanwhile (a bar without an
// end): looked at by a timer, which runs only while the windows are kept live.
class TBusyWatch {
 public:
  TBusyWatch() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TProgressForm*>(w); f != nullptr && f->isVisible() && f->BusyLabel->isVisible() &&
                                                         f->BusyLabel->text() == QString::fromUtf8(kSuiteBusyNotice)) {
          Said = true;
          if (f->ProgressBar->minimum() == 0 && f->ProgressBar->maximum() == 0) Moving = true;
        }
    });
    timer_.start();
  }
  bool Said = false;
  bool Moving = false;

 private:
  QTimer timer_;
};

}  // namespace

class SuiteDeviceWindowsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<suitetest::TSuiteMainWindow> main_;
  TAppContext* context_ = nullptr;
  TElmarisSuiteLink* suite_ = nullptr;
  TMainForm* form_ = nullptr;
  std::string db_, tmp_, oldTmp_;
  bool hadTmp_ = false;
  std::vector<bool> analysed_;
  std::string image_;  // the configuration the devices are made from
  std::function<void(int)> afterGroup_;  // in the action's thread, after each group it adds

  TOkv33042LKX& Controller() { return form_->Okv33042LKX(); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const auto& m : ui_->Shown) out.push_back(m.Text);
    return out;
  }

  // The devices of the database: name, BASE_NUM, groups.
  struct TStoredDevice {
    TSuiteId Id = -1;
    std::string Name;
    int Base = -1;
    std::string Settings;
    std::vector<TGroup> Groups;
  };
  std::vector<TStoredDevice> Stored() {
    std::vector<TStoredDevice> out;
    auto s = TSqliteSuiteAdmin(db_).Session();
    auto devices = s->Devices();
    for (int i = 0; i < devices->Count(); ++i) {
      auto d = devices->DeviceByIndex(i);
      TOkvDeviceSettings settings;
      settings.SetText(d->SettingsText());
      TStoredDevice stored{d->Id(), d->Name(), settings.BaseNum, d->SettingsText(), {}};
      auto groups = d->ParameterGroups();
      for (int g = 0; g < groups->Count(); ++g)
        stored.Groups.push_back({groups->GroupByIndex(g)->Name(), groups->GroupByIndex(g)->Position()});
      out.push_back(std::move(stored));
    }
    return out;
  }

  // "Добавить устройство": the user names and ticks Bases and confirms.
  void AddDevices(const std::vector<std::pair<int, QString>>& Bases, int Comments) {
    AnswerModal<TAddElmarisDvcForm>([Bases, Comments](TAddElmarisDvcForm* f) {
      // Names are kept between showings: only the ones given stay.
      for (int i = 0; i < 8; ++i) f->BaseModel->item(i, 1)->setText(QString());
      for (const auto& [base, name] : Bases) {
        f->BaseModel->item(base, 1)->setText(name);
        f->BaseModel->item(base, 0)->setCheckState(Qt::Checked);
      }
      f->CommentsRG->button(Comments)->click();
      f->Button1->click();
    });
    form_->Command("AddSuiteDeviceItem")->trigger();
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TTempDir>();
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    // The temporary images go to a folder of the test's own.
    tmp_ = *dir_ / "tmp";
    std::filesystem::create_directory(tmp_);
    const char* old = getenv("TMPDIR");
    hadTmp_ = old != nullptr;
    oldTmp_ = old != nullptr ? old : "";
    setenv("TMPDIR", tmp_.c_str(), 1);

    // The suite's own classes, with a look into the action after each group it adds.
    const auto afterGroup = [this](int Percent) {
      if (afterGroup_) afterGroup_(Percent);
    };
    TSuiteClassTable classes({
        {std::string(kSqliteDriverId), CreateSqliteSession, {}},
        {std::string(kOkvDeviceTypeId), {}, [afterGroup] { return CreateSqliteOkvDeviceObject(afterGroup); }},
    });
    main_ = std::make_unique<suitetest::TSuiteMainWindow>(dir_->Path(), std::move(classes));
    db_ = main_->Database;
    context_ = main_->Context.get();
    suite_ = main_->Suite.get();
    form_ = main_->Form.get();
    analysed_.clear();
    form_->AnalyseImage = [this](bool Place) {
      analysed_.push_back(Place);
      return true;
    };
    form_->HooksChanged();
    form_->Prepare(false, true);

    // Base 0 holds all nine adapters, base 1 every third one.
    Controller().ParseImage(suite_fixture::ImageWithBase(9, 1, 3), 0);
    QCOMPARE(Controller().LastResult().Code, 0);
    TOkv33042LKXEprom& e = *Controller().Eprom();
    e.Bases[0].DatabaseType = kBasePeriodic;
    std::fill(e.Bases[0].AdapterMask.begin(), e.Bases[0].AdapterMask.end(), 0);
    for (int a = 0; a < 9; ++a) e.Bases[0].AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    e.NetAddress = 17;
    e.SerialNumber = 4660;
    e.SetAdapterComment(3, "Насос 2");
    image_ = Built(Controller());
    Controller().SetDeviceId(1);
    context_->AppConfig.OkvPassword = "35383133343732";
    form_->CommPort().Settings().SetPortName("/dev/ttyS3");
    form_->CommPort().Settings().SetBaudRate(9600);
  }

  void cleanup() {
    afterGroup_ = nullptr;
    main_.reset();
    ui_.reset();
    if (hadTmp_) setenv("TMPDIR", oldTmp_.c_str(), 1); else unsetenv("TMPDIR");
    dir_.reset();
  }

  void commandsFollowTheSession() {
    for (const char* name : {"SelListAction", "AddSuiteDeviceItem", "SortSuiteAdaptersItem"})
      QVERIFY2(form_->Command(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(form_->MenuItem("SelListItem")->isEnabled());
    suite_->CloseSuiteSession();
    form_->UpdateActions();
    for (const char* name : {"SelListAction", "AddSuiteDeviceItem", "SortSuiteAdaptersItem"})
      QVERIFY2(!form_->Command(QString::fromLatin1(name))->isEnabled(), name);
    QCOMPARE(form_->Action("SelListAction")->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
  }

  void addFormOffersUsedBasesAndRefusesUnnamedOrTakenNames() {
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    ui_->Shown.clear();
    bool seen = false;
    AnswerModal<TAddElmarisDvcForm>([&](TAddElmarisDvcForm* f) {
      seen = true;
      // Bases 0 and 1 are used, the others not; a name kept for an unused base is emptied.
      for (int i = 0; i < 8; ++i) QCOMPARE(f->BaseModel->item(i, 0)->isEnabled(), i < 2);
      QCOMPARE(f->BaseModel->item(0, 1)->text(), QStringLiteral("Котельная"));
      QCOMPARE(f->BaseModel->item(0, 0)->checkState(), Qt::Unchecked);
      QVERIFY(!f->ModemCheckBox->isChecked());
      QVERIFY(!f->TelNumComboBox->isEnabled());
      // A base without a name cannot be ticked.
      f->BaseModel->item(1, 1)->setText(QString());
      f->BaseModel->item(1, 0)->setCheckState(Qt::Checked);
      QCOMPARE(f->BaseModel->item(1, 0)->checkState(), Qt::Unchecked);
      QCOMPARE(Messages(), std::vector<std::string>{"Введите название устройства"});
      // The name of an unticked row is compared as well; the window stays.
      f->BaseModel->item(1, 1)->setText(QStringLiteral("Новая"));
      f->BaseModel->item(1, 0)->setCheckState(Qt::Checked);
      f->Button1->click();
      QCOMPARE(Messages().back(), std::string("Устройство \"Котельная\" уже существует."));
      QVERIFY(f->isVisible());
      f->reject();
    });
    form_->Command("AddSuiteDeviceItem")->trigger();
    QVERIFY(seen);
    QCOMPARE(Stored().size(), size_t(1));
    QCOMPARE(analysed_, (std::vector<bool>{false, false}));
  }

  // A name another program stored with NUL (or an invisible character)
  // shows with a blank in its place; that name typed is taken already, so no
  // second device looks the same.
  void aNameStoredWithNulIsTakenAsItShows() {
    AddDevices({{0, QStringLiteral("ZxU")}}, 0);
    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open(db_.c_str(), &db), SQLITE_OK);
    QCOMPARE(sqlite3_exec(db, "UPDATE devices SET name = CAST(x'5A0055' AS TEXT)", nullptr, nullptr, nullptr),
             SQLITE_OK);
    sqlite3_close(db);
    QCOMPARE(Stored()[0].Name, std::string("Z\0U", 3));
    ui_->Shown.clear();
    AnswerModal<TAddElmarisDvcForm>([&](TAddElmarisDvcForm* f) {
      for (int i = 0; i < 8; ++i) f->BaseModel->item(i, 1)->setText(QString());
      f->BaseModel->item(0, 1)->setText(QStringLiteral("Z U"));
      f->BaseModel->item(0, 0)->setCheckState(Qt::Checked);
      f->Button1->click();
      QCOMPARE(Messages(), std::vector<std::string>{"Устройство \"Z U\" уже существует."});
      f->reject();
    });
    form_->Command("AddSuiteDeviceItem")->trigger();
    QCOMPARE(Stored().size(), size_t(1));
  }

  // A device's name pasted with a control character, NUL, a separator or an
  // invisible format character: the edit shows it as one line, blanks in
  // their place, and says so; the suite keeps that line, so no second device
  // can look the same.
  void aDeviceNameIsOneLineOfPlainText() {
    std::vector<QString> pasted;
    for (const auto& c : plainline::kForbiddenCharacters)
      pasted.push_back(QString::fromUtf8("Z" + std::string(c.Utf8) + "U"));
    pasted.push_back(QStringLiteral("Z") + QChar(0) + QStringLiteral("U") + QChar(0) + QStringLiteral("L"));
    QString problems;
    AnswerModal<TAddElmarisDvcForm>([&](TAddElmarisDvcForm* f) {
      for (int i = 0; i < 8; ++i) f->BaseModel->item(i, 1)->setText(QString());
      for (const QString& text : pasted) {
        f->BaseModel->item(0, 1)->setText(QString());
        const QModelIndex name = f->BaseModel->index(0, 1);
        f->BaseTreeView->setCurrentIndex(name);
        f->BaseTreeView->edit(name);
        auto* editor = f->BaseTreeView->viewport()->findChild<QLineEdit*>();
        if (editor == nullptr) {
          problems += QStringLiteral("no editor; ");
          break;
        }
        QGuiApplication::clipboard()->setText(text);
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
        const bool said = OneLineNotice(*editor) != nullptr;
        QTest::keyClick(editor, Qt::Key_Return);
        // The view takes the editor's text in once the key is handled.
        const bool taken = QTest::qWaitFor([&] { return !f->BaseModel->item(0, 1)->text().isEmpty(); },
                                           dialogtest::kWindowWaitMs);
        const QString kept = f->BaseModel->item(0, 1)->text();
        if (!taken || !said || !IsPlainText(kept.toStdString()) || !kept.startsWith(QStringLiteral("Z U")))
          problems += QStringLiteral("«%1» kept%2; ").arg(kept, said ? QString() : QStringLiteral(", not said"));
      }
      f->BaseModel->item(0, 0)->setCheckState(Qt::Checked);
      f->Button1->click();
    });
    form_->Command("AddSuiteDeviceItem")->trigger();
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    const auto stored = Stored();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].Name, std::string("Z U L"));
    // The suite itself takes no such name from any caller.
    auto session = TSqliteSuiteAdmin(db_).Session();
    TOkvDeviceSettings settings;
    for (const char* name : {"Z\tU", "Z\xE2\x80\xAEU"})
      QVERIFY_THROWS_EXCEPTION(ESuiteError, CreateSuiteDeviceRecord(*session, settings, 0, name));
    QCOMPARE(Stored().size(), size_t(1));
  }

  void addFormMakesOneDevicePerTickedBaseWithGroupsAndComments() {
    AddDevices({{0, QStringLiteral("Котельная")}, {1, QStringLiteral("Котельная (сут.)")}}, 1);
    QVERIFY(Messages().empty());
    const auto stored = Stored();
    QCOMPARE(stored.size(), size_t(2));
    QCOMPARE(stored[0].Name, std::string("Котельная"));
    QCOMPARE(stored[0].Base, 0);
    QCOMPARE(stored[0].Groups.size(), size_t(9));
    QCOMPARE(stored[0].Groups[3].Name, std::string("Насос 2"));
    QCOMPARE(stored[1].Name, std::string("Котельная (сут.)"));
    QCOMPARE(stored[1].Base, 1);
    QCOMPARE(stored[1].Groups.size(), size_t(3));
    QCOMPARE(stored[1].Groups[1].Name, std::string("Насос 2"));
    for (const auto& d : stored) {
      QVERIFY(d.Settings.find("35383133343732") == std::string::npos);
      QVERIFY(d.Settings.find("/dev/ttyS3") != std::string::npos);
    }
    // No temporary image is left behind.
    QVERIFY(std::filesystem::is_empty(tmp_));

    // An image that cannot be written makes no device and says why.
    setenv("TMPDIR", (*dir_ / "missing").c_str(), 1);
    AddDevices({{0, QStringLiteral("Третья")}}, 0);
    QCOMPARE(Stored().size(), size_t(2));
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка"));
  }

  // Base 1 taken out of use and confirmed: base 2 is base 1 now, as the
  // controller keeps it once written, and the device made for it names it
  // so; the matching choice by base 1 finds the device and the reorder
  // compares the same adapters.
  void aDeviceAddedAfterABaseWentOutOfUseNamesItsBaseAsTheControllerKeepsIt() {
    TOkv33042LKXEprom& e = *Controller().Eprom();
    e.Bases[0].DatabaseType = kBaseUnused;
    e.PackBasesInUse();  // "Подтвердить"
    AddDevices({{0, QStringLiteral("Насосная")}}, 1);
    QVERIFY(Messages().empty());
    const auto stored = Stored();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].Base, 0);
    QCOMPARE(stored[0].Groups.size(), size_t(3));
    QCOMPARE(stored[0].Groups[1].Name, std::string("Насос 2"));

    for (const bool byBase : {true, false}) {
      int base = -1;
      AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* f) {
        if (f->BaseNumCheckBox->isChecked() != byBase) f->BaseNumCheckBox->click();
        if (byBase) {
          QVERIFY(!f->BaseNumButtons->button(1)->isEnabledTo(f->BaseNumRadioGroup));
          f->BaseNumButtons->button(0)->click();
        }
        QCOMPARE(f->AdListModel->rowCount(), 1);
        QCOMPARE(f->AdListModel->item(0, 3)->text(), QStringLiteral("1"));
        f->OKButton->click();
        base = f->BaseIndex;
      });
      form_->Command("SortSuiteAdaptersItem")->trigger();
      QCOMPARE(base, 0);
      // Nothing moved: the reorder ends without a word.
      QCOMPARE(Messages(), std::vector<std::string>{});
      QCOMPARE(Controller().Eprom()->CurrentBase, 0);
    }
  }

  void aStopWhileAddingLeavesNoTraceAndTheNameFree() {
    // The action holds after its first group until "Прервать" has been pressed.
    std::mutex mutex;
    std::condition_variable cv;
    bool reached = false, released = false;
    afterGroup_ = [&](int) {
      std::unique_lock lock(mutex);
      reached = true;
      cv.notify_all();
      cv.wait(lock, [&] { return released; });
    };
    bool stopped = false;
    dialogtest::AnswerModal<TProgressForm>([&](TProgressForm* p) {
      {
        std::unique_lock lock(mutex);
        QVERIFY(cv.wait_for(lock, std::chrono::seconds(30), [&] { return reached; }));
      }
      p->BreakBtn->click();
      stopped = true;
      std::lock_guard lock(mutex);
      released = true;
      cv.notify_all();
    });
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    QVERIFY(stopped);
    afterGroup_ = nullptr;
    QVERIFY(Messages().empty());
    QVERIFY(Stored().empty());
    const TSuiteCounts counts = TSqliteSuiteAdmin(db_).Counts();
    QCOMPARE(counts.Groups + counts.Parameters + counts.Measures, 0);

    // The same name is free again.
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    QVERIFY(Messages().empty());
    const auto stored = Stored();
    QCOMPARE(stored.size(), size_t(1));
    QCOMPARE(stored[0].Name, std::string("Котельная"));
    QCOMPARE(stored[0].Groups.size(), size_t(9));
  }

  // Another copy of the program adds a device of the same name while the
  // window is open: OK says the name is taken and the window stays.
  void aNameTakenMeanwhileKeepsTheAddWindowOpen() {
    bool seen = false;
    AnswerModal<TAddElmarisDvcForm>([&](TAddElmarisDvcForm* f) {
      seen = true;
      f->BaseModel->item(0, 1)->setText(QStringLiteral("Котельная"));
      f->BaseModel->item(0, 0)->setCheckState(Qt::Checked);
      auto other = TSqliteSuiteAdmin(db_).Session();
      TOkvDeviceSettings settings;
      QVERIFY(CreateSuiteDeviceRecord(*other, settings, 0, "Котельная"));
      f->Button1->click();
      QCOMPARE(Messages(), std::vector<std::string>{"Устройство \"Котельная\" уже существует."});
      QVERIFY(f->isVisible());
      f->reject();
    });
    form_->Command("AddSuiteDeviceItem")->trigger();
    QVERIFY(seen);
    QCOMPARE(Stored().size(), size_t(1));
    QVERIFY(Stored().at(0).Groups.empty());
  }

  void aLockedDatabaseAddsNothingAndSaysWhichDevice() {
    {
      suite_fixture::THeldWriteLock lock(db_);
      TBusyWatch watch;
      AddDevices({{0, QStringLiteral("Котельная")}}, 0);
      QVERIFY(watch.Said);
    }
    QVERIFY(!ProgressForm->isVisible());
    QCOMPARE(Messages(), std::vector<std::string>{
                             "Устройство \"Котельная\" не добавлено.\nБаза данных комплекса занята другой программой."});
    QVERIFY(Stored().empty());
    ui_->Shown.clear();
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    QVERIFY(Messages().empty());
    QCOMPARE(Stored().size(), size_t(1));
  }

  void selectionSetsTheProgramUpForTheChosenDevice() {
    AddDevices({{0, QStringLiteral("Котельная")}, {1, QStringLiteral("Насосная")}}, 1);
    // Another configuration and other settings meanwhile.
    TOkv33042LKX blank;
    Controller().ParseImage(Built(blank), 0);
    context_->AppConfig.Port = "/dev/ttyS0";
    context_->AppConfig.Speed = 19200;
    analysed_.clear();

    AnswerModal<TElmarisSelectDlg>([](TElmarisSelectDlg* d) {
      QCOMPARE(d->TreeView1->topLevelItemCount(), 2);
      QCOMPARE(d->TreeView1->topLevelItem(0)->text(0), QStringLiteral("Котельная"));
      d->TreeView1->setCurrentItem(d->TreeView1->topLevelItem(1));
      QCOMPARE(d->DetailsStaticText->text(),
               QStringLiteral("Порт /dev/ttyS3.\nСкорость: 9600, номер абонента: 17, протокол: ASCII."));
      d->CommentsRG->button(1)->click();
      d->OKBtn->click();
    });
    form_->Action("SelListAction")->trigger();
    QCOMPARE(form_->ElmarisNameLabel()->text(), QStringLiteral("Насосная"));
    QCOMPARE(Built(Controller()), image_);
    QCOMPARE(Controller().Eprom()->GetAdapterComment(3), std::string("Насос 2"));
    QCOMPARE(Controller().DeviceId(), 17);
    QCOMPARE(context_->AppConfig.Port, std::string("/dev/ttyS3"));
    QCOMPARE(context_->AppConfig.Speed, 9600);
    QCOMPARE(context_->AppConfig.OkvPassword, std::string("35383133343732"));
    QCOMPARE(analysed_, std::vector<bool>{false});
    IniDocument saved;
    QVERIFY(saved.Load(context_->SettingsFile).ok);
    QCOMPARE(saved.ReadString("Config", "Port"), std::string("/dev/ttyS3"));

    // The list is built once; "Обновить" reads it again, "Сортировать" orders it by name.
    {
      auto s = TSqliteSuiteAdmin(db_).Session();
      auto d = s->Devices()->NewDevice();
      d->SetName("Баня");
      d->SetTypeText(std::string(kOkvDeviceTypeText));
      d->SetTypeId(std::string(kOkvDeviceTypeId));
      d->Store();
    }
    AnswerModal<TElmarisSelectDlg>([](TElmarisSelectDlg* d) {
      QCOMPARE(d->TreeView1->topLevelItemCount(), 2);
      d->RefreshItem->trigger();
      QCOMPARE(d->TreeView1->topLevelItemCount(), 3);
      QCOMPARE(d->TreeView1->topLevelItem(2)->text(0), QStringLiteral("Баня"));
      d->SortItem->trigger();
      QVERIFY(d->SortItem->isChecked());
      QCOMPARE(d->TreeView1->topLevelItem(0)->text(0), QStringLiteral("Баня"));
      d->CancelBtn->click();
    });
    form_->Action("SelListAction")->trigger();
    QCOMPARE(form_->ElmarisNameLabel()->text(), QStringLiteral("Насосная"));
    QCOMPARE(analysed_, std::vector<bool>{false});

    // The matching choice proposes the base applied last.
    AnswerModal<TSelElmarisDevForm>([](TSelElmarisDevForm* f) {
      QCOMPARE(f->BaseNumButtons->checkedId(), 1);
      f->reject();
    });
    form_->Command("SortSuiteAdaptersItem")->trigger();
  }

  void aDeviceRecordWithABaseOutsideTheImageIsRefused() {
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    for (long long wrong : {9LL, -1LL, 4294967296LL}) {
      {
        auto device = TSqliteSuiteAdmin(db_).Session()->Devices()->DeviceById(Stored().at(0).Id);
        TMemIniFileEx settings;
        settings.SetText(device->SettingsText());
        settings.WriteInteger(kPropertiesSection, "BASE_NUM", wrong);
        device->SetSettingsText(settings.GetText());
        device->Store();
      }
      const std::string before = Stored().at(0).Settings;
      for (const char* command : {"SortSuiteAdaptersItem", "EditSuiteConfigItem"}) {
        ui_->Shown.clear();
        bool chosen = false;
        AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* f) {
          if (f->BaseNumCheckBox->isChecked()) f->BaseNumCheckBox->click();
          QCOMPARE(f->AdListModel->rowCount(), 1);
          // The record's value as it stands, whole: no base of the list.
          QCOMPARE(f->AdListModel->item(0, 3)->text(), QStringLiteral("BASE_NUM=%1").arg(wrong));
          const QString text = f->AdListModel->item(0, 3)->text();
          QVERIFY(f->AdListView->fontMetrics().horizontalAdvance(text) + 8 <= f->AdListView->columnWidth(3));
          chosen = true;
          f->OKButton->click();
        });
        form_->Command(command)->trigger();
        QVERIFY2(chosen, command);
        QCOMPARE(Messages(), std::vector<std::string>{std::string(kBadBaseMessage)});
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QCOMPARE(Stored().at(0).Settings, before);
        QCOMPARE(Stored().at(0).Groups.size(), size_t(9));
      }
    }
  }

  // "Сортировать адаптеры" while another program writes to the database: the
  // progress window is up through the wait, the message says the adapters
  // were not sorted and why, and nothing changes until the next try.
  void aBusyDatabaseSortsNothingAndSaysSo() {
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    auto& adapters = Controller().Eprom()->Adapters;
    std::swap(adapters[1], adapters[2]);
    const auto groups = [this] {
      std::vector<std::pair<std::string, int>> out;
      const auto stored = Stored();
      for (const auto& g : stored.at(0).Groups) out.emplace_back(g.Name, g.Position);
      return out;
    };
    const auto before = groups();
    const std::string settings = Stored().at(0).Settings;
    const auto choose = [] {
      AnswerModal<TSelElmarisDevForm>([](TSelElmarisDevForm* f) {
        QCOMPARE(f->AdListModel->rowCount(), 1);
        f->OKButton->click();
      });
    };
    TShownCaptions shown;
    EnsureProgressForm(form_).installEventFilter(&shown);
    ui_->Shown.clear();
    {
      suite_fixture::THeldWriteLock lock(db_);
      choose();
      TBusyWatch watch;
      form_->Command("SortSuiteAdaptersItem")->trigger();
      QVERIFY(watch.Said);
    }
    QCOMPARE(Messages(), std::vector<std::string>{
                             "Адаптеры не отсортированы.\nБаза данных комплекса занята другой программой."});
    QCOMPARE(shown.Captions, QStringList{QStringLiteral("Сортировка групп параметров")});
    QVERIFY(!ProgressForm->isVisible());
    QVERIFY(ProgressForm->BreakBtn->isEnabled());
    QCOMPARE(groups(), before);
    QCOMPARE(Stored().at(0).Settings, settings);

    ui_->Shown.clear();
    choose();
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QVERIFY(Messages().empty());
    QVERIFY(groups() != before);
    QVERIFY(Stored().at(0).Settings != settings);
  }

  // Another program holds a database kept with a rollback journal against
  // readers too while each suite command opens its window: every command
  // ends with the reason, the program stays up, and once the other program
  // is done the commands open their windows again.
  void aDatabaseHeldAgainstReadersEndsEachCommandWithItsReason() {
    AddDevices({{0, QStringLiteral("Котельная")}}, 0);
    suite_->CloseSuiteSession();
    QVERIFY(suite_fixture::ExecOnFile(db_, "PRAGMA journal_mode = DELETE"));
    std::string section;
    QVERIFY(suite_->OpenSuiteSession(section));
    form_->UpdateActions();
    const std::string before = Stored().at(0).Settings;
    const QStringList commands = {"SortSuiteAdaptersItem", "EditSuiteConfigItem", "AddSuiteDeviceItem",
                                  "SelListAction"};
    // What each says was not done, on the first line.
    const std::map<QString, std::string> notDone = {{"SortSuiteAdaptersItem", "Список устройств не составлен.\n"},
                                                    {"EditSuiteConfigItem", "Список устройств не составлен.\n"},
                                                    {"AddSuiteDeviceItem", "Устройства не добавлены.\n"},
                                                    {"SelListAction", "Список устройств не составлен.\n"}};
    // A window that opened over the held file is closed and counted: none may.
    int opened = 0;
    QTimer closer;
    closer.setInterval(10);
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
        ++opened;
        d->done(QDialog::Rejected);
      }
    });
    closer.start();
    {
      suite_fixture::THeldWriteLock lock(db_, "BEGIN EXCLUSIVE");
      for (const QString& command : commands) {
        ui_->Shown.clear();
        TBusyWatch watch;
        form_->Command(command)->trigger();
        // The wait shows a moving bar, whichever window says it.
        QVERIFY2(watch.Said && watch.Moving, qPrintable(command));
        QVERIFY2(ui_->Shown.size() == 1, qPrintable(command));
        QVERIFY2(ui_->Shown[0].Text.find("База данных комплекса занята другой программой.") != std::string::npos,
                 ui_->Shown[0].Text.c_str());
        QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка"));
        QVERIFY2(ui_->Shown[0].Text.starts_with(notDone.at(command)), ui_->Shown[0].Text.c_str());
        QCOMPARE(opened, 0);
        QVERIFY(form_->Command(command)->isEnabled());
      }
    }
    closer.stop();
    QCOMPARE(Stored().at(0).Settings, before);
    ui_->Shown.clear();
    for (const QString& command : commands) {
      bool shown = false;
      const auto answer = [&shown](QDialog* d) {
        shown = true;
        d->reject();
      };
      if (command == "AddSuiteDeviceItem")
        AnswerModal<TAddElmarisDvcForm>(answer);
      else if (command == "SelListAction")
        AnswerModal<TElmarisSelectDlg>(answer);
      else
        AnswerModal<TSelElmarisDevForm>(answer);
      form_->Command(command)->trigger();
      QVERIFY2(shown, qPrintable(command));
    }
    QVERIFY(Messages().empty());
  }

  // Another program takes the database, against readers too, while a
  // command's window is open: "Выбрать" in the device choice, OK in the
  // matching choice of the edition. The wait shows a moving bar; the message
  // says what was not done and, on a line of its own, why, under "Ошибка";
  // and nothing on screen changes: the main window's label, its
  // configuration, the controller's address and the program's settings.
  void aCommandRefusedAfterItsWindowOpenedChangesNothing() {
    AddDevices({{0, QStringLiteral("Котельная")}, {1, QStringLiteral("Насосная")}}, 0);
    suite_->CloseSuiteSession();
    QVERIFY(suite_fixture::ExecOnFile(db_, "PRAGMA journal_mode = DELETE"));
    std::string section;
    QVERIFY(suite_->OpenSuiteSession(section));
    form_->UpdateActions();
    AnswerModal<TElmarisSelectDlg>([](TElmarisSelectDlg* d) {
      d->TreeView1->setCurrentItem(d->TreeView1->topLevelItem(0));
      d->OKBtn->click();
    });
    form_->Action("SelListAction")->trigger();
    QCOMPARE(form_->ElmarisNameLabel()->text(), QStringLiteral("Котельная"));
    // The configuration and settings the user has now.
    Controller().Eprom()->NetAddress = 99;
    Controller().SetDeviceId(5);
    context_->AppConfig.Port = "/dev/ttyS0";
    const std::string image = Built(Controller());

    struct TCase {
      const char* Command;
      const char* Message;
    };
    const std::string busy = "База данных комплекса занята другой программой.";
    for (const TCase& c : {TCase{"SelListAction", "Прибор не выбран."},
                           TCase{"EditSuiteConfigItem", "Список изменений не составлен."}}) {
      std::optional<suite_fixture::THeldWriteLock> lock;
      if (std::string(c.Command) == "SelListAction") {
        AnswerModal<TElmarisSelectDlg>([&lock, this](TElmarisSelectDlg* d) {
          d->TreeView1->setCurrentItem(d->TreeView1->topLevelItem(1));
          lock.emplace(db_, "BEGIN EXCLUSIVE");
          d->OKBtn->click();
        });
      } else {
        AnswerModal<TSelElmarisDevForm>([&lock, this](TSelElmarisDevForm* f) {
          QVERIFY(f->OKButton->isEnabled());
          lock.emplace(db_, "BEGIN EXCLUSIVE");
          f->OKButton->click();
        });
      }
      ui_->Shown.clear();
      TBusyWatch watch;
      form_->Command(QString::fromLatin1(c.Command))->trigger();
      lock.reset();
      QCOMPARE(form_->ElmarisNameLabel()->text(), QStringLiteral("Котельная"));
      QCOMPARE(Built(Controller()), image);
      QCOMPARE(Controller().DeviceId(), 5);
      QCOMPARE(context_->AppConfig.Port, std::string("/dev/ttyS0"));
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QVERIFY2(watch.Said && watch.Moving, c.Command);
      QCOMPARE(Messages(), std::vector<std::string>{c.Message + ("\n" + busy)});
      QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка"));
    }
  }

  // Base 1 hourly and base 2 daily over the same adapters, a device for
  // each; the hourly base taken out of use. Both commands refuse the hourly
  // base's device in the same words, naming both bases, and the suite stays
  // as it was; for the daily base's device both ask to follow its base, now
  // base 1: «Нет» changes nothing, and the sort's «Да» sorts it by base 1,
  // where it counts from then on.
  void theSortDecidesTheDevicesBaseAsTheEditionDoes() {
    TOkv33042LKXEprom& e = *Controller().Eprom();
    for (int b = 0; b < kLKBaseCount; ++b) {
      TDatabaseDesc& d = e.Bases[static_cast<size_t>(b)];
      if (b > 1) {
        d.DatabaseType = kBaseUnused;
        continue;
      }
      d = e.Bases[0];
      d.DatabaseType = kBasePeriodic;
      d.PeriodCode = 1;
      d.PeriodUnit = b == 0 ? 3 : 2;  // hourly, daily
    }
    AddDevices({{0, QStringLiteral("Часовая")}, {1, QStringLiteral("Суточная")}}, 0);
    QVERIFY(Messages().empty());
    e.Bases[0].DatabaseType = kBaseUnused;
    e.PackBasesInUse();  // "Подтвердить"
    const auto before = Stored();
    QCOMPARE(before.size(), size_t(2));
    const auto choose = [](int Row) {
      AnswerModal<TSelElmarisDevForm>([Row](TSelElmarisDevForm* f) {
        if (f->BaseNumCheckBox->isChecked()) f->BaseNumCheckBox->click();
        if (f->SerNumCheckBox->isChecked()) f->SerNumCheckBox->click();
        QCOMPARE(f->AdListModel->rowCount(), 2);
        f->AdListView->setCurrentIndex(f->AdListModel->index(Row, 0));
        f->OKButton->click();
      });
    };
    const auto sameDevices = [](const std::vector<TStoredDevice>& A, const std::vector<TStoredDevice>& B) {
      if (A.size() != B.size()) return false;
      for (size_t i = 0; i < A.size(); ++i) {
        if (A[i].Settings != B[i].Settings || A[i].Groups.size() != B[i].Groups.size()) return false;
        for (size_t g = 0; g < A[i].Groups.size(); ++g)
          if (A[i].Groups[g].Name != B[i].Groups[g].Name || A[i].Groups[g].Position != B[i].Groups[g].Position)
            return false;
      }
      return true;
    };

    std::string refusal;
    for (const char* command : {"SortSuiteAdaptersItem", "EditSuiteConfigItem"}) {
      ui_->Shown.clear();
      choose(0);
      form_->Command(command)->trigger();
      QCOMPARE(ui_->Shown.size(), size_t(1));
      QVERIFY2(ui_->Shown[0].Text.find("база 1 открытой конфигурации — прежняя база 2") != std::string::npos,
               ui_->Shown[0].Text.c_str());
      QCOMPARE(ui_->Shown[0].Caption, std::string("Внимание"));
      if (refusal.empty()) refusal = ui_->Shown[0].Text;
      QCOMPARE(ui_->Shown[0].Text, refusal);
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QVERIFY(sameDevices(Stored(), before));
    }

    ui_->Answer = mb::IdNo;
    for (const char* command : {"SortSuiteAdaptersItem", "EditSuiteConfigItem"}) {
      ui_->Shown.clear();
      choose(1);
      form_->Command(command)->trigger();
      QCOMPARE(ui_->Shown.size(), size_t(1));
      const std::string& asked = ui_->Shown[0].Text;
      QVERIFY2(asked.find("в базе 1 (базы перенумерованы)") != std::string::npos, asked.c_str());
      QVERIFY2(asked.find("Его группы сохранят свои данные, а устройство будет числиться за базой 1.") !=
                   std::string::npos,
               asked.c_str());
      QCOMPARE(ui_->Shown[0].Caption, std::string("Подтверждение"));
      // A Return alone carries no device to another base.
      QCOMPARE(ui_->Shown[0].Flags & mb::DefButton2, mb::DefButton2);
      QVERIFY(QApplication::activeModalWidget() == nullptr);
      QVERIFY(sameDevices(Stored(), before));
    }

    // A base that lost an adapter as well: the sort cannot go through, and
    // says so without asking first.
    {
      const std::vector<uint8_t> mask = e.Bases[0].AdapterMask;
      e.Bases[0].AdapterMask[0] &= static_cast<uint8_t>(~1u);
      ui_->Answer = mb::IdYes;
      ui_->Shown.clear();
      choose(1);
      form_->Command("SortSuiteAdaptersItem")->trigger();
      QCOMPARE(Messages(), std::vector<std::string>{"Количество приборов отличается"});
      QCOMPARE(ui_->Shown.size(), size_t(1));
      QVERIFY(sameDevices(Stored(), before));
      e.Bases[0].AdapterMask = mask;
    }

    ui_->Answer = mb::IdYes;
    ui_->Shown.clear();
    choose(1);
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QCOMPARE(ui_->Shown.size(), size_t(1));  // the question, and nothing after it
    const auto after = Stored();
    QCOMPARE(after[1].Base, 0);
    QCOMPARE(after[1].Groups.size(), before[1].Groups.size());
    for (size_t g = 0; g < after[1].Groups.size(); ++g) QCOMPARE(after[1].Groups[g].Name, before[1].Groups[g].Name);
    QCOMPARE(after[0].Settings, before[0].Settings);
    // Its own base from now on: sorted again without a word.
    ui_->Shown.clear();
    choose(1);
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QVERIFY(Messages().empty());
  }

  void matchingChoiceFiltersAndGivesTheReorderItsDeviceAndBase() {
    AddDevices({{0, QStringLiteral("Котельная")}, {1, QStringLiteral("Насосная")}}, 0);
    TSuiteId chosen = -1;
    int base = -1;
    AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* f) {
      for (int i = 0; i < 8; ++i) QCOMPARE(f->BaseNumButtons->button(i)->isEnabledTo(f->BaseNumRadioGroup), i < 2);
      QCOMPARE(f->SerNumLabel->text(), QStringLiteral("(4660)"));
      QCOMPARE(f->AdListModel->rowCount(), 2);
      QCOMPARE(f->AdListModel->item(1, 3)->text(), QStringLiteral("2"));
      QCOMPARE(f->AdListModel->item(1, 2)->text(), QStringLiteral("17"));
      f->BaseNumCheckBox->click();
      QCOMPARE(f->AdListModel->rowCount(), 1);
      QCOMPARE(f->AdListModel->item(0, 0)->text(), QStringLiteral("Котельная"));
      f->BaseNumButtons->button(1)->click();
      QCOMPARE(f->AdListModel->item(0, 0)->text(), QStringLiteral("Насосная"));
      f->BaseNumButtons->button(0)->click();
      f->OKButton->click();
      chosen = f->DeviceId;
      base = f->BaseIndex;
    });
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QCOMPARE(base, 0);
    QCOMPARE(chosen, Stored().at(0).Id);
    // Nothing moved: the reorder ends without a word.
    QVERIFY(Messages().empty());

    // With the base filter off the row's base is taken; a base that lost an adapter is refused.
    Controller().Eprom()->Bases[1].AdapterMask[0] &= static_cast<uint8_t>(~1u);
    AnswerModal<TSelElmarisDevForm>([&](TSelElmarisDevForm* f) {
      f->BaseNumCheckBox->click();
      QVERIFY(!f->BaseNumRadioGroup->isEnabled());
      f->AdListView->setCurrentIndex(f->AdListModel->index(1, 0));
      f->OKButton->click();
      base = f->BaseIndex;
    });
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QCOMPARE(base, 1);
    QCOMPARE(Messages(), std::vector<std::string>{"Количество приборов отличается"});

    // Without periodic, archive or on-change bases there is nothing to choose.
    for (auto& b : Controller().Eprom()->Bases)
      if (b.DatabaseType != kBaseUnused) b.DatabaseType = kBaseJournal;
    ui_->Shown.clear();
    form_->Command("SortSuiteAdaptersItem")->trigger();
    QCOMPARE(Messages(), std::vector<std::string>{"Нет периодических и архивных баз"});
    QVERIFY(QApplication::activeModalWidget() == nullptr);
  }
};

QTEST_MAIN(SuiteDeviceWindowsTest)
#include "suite_device_windows_test.moc"
