// Scheme files and the configuration report: the chooser shows a file's
// adapters and OEM description and refuses a damaged one; "Чтение с диска",
// the navigator's scheme step and the print options' "Выбрать" go through it;
// the report prints into a PDF file; the preview zooms and pages by the wheel
// and leaves the other windows enabled however it goes.
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QGraphicsView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QProgressBar>
#include <QTimer>
#include <QTabWidget>
#include <QToolButton>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <filesystem>
#include <fstream>

#include "adapters/psc_adapters.h"
#include "app/ui/main_form.h"
#include "app/ui/print_options_form.h"
#include "app/ui/window_check.h"
#include "common/code_page.h"
#include "controller/ui/okv_progress_form.h"
#include "scheme/ui/open_scheme_form.h"
#include "scheme/ui/preview_form.h"
#include "scheme/ui/report_form.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_file_commands.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

void WriteBytes(const std::string& Path, const std::string& Bytes) { std::ofstream(Path, std::ios::binary) << Bytes; }

// A scheme file with Count adapters (the first a PSC-3 with a group password).
void WriteScheme(const std::string& Path, int Count) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  image.SerialNumber = 777;
  for (int i = 0; i < Count; ++i) AddAdapter(image, {.Type = i == 0 ? 3 : 92, .Channel = 7});
  if (auto* psc = dynamic_cast<TPSC3_4Adapter*>(image.GetSeriesAdapter(0))) psc->SetPassword("Qw9zX");
  image.Bases[0].DatabaseType = kBasePeriodic;
  image.Bases[0].AdapterMask[0] = 3;
  for (int i = 0; i < 7; ++i) image.PollTimes[static_cast<size_t>(i)] = (60 * (i + 1)) / 1440.0 + 1e-9;
  image.PollTimeCount = 7;
  device.SaveImageToFile(Path);
  QVERIFY2(device.LastResult().Code == 0, device.LastResult().Text.c_str());
}

// A folder with good.map and its OEM description, a damaged bad.map and a subfolder.
struct TSchemeFolder {
  dialogtest::TTempDir Dir;
  std::string Good = Dir.File("good.map");
  std::string Bad = Dir.File("bad.map");
  TSchemeFolder() {
    WriteScheme(Good, 2);
    WriteBytes(Dir.File("good.txt"), FromUtf8("Котельная №3\r\nвторой ввод\r\n", CodePage::Oem866));
    WriteBytes(Bad, "not an image of any controller");
    std::filesystem::create_directory(Dir.File("sub"));
  }
};

void SelectFile(TOpenSchemeForm& Form, const QString& Name) {
  const QList<QListWidgetItem*> found = Form.FileListBox->findItems(Name, Qt::MatchExactly);
  QVERIFY(!found.isEmpty());
  Form.FileListBox->setCurrentItem(found.first());
}

void Wheel(QWidget* Target, int Delta, Qt::KeyboardModifiers Modifiers) {
  const QPointF at(Target->width() / 2.0, Target->height() / 2.0);
  QWheelEvent event(at, Target->mapToGlobal(at), QPoint(), QPoint(0, Delta), Qt::NoButton, Modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(Target, &event);
}

TPreviewForm* OpenPreview() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* preview = qobject_cast<TPreviewForm*>(w)) return preview;
  return nullptr;
}

}  // namespace

class SchemeFileCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void chooserShowsAFileAndRefusesADamagedOne() {
    TFixture fx;
    TSchemeFolder folder;
    dialogtest::TRecordingUi ui;
    TOkv33042LKX device;
    fx.Context.SetCurrentDevice(&device);
    fx.Context.SetControllerVersion({"23.17", 23, 17, ""});
    AddAdapter(*device.Eprom(), {.Type = 92});
    const std::string before = ImageText(*device.Eprom());

    TOpenSchemeForm form(fx.Context);
    form.SetDirectory(Q(folder.Dir.Path));
    QCOMPARE(form.Directory(), Q(folder.Dir.Path));
    QCOMPARE(form.FileListBox->count(), 2);
    QVERIFY(!form.OKButton->isEnabled());
    QVERIFY(form.PageControl->isHidden());
    // At its opening size, even on a small screen, the file list shows a
    // dozen names at the default font.
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY2(form.FileListBox->viewport()->height() >= 12 * form.FileListBox->sizeHintForRow(0),
             qPrintable(QString::number(form.FileListBox->viewport()->height())));

    SelectFile(form, "good.map");
    QVERIFY(form.Loaded);
    QVERIFY(form.OKButton->isEnabled());
    QVERIFY(!form.PageControl->isHidden());
    QCOMPARE(form.FileEdit->text(), QStringLiteral("good.map"));
    QCOMPARE(form.AdaptersList->count(), 2);
    QVERIFY(form.AdaptersList->item(1)->text().endsWith(QStringLiteral(" (7)")));
    QCOMPARE(form.DescriptionMemo->toPlainText(), QStringLiteral("Котельная №3\nвторой ввод"));
    QVERIFY(ui.Shown.empty());

    // The damaged file: the error dialog, and nothing to load.
    SelectFile(form, "bad.map");
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(Q(ui.Shown[0].Caption), QStringLiteral("Ошибка"));
    QVERIFY(Q(ui.Shown[0].Text).contains(Q(folder.Bad)));
    QVERIFY(!form.Loaded);
    QVERIFY(form.GetEprom() == nullptr);
    QVERIFY(!form.OKButton->isEnabled());
    QVERIFY(form.PageControl->isHidden());
    QVERIFY(form.DescriptionMemo->toPlainText().isEmpty());
    form.OKButtonClick();
    QCOMPARE(form.result(), int{QDialog::Rejected});
    QCOMPARE(ImageText(*device.Eprom()), before);

    // Into the subfolder and back up by the folder list.
    auto activate = [&form](const QString& Name) {
      for (int i = 0; i < form.DirectoryListBox->count(); ++i)
        if (form.DirectoryListBox->item(i)->text().trimmed() == Name) {
          emit form.DirectoryListBox->itemActivated(form.DirectoryListBox->item(i));
          return;
        }
      QFAIL(qPrintable(Name));
    };
    activate(QStringLiteral("sub"));
    QCOMPARE(form.Directory(), Q(folder.Dir.File("sub")));
    QCOMPARE(form.FileListBox->count(), 0);
    activate(QFileInfo(Q(folder.Dir.Path)).fileName());
    QCOMPARE(form.FileListBox->count(), 2);

    // Loading: the controller takes a copy, the version is forgotten, the file is remembered.
    SelectFile(form, "good.map");
    form.OKButtonClick();
    QCOMPARE(form.result(), int{QDialog::Accepted});
    QCOMPARE(device.Eprom()->Adapters.size(), size_t{2});
    QCOMPARE(device.Eprom()->SerialNumber, uint16_t{777});
    QVERIFY(device.Eprom() != form.GetEprom());
    QCOMPARE(fx.Context.ControllerVersion().Major, 0);
    QCOMPARE(fx.Context.SchemeFileName, folder.Good);
    fx.Context.SetCurrentDevice(nullptr);
  }

  // A description in the OEM code page whose bytes read as UTF-8 too
  // («тип 3; ток 10» would read «⨯ 3; ⮪ 10»): the chooser and the report of
  // the scheme loaded show it as written, asking nothing.
  void aDescriptionInTheOemCodePageReadsAsWritten() {
    TFixture fx;
    TSchemeFolder folder;
    const std::string twoWays = folder.Dir.File("twoway.map");
    WriteScheme(twoWays, 2);
    WriteBytes(folder.Dir.File("twoway.txt"), FromUtf8("тип 3; ток 10\r\nшов 7\r\n", CodePage::Oem866));
    dialogtest::TRecordingUi ui;
    TOkv33042LKX device;
    fx.Context.SetCurrentDevice(&device);

    TOpenSchemeForm form(fx.Context);
    form.SetDirectory(Q(folder.Dir.Path));
    SelectFile(form, "twoway.map");
    QCOMPARE(form.DescriptionMemo->toPlainText(), QStringLiteral("тип 3; ток 10\nшов 7"));
    form.OKButtonClick();
    QCOMPARE(fx.Context.SchemeFileName, twoWays);

    QWidget other;
    other.show();
    QPointer<TPreviewForm> preview = ProduceConfigReport(fx.Context, *device.Eprom(), 0, &other);
    QVERIFY(preview);
    QVERIFY(preview->Report().Text().contains(QStringLiteral("тип 3; ток 10\nшов 7")));
    QVERIFY(ui.Shown.empty());
    preview->close();
    QTRY_VERIFY(preview.isNull());
  }

  // The chooser opens with the keyboard on its files: the first letters of a
  // name pick the file and Enter loads it.
  void aTypedNameAndEnterLoadTheFile() {
    TFixture fx;
    TSchemeFolder folder;
    dialogtest::TRecordingUi ui;
    TOkv33042LKX device;
    fx.Context.SetCurrentDevice(&device);
    TOpenSchemeForm form(fx.Context);
    form.SetDirectory(Q(folder.Dir.Path));
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(form.FileListBox));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("go"));
    QTRY_VERIFY(form.Loaded);
    QCOMPARE(form.FileEdit->text(), QStringLiteral("good.map"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(form.result(), int{QDialog::Accepted});
    QCOMPARE(device.Eprom()->SerialNumber, uint16_t{777});
    fx.Context.SetCurrentDevice(nullptr);
  }

  void mainWindowLoadsAndPicksSchemesThroughTheChooser() {
    TFixture fx;
    TSchemeFolder folder;
    dialogtest::TRecordingUi ui;
    TMainForm form(fx.Context);
    fx.Context.SetCurrentDevice(&form.Okv33042LKX());
    form.HooksChanged();
    form.Prepare(false, false);
    InstallSchemeCommands(form, fx.Context);
    QVERIFY(form.ChooseSchemeFile);
    QVERIFY(form.NavigatorSteps.ChooseSchemeFile);
    form.SaveDialogFileName = Q(folder.Dir.File("saved-before.map"));
    WriteBytes(folder.Dir.File("saved-before.map"), "");

    // Cancelled: nothing changes.
    dialogtest::AnswerModal<TOpenSchemeForm>([](TOpenSchemeForm* Chooser) { Chooser->CancelButton->click(); });
    form.Action("LoadAction")->trigger();
    QVERIFY(form.Okv33042LKX().Eprom()->Adapters.empty());

    // Started in the folder of the file saved last; a double click loads.
    dialogtest::AnswerModal<TOpenSchemeForm>([&folder](TOpenSchemeForm* Chooser) {
      QCOMPARE(Chooser->Directory(), Q(folder.Dir.Path));
      SelectFile(*Chooser, "good.map");
      emit Chooser->FileListBox->itemDoubleClicked(Chooser->FileListBox->currentItem());
    });
    form.Action("LoadAction")->trigger();
    QCOMPARE(form.Okv33042LKX().Eprom()->Adapters.size(), size_t{2});
    QCOMPARE(form.SaveDialogFileName, Q(folder.Good));
    QCOMPARE(form.AdListModel()->rowCount(), 2);

    // The navigator's scheme step.
    form.Okv33042LKX().Eprom()->ClearAdapters();
    dialogtest::AnswerModal<TOpenSchemeForm>([](TOpenSchemeForm* Chooser) {
      SelectFile(*Chooser, "good.map");
      Chooser->OKButton->click();
    });
    QVERIFY(form.NavigatorSteps.ChooseSchemeFile());
    QCOMPARE(form.Okv33042LKX().Eprom()->Adapters.size(), size_t{2});

    // The print options' "Выбрать": the chooser, then the file's name in the box.
    fx.Context.SchemeFileName.clear();
    QString shown;
    bool overOptions = false;
    dialogtest::AnswerModal<TPrintOptionsForm>([&shown, &overOptions](TPrintOptionsForm* Options) {
      dialogtest::AnswerModal<TOpenSchemeForm>([Options, &overOptions](TOpenSchemeForm* Chooser) {
        // The kept chooser, still the main window's, stands over the options that asked for it.
        overOptions = Chooser->windowHandle()->transientParent() == Options->windowHandle() &&
                      Chooser->parentWidget() != Options;
        SelectFile(*Chooser, "good.map");
        Chooser->OKButton->click();
      });
      Options->SelectButton->click();
      shown = Options->FileEdit->text();
      Options->CancelButton->click();
    });
    QVERIFY(!form.EditPrintOptions());
    QCOMPARE(shown, QStringLiteral("good.map"));
    QVERIFY(overOptions);
    QCOMPARE(fx.Context.SchemeFileName, folder.Good);
    QVERIFY(ui.Shown.empty());
    fx.Context.SetCurrentDevice(nullptr);
  }

  void reportPrintsIntoAPdfFile() {
    TFixture fx;
    TSchemeFolder folder;
    WriteScheme(folder.Dir.File("big.map"), 120);
    TOkv33042LKX device;
    device.LoadImageFromFile(folder.Dir.File("big.map"));
    QCOMPARE(device.LastResult().Code, 0);
    fx.Context.SchemeFileName = folder.Good;

    TReportForm report(fx.Context, *device.Eprom());
    report.LoadSchemeDescription(fx.Context.SchemeFileName);
    const QString text = report.Text();
    for (const char* expected : {"Отчет по конфигурации регистратора", "Параметры регистратора", "База № 1",
                                 "Таблица опроса адартеров", "Список адаптеров", "Файл схемы: good.map",
                                 "Котельная №3", "Инженер"})
      QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(text.contains(QStringLiteral("*****")));
    QVERIFY(!text.contains(QStringLiteral("Qw9zX")));

    const std::string pdf = folder.Dir.File("report.pdf");
    QPrinter printer;
    TReportForm::PreparePrinter(printer);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(pdf));
    report.Print(printer);
    QFile file(Q(pdf));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // 120 adapter bands take several A4 pages.
    QVERIFY(bytes.count("/Type /Page\n") > 2);
    QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter), QMarginsF(10, 10, 10, 10));
    // No adapter's block is split between two pages, though the blocks run
    // over several pages and would cross their ends left to themselves.
    const std::vector<std::pair<int, int>> blocks = report.AdapterBlockPages();
    QCOMPARE(blocks.size(), size_t{120});
    QVERIFY(blocks.back().first > 2);
    for (size_t i = 0; i < blocks.size(); ++i)
      QVERIFY2(blocks[i].first == blocks[i].second, qPrintable(QStringLiteral("adapter %1 on pages %2-%3")
                                                                   .arg(i + 1)
                                                                   .arg(blocks[i].first)
                                                                   .arg(blocks[i].second)));

    // Each piece lies on its page: no line crosses a page's end into its margin.
    const double page = report.PageHeight();
    QVERIFY(page > 0);
    for (const TReportForm::TPlacement& p : report.Placements())
      QVERIFY2(p.Top >= 0 && p.Bottom <= page, qPrintable(QStringLiteral("page %1: %2..%3 of %4")
                                                              .arg(p.Page)
                                                              .arg(p.Top)
                                                              .arg(p.Bottom)
                                                              .arg(page)));
    QCOMPARE(report.Placements().back().Page, report.PageCount());

    // Printing from the main window's report message: without a printer of the
    // system the printer dialog comes first, here set to a PDF file.
    const std::string second = folder.Dir.File("second.pdf");
    int asked = 0;
    SetPrinterSetup([&](QPrinter& P, QWidget*) {
      ++asked;
      P.setOutputFormat(QPrinter::PdfFormat);
      P.setOutputFileName(Q(second));
      return true;
    });
    const bool systemPrinter = !QPrinter().printerName().isEmpty();
    QVERIFY(ProduceConfigReport(fx.Context, *device.Eprom(), 1, nullptr) == nullptr);
    SetPrinterSetup(nullptr);
    if (!systemPrinter) {
      QCOMPARE(asked, 1);
      QVERIFY(std::filesystem::file_size(second) > 1000);
    }
  }

  // The report is laid out and printed under the progress window, whose
  // "Прервать" stops it in either part: no preview opens, no file is left,
  // and the windows are enabled again; let run, it prints whole.
  void reportBuildAndPrintStopOnTheProgressWindowsButton() {
    TFixture fx;
    TSchemeFolder folder;
    WriteScheme(folder.Dir.File("big.map"), 120);
    TOkv33042LKX device;
    device.LoadImageFromFile(folder.Dir.File("big.map"));
    TOkvProgressForm progress;
    OkvProgressForm = &progress;
    progress.SetDevice(&device);
    QWidget other;
    other.show();
    const std::string pdf = folder.Dir.File("stopped.pdf");
    SetPrinterSetup([&](QPrinter& P, QWidget*) {
      P.setOutputFormat(QPrinter::PdfFormat);
      P.setOutputFileName(Q(pdf));
      return true;
    });
    struct TCase {
      int Choice;       // 0 the preview, 1 printing
      const char* Part; // the progress window's caption when "Прервать" is pressed; none: let run
    };
    for (const TCase& c : {TCase{0, "Подготовка отчета"}, TCase{1, "Подготовка отчета"}, TCase{1, "Печать отчета"},
                           TCase{1, nullptr}}) {
      const QString part = c.Part ? QString::fromUtf8(c.Part) : QString();
      std::filesystem::remove(pdf);
      QStringList shown;
      bool pressed = false;
      const QMetaObject::Connection watch =
          connect(progress.ProgressBar, &QProgressBar::valueChanged, &progress, [&](int Value) {
            if (!progress.isVisible()) return;
            if (shown.isEmpty() || shown.back() != progress.windowTitle()) shown << progress.windowTitle();
            QVERIFY(!other.isEnabled());
            if (pressed || progress.windowTitle() != part || Value != 3) return;
            pressed = true;
            QTimer::singleShot(0, progress.StopButton, [&progress] { QTest::mouseClick(progress.StopButton, Qt::LeftButton); });
          });
      QPointer<TPreviewForm> preview = ProduceConfigReport(fx.Context, *device.Eprom(), c.Choice, &other);
      disconnect(watch);
      QVERIFY(!progress.isVisible());
      QCOMPARE(pressed, c.Part != nullptr);
      if (c.Part != nullptr) {
        QCOMPARE(shown.back(), part);
        QVERIFY(preview.isNull());
        QVERIFY(!std::filesystem::exists(pdf));
        QVERIFY(other.isEnabled());
      } else {
        QCOMPARE(shown, QStringList({QStringLiteral("Подготовка отчета"), QStringLiteral("Печать отчета")}));
        QVERIFY(std::filesystem::file_size(pdf) > 1000);
      }
      // The window follows the controller again.
      QCOMPARE(progress.DeviceLink.Device(), &device);
    }
    SetPrinterSetup(nullptr);
    OkvProgressForm = nullptr;
  }

  // «Масштаб» and «Страница» are named for screen readers by their labels;
  // the printer dialog is titled by the button that opens it: «Конфигурация
  // принтера», and «Печать» where printing has to ask for a printer first.
  void previewNamesItsFieldsAndEachPrinterDialogItsCommand() {
    TFixture fx;
    TOkv33042LKX device;
    AddAdapter(*device.Eprom(), {.Type = 92});
    QWidget other;
    other.show();
    QPointer<TPreviewForm> preview = ProduceConfigReport(fx.Context, *device.Eprom(), 0, &other);
    QVERIFY(preview);
    QCOMPARE(windowcheck::AccessibleName(preview->ZoomSpin), QStringLiteral("Масштаб"));
    QCOMPARE(windowcheck::AccessibleName(preview->PageSpin), QStringLiteral("Страница"));
    for (QSpinBox* field : {preview->ZoomSpin, preview->PageSpin})
      QVERIFY(!windowcheck::FieldName(field).trimmed().isEmpty());

    QStringList titles;
    const auto answer = [&titles] {
      dialogtest::AnswerModal<QDialog>([&titles](QDialog* d) {
        titles << d->windowTitle();
        d->reject();
      });
    };
    answer();
    preview->SetupButton->click();
    // A printer the system does not name: printing asks for one first.
    QPrinter none;
    none.setPrinterName(QString());
    none.setOutputFileName(QString());
    answer();
    QVERIFY(!PrintReport(preview->Report(), none, preview));
    QCOMPARE(titles, QStringList({QStringLiteral("Конфигурация принтера"), QStringLiteral("Печать")}));
    preview->close();
    QTRY_VERIFY(preview.isNull());
  }

  void previewZoomsAndPagesByWheelAndEnablesTheWindowsAgain() {
    TFixture fx;
    TSchemeFolder folder;
    WriteScheme(folder.Dir.File("big.map"), 120);
    TOkv33042LKX device;
    device.LoadImageFromFile(folder.Dir.File("big.map"));
    QWidget other;
    other.show();

    QPointer<TPreviewForm> preview = ProduceConfigReport(fx.Context, *device.Eprom(), 0, &other);
    QVERIFY(preview);
    QVERIFY(!other.isEnabled());
    QVERIFY(preview->isEnabled());
    QCOMPARE(preview->windowTitle(), QStringLiteral("Просмотр печати"));
    QTRY_VERIFY(preview->Preview->pageCount() > 2);
    const int pages = preview->Preview->pageCount();
    QTRY_COMPARE(preview->PageCountLabel->text().trimmed(), QStringLiteral("из ") + QString::number(pages));
    QVERIFY(preview->PageSpin->isEnabled());
    QCOMPARE(preview->PageSpin->maximum(), pages);
    QCOMPARE(preview->ZoomSpin->value(), 100);
    QVERIFY(qFuzzyCompare(preview->Preview->zoomFactor(), 1.0));
    // It opens on the top of page 1: the title shows.
    QGraphicsView* view = preview->Preview->findChild<QGraphicsView*>();
    QTRY_COMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->minimum());
    QCOMPARE(preview->Preview->currentPage(), 1);
    QCOMPARE(preview->PageSpin->value(), 1);

    QWidget* pages_ = preview->Preview->findChild<QGraphicsView*>()->viewport();
    Wheel(pages_, 120, Qt::ControlModifier);  // away from the user: smaller
    QCOMPARE(preview->ZoomSpin->value(), 90);
    QVERIFY(qFuzzyCompare(preview->Preview->zoomFactor(), 0.9));
    Wheel(pages_, -240, Qt::ControlModifier);
    QCOMPARE(preview->ZoomSpin->value(), 100);
    Wheel(pages_, -120, Qt::AltModifier);
    QCOMPARE(preview->PageSpin->value(), 2);
    QCOMPARE(preview->Preview->currentPage(), 2);
    Wheel(pages_, 120, Qt::AltModifier);
    QCOMPARE(preview->Preview->currentPage(), 1);
    // Ctrl with Alt, or no key: neither zoom nor page.
    Wheel(pages_, 120, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(preview->ZoomSpin->value(), 100);
    QCOMPARE(preview->PageSpin->value(), 1);

    // "Печать" prints to the preview's printer.
    const std::string pdf = folder.Dir.File("preview.pdf");
    preview->Printer().setOutputFormat(QPrinter::PdfFormat);
    preview->Printer().setOutputFileName(Q(pdf));
    preview->PrintButton->click();
    QVERIFY(std::filesystem::file_size(pdf) > 1000);

    preview->CloseButton->click();
    QVERIFY(other.isEnabled());
    QTRY_VERIFY(preview.isNull());

    // Freed by its owner rather than closed: enabled again too.
    QPointer<TPreviewForm> again = ProduceConfigReport(fx.Context, *device.Eprom(), 0, &other);
    QVERIFY(!other.isEnabled());
    delete again.data();
    QVERIFY(other.isEnabled());
  }

  void printActionPreviewsTheReportWhileTheMainWindowWaits() {
    TFixture fx;
    dialogtest::TRecordingUi ui;
    TMainForm form(fx.Context);
    fx.Context.SetCurrentDevice(&form.Okv33042LKX());
    AddAdapter(*form.Okv33042LKX().Eprom(), {.Type = 92});
    form.HooksChanged();
    form.Prepare(false, false);
    InstallSchemeCommands(form, fx.Context);
    form.show();

    dialogtest::AnswerModal<TPrintOptionsForm>([](TPrintOptionsForm* Options) { Options->OkButton->click(); });
    form.Action("PrintAction")->trigger();
    QPointer<TPreviewForm> preview = OpenPreview();
    QVERIFY(preview);
    QVERIFY(!form.isEnabled());
    QVERIFY(preview->Report().Report().SchemeBand);
    preview->close();
    QVERIFY(form.isEnabled());
    QTRY_VERIFY(preview.isNull());

    // All three choices off: no report.
    dialogtest::AnswerModal<TPrintOptionsForm>([](TPrintOptionsForm* Options) {
      Options->SchemeCheck->setChecked(false);
      Options->BaseCheck->setChecked(false);
      Options->DBParamsCheckBox->setChecked(false);
      Options->OkButton->click();
    });
    form.Action("PrintAction")->trigger();
    QVERIFY(OpenPreview() == nullptr);
    QVERIFY(form.isEnabled());
    fx.Context.SetCurrentDevice(nullptr);
  }
};

QTEST_MAIN(SchemeFileCommandsTest)
#include "scheme_file_commands_test.moc"
