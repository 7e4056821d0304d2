// The program's number edits, decimal and hexadecimal, in every window that
// has them: a number typed above an edit's maximum becomes the maximum, never
// a number cut short by the keystroke that went over. The first rows are the
// cases met in use; the rest type a number above the maximum into every
// number edit of every window.
#include <QAbstractSpinBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/ui/arch_base_lim_form.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/spin_edit.h"
#include "app/ui/dump_form.h"
#include "app/ui/port_config_form.h"
#include "common/ini_document.h"
#include "bases/bases_fixture.h"
#include "bases/ui/block_table_form.h"
#include "bases/ui/data_base_form.h"
#include "bases/ui/db_conf_form.h"
#include "editions/okv33042_lkx.h"
#include "link/serial_port.h"
#include "scheme/scheme_test_support.h"
#include "scheme/ui/config_imports.h"
#include "scheme/ui/intervals_frame.h"
#include "scheme/ui/okv_config_form.h"
#include "scheme/ui/preview_form.h"
#include "scheme/ui/report_form.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_ui_support.h"
#include "scripts/ui/gprs_settings_form.h"
#include "scripts/ui/modem_settings_form.h"
#include "scripts/ui/paas_form.h"
#include "scripts/ui/route_frame_editor_form.h"
#include "scripts/ui/route_template_form.h"
#include "scripts/ui/sender_form.h"
#include "scripts/ui/term_form.h"
#include "service/ui/pass_through_forms.h"
#include "service/ui/timer_form.h"
#include "service/ui/update_form.h"
#include "service/ui/ztk_explorer_form.h"

namespace {

using Spin = QAbstractSpinBox*;

// Typing as the keyboard does it: the whole text selected, then one
// character at a time through the edit's validation.
void Type(Spin Edit, const QString& Text) {
  auto* line = Edit->findChild<QLineEdit*>();
  line->selectAll();
  for (QChar c : Text) line->insert(QString(c));
}

qlonglong ValueOf(Spin Edit) {
  if (auto* s = qobject_cast<QSpinBox*>(Edit)) return s->value();
  if (auto* s = qobject_cast<QDoubleSpinBox*>(Edit)) return static_cast<qlonglong>(s->value());
  return static_cast<TRxSpinEdit*>(Edit)->Value();
}

qlonglong MaximumOf(Spin Edit) {
  if (auto* s = qobject_cast<QSpinBox*>(Edit)) return s->maximum();
  if (auto* s = qobject_cast<QDoubleSpinBox*>(Edit)) return static_cast<qlonglong>(s->maximum());
  return static_cast<TRxSpinEdit*>(Edit)->Maximum();
}

int BaseOf(Spin Edit) {
  if (auto* s = qobject_cast<QSpinBox*>(Edit)) return s->displayIntegerBase();
  if (auto* s = qobject_cast<TRxSpinEdit*>(Edit)) return s->Hex() ? 16 : 10;
  return 10;
}

// The maximum plus one, then one digit more: above the maximum, and cut at
// the keystroke that goes over it would leave a number below the maximum.
QString AboveMaximum(Spin Edit) {
  const auto next = static_cast<quint64>(MaximumOf(Edit)) + 1;
  return QString::number(next, BaseOf(Edit)).toUpper() + QStringLiteral("1");
}

bool IsNumberEdit(QObject* Object) {
  return qobject_cast<QSpinBox*>(Object) || qobject_cast<QDoubleSpinBox*>(Object) ||
         qobject_cast<TRxSpinEdit*>(Object);
}

// What an edit keeps of a number it is given: the nearest of its kept values,
// or its range's end for a number past the range, as a typed number goes.
qlonglong KeptOf(const QSpinBox& Edit, qlonglong Given) {
  if (const auto* t = qobject_cast<const TSpinEdit*>(&Edit); t && !t->KeptValues().Empty())
    return t->KeptValues().Nearest(Given);
  return std::clamp<qlonglong>(Given, Edit.minimum(), Edit.maximum());
}

// The name a row gives an edit: its object name, else its place among the
// window's number edits.
QString EditName(Spin Edit, int Index) {
  return Edit->objectName().isEmpty() ? QStringLiteral("#%1").arg(Index) : Edit->objectName();
}

}  // namespace

class NumberEditsTest : public QObject {
  Q_OBJECT

  dialogtest::TTempDir dir_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<TOkv33042LKX> device_;
  TPort port_;
  TNoSuite suite_;
  TOkv33042LKXEprom image_;
  std::vector<std::pair<QString, std::unique_ptr<QWidget>>> windows_;

  template <class W>
  W* Window() const {
    for (const auto& [name, window] : windows_)
      if (auto* w = qobject_cast<W*>(window.get())) return w;
    return nullptr;
  }
  template <class W>
  W* Add(const char* Name, std::unique_ptr<W> Window) {
    W* w = Window.get();
    windows_.emplace_back(QString::fromUtf8(Name), std::move(Window));
    return w;
  }
  // Every window that restores values from the settings file, made over File.
  std::vector<std::unique_ptr<QWidget>> OpenRestoringWindows(const std::string& File) {
    const std::string settings = context_->SettingsFile;
    context_->SettingsFile = File;
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<TRouteFrameEditorForm>(File));
    windows.push_back(std::make_unique<TRouteTemplateForm>(File));
    windows.push_back(std::make_unique<TTermForm>(port_, device_.get(), File));
    windows.push_back(std::make_unique<TSenderForm>(File, nullptr));
    windows.push_back(std::make_unique<TGPRSSettingsForm>(File, nullptr));
    windows.push_back(std::make_unique<TModInitFrameParamForm>(File));
    windows.push_back(std::make_unique<TDumpForm>(*context_));
    windows.push_back(std::make_unique<TZTKExplorerForm>(*context_, nullptr));
    windows.push_back(std::make_unique<TEchoModeOnForm>(*context_));
    windows.push_back(std::make_unique<TTransOptionsForm>(*context_));
    context_->SettingsFile = settings;
    return windows;
  }

 private slots:
  void initTestCase() {
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    context_ = std::make_unique<TAppContext>(dir_.File("key"));
    context_->SettingsFile = dir_.File("tunedesk.ini");
    device_ = std::make_unique<TOkv33042LKX>();
    context_->SetCurrentDevice(device_.get());
    const std::string settings = context_->SettingsFile;

    // Base 1 periodic, polled once an hour; a module with a hexadecimal buffer address.
    basestest::AddAdapters(image_, 1);
    TDatabaseDesc& hourly = basestest::UseBase(image_, 0, kBasePeriodic, kMemRam, 100);
    basestest::SetMask(hourly, {0});
    hourly.PeriodUnit = 3;
    hourly.StartAddress = 0x2000;
    hourly.BufferAddress = 0x1000;
    scheme_test::AddAdapter(image_, {.Type = 20, .Channel = 1});

    Add("Память", std::make_unique<TDumpForm>(*context_));
    Add("Настройка связи", std::make_unique<TPortConfigForm>(nullptr, true));
    Add("Ограничение архивных баз", std::make_unique<TArchBaseLimForm>(*context_));
    Add("Настройки баз данных", std::make_unique<TDBConfForm>())->Init(image_);
    auto* blocks = Add("Блокировка по времени", std::make_unique<TBlockTableForm>());
    blocks->PeriodCB->setCurrentIndex(0);  // a year: months and days
    blocks->BeginMajorSE->setValue(2);
    Add("Переход к записи", std::make_unique<TRecordNumberForm>())->Setup(100, 1);
    Add("Сетевой номер", std::make_unique<TNetNumForm>());
    Add("Терминал", std::make_unique<TTermForm>(port_, device_.get(), settings));
    Add("Настройки модема", std::make_unique<TModemSettingsForm>(settings, nullptr));
    Add("Рассылка", std::make_unique<TSenderForm>(settings, nullptr));
    Add("GPRS", std::make_unique<TGPRSSettingsForm>(settings, nullptr));
    Add("Параметры соединения", std::make_unique<TModInitFrameParamForm>(settings));
    Add("Программа анализа ситуаций", std::make_unique<TPAASForm>());
    Add("Редактор фреймов маршрута", std::make_unique<TRouteFrameEditorForm>(settings));
    Add("Шаблоны маршрутов", std::make_unique<TRouteTemplateForm>(settings));
    auto* scheme = Add("Схема", std::make_unique<TSchemeForm>(*context_));
    scheme->Beep = [] {};
    scheme->Init(0, image_);
    scheme_ui_test::SelectAdapters(*scheme, {1});  // the module's page
    Add("DIO16", std::make_unique<TDIO16Form>());
    Add("Параметры регистратора", std::make_unique<TOkvConfigForm>(*device_));
    Add("Импорт PLC-II", std::make_unique<TPLCIIImportOptionsForm>());
    Add("Просмотр отчета", std::make_unique<TPreviewForm>(std::make_unique<TReportForm>(*context_, image_)));
    Add("Дублирование", std::make_unique<TCloneAdaptForm>(QStringLiteral("тип"), 1, 10));
    Add("Обозреватель сети", std::make_unique<TZTKExplorerForm>(*context_, nullptr));
    Add("Обновление ПО", std::make_unique<TUpdateForm>(*context_, suite_));
    Add("Эхо", std::make_unique<TEchoModeOnForm>(*context_));
    Add("Прозрачный режим", std::make_unique<TTransOptionsForm>(*context_));
    Add("Таймер", std::make_unique<TTimerForm>(*context_));
  }
  void cleanupTestCase() {
    windows_.clear();
    context_->SetCurrentDevice(nullptr);
  }

  void typedAboveMaximumBecomesIt_data() {
    QTest::addColumn<Spin>("edit");
    QTest::addColumn<QString>("typed");  // empty: AboveMaximum
    QTest::addColumn<qlonglong>("kept");  // -1: the maximum

    auto* bases = Window<TDBConfForm>();
    QTest::newRow("Количество записей") << Spin(bases->MaxRecordsSpinEdit) << "70000" << 65535LL;
    QTest::newRow("опросов в час") << Spin(bases->PeriodSpinEdit) << "90" << 60LL;
    QTest::newRow("Начальный адрес (RAM, hex)") << Spin(bases->BaseAddrRxSpinEdit) << "FFFFFF0" << -1LL;
    QTest::newRow("Адрес буфера (hex)") << Spin(bases->BufferAddrRxSpinEdit) << "1ffff" << 0xFFFFLL;
    QTest::newRow("день начала блокировки в феврале") << Spin(Window<TBlockTableForm>()->BeginMinorSE) << "30"
                                                      << 28LL;
    QTest::newRow("YQ 2: номер абонента") << Spin(Window<TModInitFrameParamForm>()->YQ2AbonSE) << "65536"
                                          << 65535LL;
    QTest::newRow("Количество (Дублирование)") << Spin(Window<TCloneAdaptForm>()->CountSpinEdit) << "99" << 10LL;
    QTest::newRow("Адрес в ОЗУ (ПАС, hex)") << Spin(Window<TPAASForm>()->RegAddrRxSpinEdit) << "8AEE" << 0x8AEDLL;
    QTest::newRow("код завершения (модем, hex)") << Spin(Window<TModemSettingsForm>()->CodeSpinEdit) << "1FF"
                                                 << 0xFFLL;
    QTest::newRow("Адрес (Память, hex)") << Spin(Window<TDumpForm>()->AddressEdit) << "$FFFFFFFF0"
                                         << 0x7FFFFFFFLL;
    QTest::newRow("Адрес буфера (страница модуля, hex)")
        << Spin(Window<TSchemeForm>()->FieldWidget("RO1RxSpinEdit")) << "10000" << 0xFFFFLL;
    QTest::newRow("Суточная коррекция") << Spin(Window<TTimerForm>()->SpinEdit1) << "2000" << 1500LL;

    // Every number edit of every window.
    for (const auto& [name, window] : windows_) {
      const QList<QAbstractSpinBox*> edits = window->findChildren<QAbstractSpinBox*>();
      int index = 0;
      for (QAbstractSpinBox* edit : edits) {
        if (!IsNumberEdit(edit) || edit->isReadOnly()) continue;
        // The editor then refuses a gateway address the adapter's channel cannot
        // keep and shows the one it keeps (the scheme form's own test).
        if (edit->objectName() == QLatin1String("ModemAddrSpinEdit")) continue;
        const QString row = name + QStringLiteral(": ") + EditName(edit, index++);
        QTest::newRow(row.toUtf8().constData()) << edit << QString() << -1LL;
      }
    }
  }
  void typedAboveMaximumBecomesIt() {
    QFETCH(Spin, edit);
    QFETCH(QString, typed);
    QFETCH(qlonglong, kept);
    QVERIFY(edit != nullptr);
    if (typed.isEmpty()) typed = AboveMaximum(edit);
    if (kept < 0) kept = MaximumOf(edit);
    Type(edit, typed);
    QCOMPARE(ValueOf(edit), kept);
  }

  // Every edit of a number its field keeps in steps offers only those values:
  // a number typed between two becomes the nearer on Enter (the lower one
  // midway), one past the field its end, and the arrows go from kept value to
  // kept value; the edit used to take any number and the field then kept
  // another without a word.
  void typedBetweenStepsBecomesTheNearest_data() {
    QTest::addColumn<Spin>("edit");
    QStringList names;
    for (const auto& [name, window] : windows_)
      for (TSpinEdit* edit : window->findChildren<TSpinEdit*>()) {
        if (edit->KeptValues().Empty()) continue;
        const QString row = name + QStringLiteral(": ") + edit->objectName();
        names << row;
        QTest::newRow(row.toUtf8().constData()) << Spin(edit);
      }
    // The fields with steps: adapter time-out, modem times, gateway, route extensions, templates, DIO16, terminal.
    for (const char* name :
         {"Схема: TimeOutSpinEdit", "Настройки модема: OffTimeSpinEdit", "Настройки модема: OnDelaySpinEdit",
          "Настройки модема: DelayBeforeResetSE", "Настройки модема: OffImpulsTimeSE", "Настройки модема: OmImpulsTimeSE",
          "Настройки модема: DelaySpinEdit", "Параметры регистратора: GateTimeoutSpinEdit",
          "Редактор фреймов маршрута: PLCTimeoutSE", "Редактор фреймов маршрута: PLC2xConcTimeouSE",
          "Редактор фреймов маршрута: PLC2xCntTimeoutSE", "Шаблоны маршрутов: VB32TimeoutSE",
          "Шаблоны маршрутов: VB324PauseSE", "DIO16: TimeoutEdit", "Терминал: TimeOutSpinEdit"})
      QVERIFY2(names.contains(QString::fromUtf8(name)), name);
  }
  void typedBetweenStepsBecomesTheNearest() {
    QFETCH(Spin, edit);
    auto* spin = qobject_cast<TSpinEdit*>(edit);
    QVERIFY(spin != nullptr);
    for (QWidget* w = spin; w != nullptr; w = w->parentWidget()) w->setEnabled(true);  // as the user's choices would
    const TStoredSteps& steps = spin->KeptValues();
    const TStepRun* run = nullptr;
    for (const TStepRun& r : steps.Runs())
      if (r.Step > 1 && r.To > r.From && run == nullptr) run = &r;
    QVERIFY(run != nullptr);
    const struct {
      int64_t typed, shown;
    } cases[] = {
        {run->From + run->Step / 2, run->From},                // midway: the lower
        {run->From + run->Step / 2 + 1, run->From + run->Step},  // nearer the upper
        {steps.Maximum() + 1, steps.Maximum()},                // past the field
    };
    for (const auto& c : cases) {
      Type(spin, QString::number(c.typed));
      QTest::keyClick(spin, Qt::Key_Return);
      QCOMPARE(spin->value(), static_cast<int>(c.shown));
      QCOMPARE(spin->cleanText(), QString::number(spin->value()));
    }
    spin->setValue(static_cast<int>(run->From));
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), static_cast<int>(run->From + run->Step));
    QTest::keyClick(spin, Qt::Key_Down);
    QCOMPARE(spin->value(), static_cast<int>(run->From));
  }

  // A choice a window restores that it has no item for (a radio group's
  // item, a page) is refused and named once by key, as a list's is, and the
  // window shows its default choices; it used to be cut to the last item
  // («EPROM» checked for Type=7) or ignored without a word.
  void restoredChoicesPastTheirItemsAreRefused() {
    const struct {
      const char* section;
      const char* key;
      qlonglong stored;
    } rows[] = {
        {"DumpForm", "Type", 7},
        {"SenderCfgForm", "SenderTypeRadioGroup.ItemIndex", 7},
        {"SenderCfgForm", "SMSByteFormatCB.ItemIndex", 9},
        {"TermForm", "FormatRadioGroup.ItemIndex", 5},
        {"RouteTemplateForm", "ActivePage", 99},
        {"RouteFrameEditorForm", "PLC2xHostRG.ItemIndex", 9},
    };
    const std::string file = dir_.File("choices.ini");
    IniDocument ini;
    for (const auto& row : rows) ini.WriteInteger(row.section, row.key, row.stored);
    ini.WriteInteger("DumpForm", "Width", 600);
    QVERIFY(ini.Save(file).ok);
    const std::string bare = dir_.File("bare-choices.ini");
    IniDocument placeOnly;
    placeOnly.WriteInteger("DumpForm", "Width", 600);
    QVERIFY(placeOnly.Save(bare).ok);
    // What each window shows as chosen: its buttons, lists and pages.
    const auto choices = [](const std::vector<std::unique_ptr<QWidget>>& Windows) {
      QStringList shown;
      for (const auto& w : Windows) {
        for (const QAbstractButton* b : w->findChildren<QAbstractButton*>())
          if (b->isCheckable()) shown << b->text() + (b->isChecked() ? "+" : "-");
        for (const QComboBox* c : w->findChildren<QComboBox*>()) shown << QString::number(c->currentIndex());
        for (const QTabWidget* t : w->findChildren<QTabWidget*>()) shown << QString::number(t->currentIndex());
        for (const QStackedWidget* t : w->findChildren<QStackedWidget*>()) shown << QString::number(t->currentIndex());
      }
      return shown;
    };
    const auto defaults = OpenRestoringWindows(bare);
    ui_->Shown.clear();
    const auto windows = OpenRestoringWindows(file);
    for (const auto& w : windows) {
      w->show();
      QCoreApplication::processEvents();
      w->hide();
    }
    QCOMPARE(choices(windows), choices(defaults));
    std::string said;
    for (const auto& m : ui_->Shown) said += m.Text + "\n";
    for (const auto& row : rows) {
      const std::string named = std::string("[") + row.section + "] " + row.key + " «" + std::to_string(row.stored) +
                                "»: допускается от 0 до ";
      const size_t at = said.find(named);
      QVERIFY2(at != std::string::npos && said.find(named, at + 1) == std::string::npos,
               qPrintable(QString::fromStdString(said)));
    }
  }

  // A number a window restores from the settings file goes into its edit as a
  // typed one would between two kept values: to the nearer. One past the
  // edit's range is refused: the edit keeps its default and the window, when
  // it shows, names the key. The values are those an earlier version saved,
  // or a hand edited; they used to stand in the edit as they were (6400 ms
  // where the byte keeps 6350 or 7000), and a number past an int came back
  // wrapped into the range.
  void restoredValuesMeetTheirEditsRule() {
    const struct {
      const char* section;
      const char* key;
      const char* edit;
      qlonglong stored;
    } rows[] = {
        {"RouteFrameEditorForm", "PLC2xCntTimeoutSE.Value", "PLC2xCntTimeoutSE", 6400},
        {"RouteFrameEditorForm", "PLC2xConcTimeouSE.Value", "PLC2xConcTimeouSE", 320},
        {"RouteFrameEditorForm", "PLC2xRetryesSE.Value", "PLC2xRetryesSE", 4294967299LL},
        {"RouteTemplateForm", "VB32TimeoutSE", "VB32TimeoutSE", 6420},
        {"RouteTemplateForm", "VB324PauseSE", "VB324PauseSE", 125},
        {"TermForm", "TimeOutSpinEdit.Value", "TimeOutSpinEdit", 6400},
        {"TermForm", "LenSpinEdit.Value", "LenSpinEdit", 4294967296LL},
        {"TermForm", "IncapsAdaptNumSE.Value", "IncapsAdaptNumSE", 70000},
        {"SenderCfgForm", "PortSpinEdit.Value", "PortSpinEdit", 4294967321LL},
        {"GPRSSettingsForm", "TCPPort", "TCPPortSE", 4294972296LL},
        {"TModInitFrameParamForm", "Subscriber", "YQ2AbonSE", -7},
        {"TModInitFrameParamForm", "Port", "YQPortSE", 4294977297LL},
        {"DumpForm", "Size", "SizeEdit", 4294967424LL},
        {"ZTKExplorerForm", "RetriesSE_Value", "RetriesSE", 4294967299LL},
        {"EchoModeOnForm", "TimeOutSE_Value", "TimeOutSE", 4294967306LL},
        {"TransOptionsForm", "IntervalSE_Value", "IntervalSE", 4294967306LL},
    };
    const std::string file = dir_.File("restored.ini");
    IniDocument ini;
    for (const auto& row : rows) ini.WriteInteger(row.section, row.key, row.stored);
    ini.WriteInteger("DumpForm", "Width", 600);  // the window reads nothing of a section without its place
    QVERIFY(ini.Save(file).ok);
    const std::string bare = dir_.File("bare.ini");
    IniDocument placeOnly;
    placeOnly.WriteInteger("DumpForm", "Width", 600);
    QVERIFY(placeOnly.Save(bare).ok);
    const auto open = [&](const std::string& File) { return OpenRestoringWindows(File); };
    const auto edit = [](const std::vector<std::unique_ptr<QWidget>>& Windows, const char* Name) {
      QSpinBox* found = nullptr;
      for (const auto& w : Windows)
        if (!found) found = w->findChild<QSpinBox*>(QString::fromLatin1(Name));
      return found;
    };
    const auto defaults = open(bare);
    ui_->Shown.clear();
    const auto windows = open(file);
    // Told when each window shows.
    QVERIFY(ui_->Shown.empty());
    for (const auto& w : windows) {
      w->show();
      QCoreApplication::processEvents();
      w->hide();
    }
    std::string said;
    for (const auto& m : ui_->Shown) said += m.Text + "\n";
    for (const auto& row : rows) {
      QSpinBox* restored = edit(windows, row.edit);
      QVERIFY2(restored != nullptr, row.edit);
      const bool within = row.stored >= restored->minimum() && row.stored <= restored->maximum();
      const qlonglong kept = within ? KeptOf(*restored, row.stored) : edit(defaults, row.edit)->value();
      QVERIFY2(restored->value() == kept,
               qPrintable(QStringLiteral("%1 = %2: shows %3, keeps %4")
                              .arg(QString::fromLatin1(row.key)).arg(row.stored).arg(restored->value()).arg(kept)));
      const std::string named =
          std::string("[") + row.section + "] " + row.key + " «" + std::to_string(row.stored) + "»: допускается от ";
      QVERIFY2((said.find(named) != std::string::npos) == !within, qPrintable(QString::fromStdString(said)));
    }
  }
};

QTEST_MAIN(NumberEditsTest)
#include "number_edits_test.moc"
