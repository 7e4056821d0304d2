// The three configuration imports of the main window: the options dialog
// and its answers, the messages of an unreadable or damaged file and of a
// full list, the analysis after the import and the refreshed adapter list.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QtTest>

#include <array>

#include "app/ui/main_form.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "scheme/ui/config_imports.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

const QString kData = QStringLiteral(TD_SOURCE_DIR "/tests/scheme/data/");

struct TWindow {
  TFixture fx;
  dialogtest::TRecordingUi ui;
  TMainForm form{fx.Context};
  std::vector<bool> analysed;
  TWindow() {
    fx.Context.SetCurrentDevice(&form.Okv33042LKX());
    form.AnalyseImage = [this](bool Place) {
      analysed.push_back(Place);
      return true;
    };
    form.HooksChanged();
    form.Prepare(false, false);
  }
  ~TWindow() { fx.Context.SetCurrentDevice(nullptr); }
  TOkv33042LKXEprom& Image() { return *form.Okv33042LKX().Eprom(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.Shown) texts.push_back(m.Text);
    return texts;
  }
};

}  // namespace

class ConfigImportsTest : public QObject {
  Q_OBJECT

 private slots:
  void commandsWaitForTheInstaller() {
    TWindow w;
    const QStringList names = {"PLC2ImportAction", "ImportLKAction", "WMBusImportItem"};
    for (const QString& name : names) QVERIFY(!w.form.Command(name)->isEnabled());
    InstallSchemeCommands(w.form, w.fx.Context);
    for (const QString& name : names) QVERIFY2(w.form.Command(name)->isEnabled(), qPrintable(name));
    QVERIFY(w.form.findChild<TConfigImports*>());
  }

  void optionsDialogStartsWithItsDefaultsAndKeepsTheLastAnswers() {
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    TPLCIIImportOptionsForm& dialog = imports.OptionsForm();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки импорта конфигурации PLCII"));
    QCOMPARE(dialog.PeriodicBaseNumSE->value(), 1);
    QCOMPARE(dialog.ArchiveBaseNumSE->value(), 2);
    QCOMPARE(dialog.PeriodicBaseNumSE->maximum(), 8);
    QCOMPARE(dialog.BaudRateComboBox->currentText(), QStringLiteral("38400"));
    QVERIFY(!dialog.CreateArchCB->isChecked());
    // The speeds are codes of the speed list.
    const int codes[] = {2, 4, 5};
    for (int i = 0; i < 3; ++i) {
      dialog.BaudRateComboBox->setCurrentIndex(i);
      QCOMPARE(dialog.Options().Speed, codes[i]);
    }
    dialog.PeriodicBaseNumSE->setValue(3);
    dialog.ArchiveBaseNumSE->setValue(8);
    dialog.CreateArchCB->setChecked(true);
    const TPlcImportOptions o = dialog.Options();
    QCOMPARE(o.PeriodicBase, 2);
    QCOMPARE(o.ArchiveBase, 7);
    QVERIFY(o.CreateArchive);
    QCOMPARE(&imports.OptionsForm(), &dialog);

    // Run for real: "OK" takes the answers; the dialog is the same next time.
    int runs = 0;
    imports.ChooseFiles = [](const QString&, const QString& Filter, bool Several) {
      return Several && Filter.contains(QStringLiteral("*.dat")) ? QStringList{kData + "plc_two_m230.dat"} : QStringList{};
    };
    dialogtest::AnswerModal<TPLCIIImportOptionsForm>([&runs](TPLCIIImportOptionsForm* d) {
      ++runs;
      QCOMPARE(d->PeriodicBaseNumSE->value(), 3);
      d->OKButton->click();
    });
    w.form.Action("PLC2ImportAction")->trigger();
    QCOMPARE(runs, 1);
    QCOMPARE(w.Image().Adapters.size(), size_t{2});
    QCOMPARE(w.Image().Bases[2].DatabaseType, kBasePeriodic);
  }

  void taskFilesAreImportedAroundAnUnreadableOne() {
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    AddAdapter(w.Image(), {.Type = 92});
    const QString missing = kData + "missing.dat";
    imports.ChooseFiles = [&](const QString&, const QString&, bool) {
      return QStringList{kData + "plc_two_m230.dat", missing, kData + "plc_m200_log.dat"};
    };
    imports.RunOptions = [](TPLCIIImportOptionsForm& d) {
      d.CreateArchCB->setChecked(true);
      d.BaudRateComboBox->setCurrentIndex(1);
      return true;
    };
    w.form.Action("PLC2ImportAction")->trigger();
    // The meter line after the file's "LOG" is named as not taken.
    QCOMPARE(w.Messages(), (std::vector<std::string>{
                               "Ошибка при открытии файла " + missing.toStdString(),
                               "Файл " + (kData + "plc_m200_log.dat").toStdString() +
                                   ":\r\nСтрока 4 («LOG») завершает список счётчиков: строка 5 не импортирована."}));
    // One adapter before, two M-230, two M-200 each with its archive.
    QCOMPARE(w.Image().Adapters.size(), size_t{7});
    QCOMPARE(w.Image().Routes->Count(), 4);
    QCOMPARE(w.Image().Routes->BaseAddress, 1536 + 7 * 32 + 1);
    QCOMPARE(w.Image().GetSeriesAdapter(6)->TypeCode(), 123);
    QCOMPARE(w.Image().GetSeriesAdapter(1)->Speed, 4);
    QCOMPARE(w.analysed, std::vector<bool>{false});
    QCOMPARE(w.form.AdListModel()->rowCount(), 7);

    // A cancelled options dialog imports nothing, as does a cancelled file choice.
    imports.RunOptions = [](TPLCIIImportOptionsForm&) { return false; };
    w.form.Action("PLC2ImportAction")->trigger();
    imports.ChooseFiles = [](const QString&, const QString&, bool) { return QStringList{}; };
    w.form.Action("PLC2ImportAction")->trigger();
    QCOMPARE(w.Image().Adapters.size(), size_t{7});
    QCOMPARE(w.analysed.size(), size_t{1});
  }

  // Ten adapters open, two task files chosen: «Отмена» at the reading
  // question of either changes nothing, no meter and no base or route moved;
  // a file whose readings differ only in a line the import does not take is
  // read without a question.
  void aCancelAtAnyReadingQuestionChangesNothing() {
    dialogtest::TTempDir dir;
    const auto w1251 = [](const std::string& Text) { return *FromUtf8Exact(Text, CodePage::Windows1251); };
    // «Д№5» in Windows-1251 is valid UTF-8 («Ĺ5»).
    const std::string taken = dir.File("taken.dat"), commented = dir.File("commented.dat");
    QVERIFY(WriteFileAtomic(taken, w1251("PLC_II_CONCENTRATOR;NAME=\"Д№5\";ADDR=1A\r\n"
                                         "MAILBOX;ADDR=5;PROTOCOL=M-230\r\n")));
    QVERIFY(WriteFileAtomic(commented, w1251("Д№5 ЖЁ\r\nPLC_II_CONCENTRATOR;ADDR=1B\r\n"
                                             "MAILBOX;ADDR=7;PROTOCOL=M-230\r\n")));
    const struct {
      const char* Name;
      QStringList Files;
      int Asked;  // reading questions before «Отмена»
    } rows[] = {
        {"the first file", {QString::fromStdString(taken), QString::fromStdString(commented)}, 1},
        {"the second file", {QString::fromStdString(commented), QString::fromStdString(taken)}, 1},
        {"a Windows-1251 file before it", {kData + "plc_two_m230.dat", QString::fromStdString(taken)}, 1},
    };
    for (const auto& row : rows) {
      TWindow w;
      TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
      for (int i = 0; i < 10; ++i) AddAdapter(w.Image(), {.Type = 92});
      std::string before;
      w.form.Okv33042LKX().BuildImage(before);
      imports.ChooseFiles = [&](const QString&, const QString&, bool) { return row.Files; };
      imports.RunOptions = [](TPLCIIImportOptionsForm&) { return true; };
      w.ui.Answer = mb::IdCancel;
      w.form.Action("PLC2ImportAction")->trigger();
      std::string after;
      w.form.Okv33042LKX().BuildImage(after);
      QVERIFY2(after == before, row.Name);
      QCOMPARE(w.Image().Adapters.size(), size_t{10});
      QVERIFY2(w.analysed.empty(), row.Name);
      QCOMPARE(int(w.ui.Shown.size()), row.Asked);
      QCOMPARE(w.ui.Shown.front().Caption, std::string("Кодировка файла"));
    }
    // Only the first line differs between the readings: nobody is asked.
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    imports.ChooseFiles = [&](const QString&, const QString&, bool) {
      return QStringList{QString::fromStdString(commented)};
    };
    imports.RunOptions = [](TPLCIIImportOptionsForm&) { return true; };
    w.ui.Answer = mb::IdCancel;
    w.form.Action("PLC2ImportAction")->trigger();
    QVERIFY(w.ui.Shown.empty());
    QCOMPARE(w.Image().Adapters.size(), size_t{1});
    QCOMPARE(w.analysed, std::vector<bool>{false});
  }

  void aFullListStopsBothListImportsWithItsMessage() {
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    for (int i = 0; i < 1022; ++i) AddAdapter(w.Image(), {.Type = 92});
    imports.ChooseFiles = [](const QString&, const QString& Filter, bool) {
      // Two files of two meters each: one meter goes in, then the import stops.
      if (Filter.contains(QStringLiteral("*.dat")))
        return QStringList{kData + "plc_two_m230.dat", kData + "plc_two_m230.dat"};
      return QStringList{kData + "wmbus_meters.csv"};
    };
    imports.RunOptions = [](TPLCIIImportOptionsForm&) { return true; };
    w.form.Action("PLC2ImportAction")->trigger();
    QCOMPARE(w.Messages(), std::vector<std::string>{"Количество счётчиков более допустимого"});
    QCOMPARE(w.Image().Adapters.size(), size_t{1023});
    QCOMPARE(w.Image().Routes->Count(), 1);
    QCOMPARE(w.analysed, std::vector<bool>{false});

    w.Image().Adapters.pop_back();
    w.Image().AdapterCount = 1022;
    w.ui.Shown.clear();
    w.form.Command("WMBusImportItem")->trigger();
    // Which meter stopped it and how many went in.
    QCOMPARE(w.Messages(), std::vector<std::string>{"Количество счётчиков более допустимого: счётчик 2 (строка 4) и "
                                                    "следующие не импортированы: список адаптеров заполнен; "
                                                    "импортировано счётчиков: 1 из 2."});
    QCOMPARE(w.Image().Adapters.size(), size_t{1023});
    QCOMPARE(w.Image().GetSeriesAdapter(1022)->TypeCode(), 245);
    QCOMPARE(w.form.AdListModel()->rowCount(), 1023);
  }

  void lkImportReplacesTheImageOnlyWhenTheFileIsGood() {
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    AddAdapter(w.Image(), {.Type = 92});
    AddAdapter(w.Image(), {.Type = 13});
    const std::string before = ImageText(w.Image());
    w.form.SetFileLabel(QStringLiteral("/cfg/before.map"));  // the configuration opened before

    // A damaged file: the reason and the file are shown, nothing changes.
    const QString damaged = QString::fromStdString(w.fx.Dir.File("damaged.map"));
    QVERIFY(WriteFileAtomic(damaged.toStdString(), std::string(2000, '\x11')));
    QString file = damaged;
    imports.ChooseFiles = [&file](const QString&, const QString& Filter, bool Several) {
      return !Several && Filter == QStringLiteral("Файлы конфигурации(*.map)") ? QStringList{file} : QStringList{};
    };
    w.form.Action("ImportLKAction")->trigger();
    QCOMPARE(w.ui.Shown.size(), size_t{1});
    QVERIFY(QString::fromStdString(w.ui.Shown[0].Text).endsWith(damaged));
    QCOMPARE(w.ui.Shown[0].Caption, std::string("Ошибка"));
    QCOMPARE(ImageText(w.Image()), before);
    QVERIFY(w.analysed.empty());
    QCOMPARE(w.form.ElmarisNameLabel()->text(), QStringLiteral("/cfg/before.map"));

    // An LK image: it replaces the list, then the image is analysed with placement.
    // What the LKX image does not keep of it is named. The memory sizes stay
    // this controller's, and the header names the imported file.
    TOkv33042LK lk;
    for (int i = 0; i < 3; ++i) AddAdapter(*lk.Eprom(), {.Type = 25, .Channel = 1});
    lk.Eprom()->RamSizeKB = 32;
    lk.Eprom()->FlashSizeKB = 512;
    const std::array<int, 3> sizes = {w.Image().RamSizeKB, w.Image().EpromSizeKB, w.Image().FlashSizeKB};
    QVERIFY(sizes != (std::array<int, 3>{32, lk.Eprom()->EpromSizeKB, 512}));
    lk.Eprom()->GateTimeout = 2400;
    lk.Eprom()->GateRetries = 7;
    file = QString::fromStdString(w.fx.Dir.File("lk.map"));
    lk.SaveImageToFile(file.toStdString());
    w.ui.Shown.clear();
    QVERIFY(imports.ImportLkConfiguration());
    QCOMPARE(w.ui.Shown.size(), size_t{1});
    QVERIFY2(w.ui.Shown[0].Text.find("2400") != std::string::npos, w.ui.Shown[0].Text.c_str());
    QCOMPARE(w.ui.Shown[0].Caption, std::string("Импорт конфигурации LK"));
    QCOMPARE(w.Image().Adapters.size(), size_t{3});
    QCOMPARE(w.Image().GetSeriesAdapter(2)->TypeCode(), 25);
    QCOMPARE(w.analysed, std::vector<bool>{true});
    QCOMPARE(w.form.AdListModel()->rowCount(), 3);
    QCOMPARE((std::array<int, 3>{w.Image().RamSizeKB, w.Image().EpromSizeKB, w.Image().FlashSizeKB}), sizes);
    QCOMPARE(w.form.ElmarisNameLabel()->text(), file);
  }

  // The options dialog and the editor after an import, for a person to look
  // at: run with TD_SCHEME_SHOTS naming a folder (and a real display).
  void pictures() {
    const QByteArray folder = qgetenv("TD_SCHEME_SHOTS");
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    TWindow w;
    TConfigImports& imports = InstallImportCommands(w.form, w.fx.Context);
    w.form.show();
    TPLCIIImportOptionsForm& dialog = imports.OptionsForm();
    dialog.CreateArchCB->setChecked(true);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog, dialogtest::kWindowWaitMs));
    dialog.grab().save(QString::fromUtf8(folder) + "/import-options.png");
    dialog.hide();
    imports.ChooseFiles = [](const QString&, const QString&, bool) {
      return QStringList{kData + "plc_two_m230.dat", kData + "plc_m200_log.dat"};
    };
    imports.RunOptions = [](TPLCIIImportOptionsForm&) { return true; };
    w.form.Action("PLC2ImportAction")->trigger();
    TOkv33042LKX device;
    device.Eprom()->Assign(w.Image());
    device.SaveImageToFile(folder.toStdString() + "/plc-import.map");
    TSchemeForm editor(w.fx.Context, &w.form);
    editor.Init(1, w.Image());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor, dialogtest::kWindowWaitMs));
    editor.grab().save(QString::fromUtf8(folder) + "/import-scheme.png");
  }
};

QTEST_MAIN(ConfigImportsTest)
#include "config_imports_test.moc"
