// The sender dialog: settings and the base grid, "Применить" with and without
// the sender, the check that keeps the dialog open, the period limits, the
// cycle items, the templates, import, export, the stored fields with the
// passwords protected, and through the scripts installer "Рассылка" copying
// the sender into the image, "Отладка" and "Коды аварий".
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/spin_edit.h"
#include "app/ui/main_form.h"
#include "cell_typing.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "common/ini_document.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/alarm_decode_form.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/scripts_commands.h"
#include "scripts/ui/sender_debug_form.h"
#include "scripts/ui/sender_form.h"

namespace {

TOkvSenderFrame RequestFrame(const std::string& text) {
  TOkvSenderFrame f;
  f.Request = hex::FromBytes(text);
  f.Limiter = 255;
  return f;
}

// An LK image with base 1 (type 1, 100 records) and a used sender of 3 Send frames.
void FillImage(TOkv33042LKEprom& e) {
  e.Bases[0].DatabaseType = 1;
  e.Bases[0].MaxRecords = 100;
  TOkvSender& s = e.Sender;
  s.PeriodCount = 2;
  s.BasePeriod = 3;
  s.FramesAddress = 0x1000;
  s.SendFrames = {RequestFrame("a"), RequestFrame("0123456789"), RequestFrame("c")};
  s.CircleFirst = 0x40;
  s.DataFrame = 0x41;
  s.CircleLast = 0x42;
  s.BlockLength = 100;
  s.Schedules[0] = {1, 10, 0, 0};
}

struct TSenderFixture {
  dialogtest::TTempDir dir;
  dialogtest::TRecordingUi ui;
  TAppContext context{dir.File("key")};
  TOkv33042LK device;
  std::unique_ptr<TSenderForm> form;
  std::string nextFile;
  TSenderFixture() {
    context.SettingsFile = dir.File("tunedesk.ini");
    FillImage(*device.Eprom());
    Make();
  }
  void Make() {
    form = std::make_unique<TSenderForm>(context.SettingsFile, &context.Secrets());
    form->AskFile = [this](bool, const std::string&, const std::string&) { return nextFile; };
    form->Init(*device.Eprom());
  }
};

}  // namespace

class TSenderFormTest : public QObject {
  Q_OBJECT

 private slots:
  void settingsAndPeriods() {
    TSenderFixture f;
    QCOMPARE(f.form->windowTitle(), QStringLiteral("Рассылка"));
    QVERIFY(f.form->UseSenderCheckBox()->isChecked());
    QCOMPARE(f.form->PeriodSpinEdit()->value(), 2);
    QCOMPARE(f.form->DataFrameSpinEdit()->value(), 2);
    // "час" 50 then "сутки": 24.
    f.form->PeriodSpinEdit()->setValue(50);
    f.form->BasePeriodComboBox()->setCurrentIndex(2);
    QCOMPARE(f.form->PeriodSpinEdit()->value(), 24);
    f.form->BasePeriodComboBox()->setCurrentIndex(0);
    QCOMPARE(f.form->PeriodSpinEdit()->value(), 12);
    // Base grid: base 1 editable, base 2 (no base) grey and not editable.
    QVERIFY(f.form->BaseVSTree()->item(0, 1)->flags() & Qt::ItemIsEditable);
    QVERIFY(!(f.form->BaseVSTree()->item(1, 1)->flags() & Qt::ItemIsEditable));
    f.form->BaseVSTree()->item(0, 2)->setText("20");
    QCOMPARE(f.form->Sender().Schedules[0].MaxCount, 20);
    f.form->BaseVSTree()->item(0, 3)->setText("7:30");
    QCOMPARE(f.form->BaseVSTree()->item(0, 3)->text(), QStringLiteral("07:30"));
    f.form->BaseVSTree()->item(0, 1)->setText("x");
    QCOMPARE(f.form->Sender().Schedules[0].MinCount, 1);
    QCOMPARE(f.form->BaseVSTree()->item(0, 1)->text(), QStringLiteral("1"));
    QVERIFY(!f.ui.Shown.empty());
    f.form->BaseVSTree()->item(0, 6)->setText("час");
    QCOMPARE(f.form->Sender().AgeLimits[0].Kind, 2);
  }

  // Base row 1: "период" «час», a limit of 3 taken back to 0 in "Огр",
  // "Применить", the sender in the image: the image writes, as a count of 0
  // is no limit whatever its unit, and the row reads back as none.
  void anAgeLimitTakenBackToNoneStillWrites() {
    TSenderFixture f;
    QTableWidget* grid = f.form->BaseVSTree();
    grid->item(0, 6)->setText("час");
    grid->item(0, 5)->setText("3");
    grid->item(0, 5)->setText("0");
    QCOMPARE(f.form->Sender().AgeLimits[0].Count, 0);
    f.form->ApplyButtonClick();
    QCOMPARE(f.form->result(), int(QDialog::Accepted));
    AssignOkvSender(f.device.Eprom()->Sender, f.form->Sender());
    std::string text;
    f.device.BuildImage(text);
    QCOMPARE(QString::fromStdString(f.device.LastResult().Text), QStringLiteral("OK"));
    TOkv33042LK back;
    back.ParseImage(text, 0);
    QCOMPARE(back.Eprom()->Sender.AgeLimits[0].Count, 0);
  }

  // A count of 40 with base «год» and a base period of 7, which the lists
  // cannot show: shown marked, and "Применить" with no edit keeps the image's
  // bytes as they were; a count the user sets is written.
  void storedPeriodsTheListsCannotShowAreKept() {
    for (const auto& [count, base] : {std::pair{40, 0}, std::pair{2, 7}}) {
      TSenderFixture f;
      f.device.Eprom()->Sender.PeriodCount = count;
      f.device.Eprom()->Sender.BasePeriod = base;
      std::string before;
      f.device.BuildImage(before);
      QCOMPARE(QString::fromStdString(f.device.LastResult().Text), QStringLiteral("OK"));
      f.Make();
      QCOMPARE(StoredUntouched(*f.form->PeriodSpinEdit()), count == 40);
      QCOMPARE(StoredUntouched(*f.form->BasePeriodComboBox()), base == 7);
      if (base == 7) QCOMPARE(f.form->BasePeriodComboBox()->currentText(), QStringLiteral("код 7"));
      f.form->ApplyButtonClick();
      QCOMPARE(f.form->result(), int(QDialog::Accepted));
      QCOMPARE(f.form->Sender().PeriodCount, count);
      QCOMPARE(f.form->Sender().BasePeriod, base);
      AssignOkvSender(f.device.Eprom()->Sender, f.form->Sender());
      std::string after;
      f.device.BuildImage(after);
      QCOMPARE(after, before);
    }
    TSenderFixture f;
    f.device.Eprom()->Sender.PeriodCount = 40;
    f.device.Eprom()->Sender.BasePeriod = 0;
    f.Make();
    f.form->PeriodSpinEdit()->setValue(5);
    f.form->ApplyButtonClick();
    QCOMPARE(f.form->Sender().PeriodCount, 5);
  }

  // Another base period, or the sender switched off and on, leaves a stored
  // count the edit cannot show as it was while the edit is untouched: the
  // count shown (12, the most «год» takes) is not written in its place.
  void aStoredCountOutlivesAnotherBasePeriod() {
    for (const bool toggled : {false, true}) {
      TSenderFixture f;
      f.device.Eprom()->Sender.PeriodCount = 40;
      f.device.Eprom()->Sender.BasePeriod = 0;
      f.Make();
      QCOMPARE(f.form->PeriodSpinEdit()->value(), 12);
      f.form->BasePeriodComboBox()->setCurrentIndex(3);
      if (toggled) f.form->UseSenderCheckBoxClick();
      QVERIFY(StoredUntouched(*f.form->PeriodSpinEdit()));
      f.form->ApplyButtonClick();
      QCOMPARE(f.form->Sender().BasePeriod, 3);
      QCOMPARE(f.form->Sender().PeriodCount, 40);
    }
  }

  void applyChecksOnlyAUsedSender() {
    TSenderFixture f;
    f.form->CircleLastSpinEdit()->setValue(4);
    f.form->ApplyButtonClick();
    QCOMPARE(f.form->result(), 0);  // stays open
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text),
             QStringLiteral("Последний фрейм цикла передачи больше количества фреймов в блоке Send"));
    // Unchecked: count 0 and no check, whatever the rest.
    f.form->UseSenderCheckBox()->setChecked(false);
    f.form->UseSenderCheckBoxClick();
    const size_t shown = f.ui.Shown.size();
    f.form->ApplyButtonClick();
    QCOMPARE(f.form->result(), int(QDialog::Accepted));
    QCOMPARE(f.form->Sender().PeriodCount, 0);
    QCOMPARE(f.ui.Shown.size(), shown);
    // Checking it again with count 0 sets the count to 1.
    f.form->UseSenderCheckBox()->setChecked(true);
    f.form->UseSenderCheckBoxClick();
    QCOMPARE(f.form->PeriodSpinEdit()->value(), 1);
  }

  void cycleItemsAndBlockLimit() {
    TSenderFixture f;
    f.form->MainPageControl()->setCurrentIndex(1);
    QCOMPARE(f.form->BlockLenSpinEdit()->maximum(), 233);  // a 10-byte data frame
    TFramesTreeFrame* frames = f.form->FramesTreeFrame();
    const auto select = [frames](int section, int frame) {
      const QModelIndex at = frame < 0 ? frames->Model()->SectionIndex(section) : frames->Model()->FrameIndex(section, frame);
      frames->FramesVSTree()->setCurrentIndex(at);
    };
    select(1, 2);
    f.form->FramesPopupMenuPopup();
    QVERIFY(f.form->CycleLastItem()->isChecked() && !f.form->CycleLastItem()->isEnabled());
    QVERIFY(f.form->CycleFirstItem()->isEnabled());
    f.form->CycleItemClick(0);  // first cycle frame 3 > data frame 2: refused
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text),
             QStringLiteral("Индекс фрейма начала цикла не должен быть больше индекса фрейма передачи блока"));
    f.form->CycleItemClick(1);  // data frame 3
    QCOMPARE(f.form->DataFrameSpinEdit()->value(), 3);
    QCOMPARE(f.form->Sender().DataFrame, 0x42);
    select(1, -1);
    f.form->FramesPopupMenuPopup();
    QVERIFY(!f.form->CycleFirstItem()->isEnabled() && !f.form->DataFrameItem()->isEnabled());
    select(0, -1);
    f.form->FramesPopupMenuPopup();
    QVERIFY(!f.form->CycleFirstItem()->isChecked() && !f.form->CycleFirstItem()->isEnabled());
  }

  // Frames of exactly 8192 bytes, then a "Прием" one byte longer: the length
  // shown is the one "Применить" refuses, marked, on the edit and on the page change.
  void framesLengthShowsTheTrueLengthPastTheLimit() {
    TSenderFixture f;
    TOkvSenderFrames& connect = f.device.Eprom()->Sender.ConnectFrames;
    // 76 header bytes and the three Send frames (45) leave 8071 for the
    // Connect frames, 11 bytes each beside their commands and answers.
    for (int i = 0; i < 40; ++i) {
      TOkvSenderFrame frame = RequestFrame(std::string(128, 'A'));
      frame.Answer = hex::FromBytes(std::string(i < 39 ? 63 : 54, 'B'));
      connect.push_back(frame);
    }
    f.Make();
    QLabel* label = f.form->FramesLengthLabel();
    f.form->MainPageControl()->setCurrentIndex(1);
    QCOMPARE(label->text(), QStringLiteral("8192 (2000h)"));
    QVERIFY(label->toolTip().isEmpty());
    TSenderFramesModel* model = f.form->FramesTreeFrame()->Model();
    QVERIFY(model->setData(model->FrameIndex(0, 39, sender_cell::Answer), QString(55, 'B'), Qt::EditRole));
    QCOMPARE(label->text(), QStringLiteral("8193 (2001h)"));
    f.form->MainPageControl()->setCurrentIndex(0);
    QCOMPARE(label->text(), QStringLiteral("8193 (2001h)"));
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));
    f.form->ApplyButtonClick();
    QCOMPARE(f.form->result(), 0);
    const QString refusal = QString::fromStdString(f.ui.Shown.back().Text);
    QVERIFY2(refusal.contains(QStringLiteral("занимает 8193 байт")), qPrintable(refusal));
    QVERIFY(refusal.contains(label->toolTip()));
    // Back within the limit the mark goes.
    QVERIFY(model->setData(model->FrameIndex(0, 39, sender_cell::Answer), QString(54, 'B'), Qt::EditRole));
    QCOMPARE(label->text(), QStringLiteral("8192 (2000h)"));
    QVERIFY(label->toolTip().isEmpty());
  }

  // A "Передача" or "Прием" longer than the record keeps: Enter says the
  // limit and leaves the typed text in the editor; cut to the limit it is stored.
  void tooLongFrameTextStaysForCorrection() {
    TSenderFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->MainPageControl()->setCurrentIndex(1);
    TFramesTreeFrame* frames = f.form->FramesTreeFrame();
    struct TCase {
      int Column;
      int Limit;
      const char* Refusal;
    };
    const TCase cases[] = {{sender_cell::Request, 128, "Передача занимает 129 байт, допустимо не больше 128"},
                           {sender_cell::Answer, 64, "Прием занимает 65 байт, допустимо не больше 64"}};
    for (const TCase& c : cases) {
      const QModelIndex cell = frames->Model()->FrameIndex(1, 0, c.Column);
      const QString before = cell.data().toString();
      const QString typed(c.Limit + 1, QLatin1Char('x'));
      const size_t shown = f.ui.Shown.size();
      QPointer<QLineEdit> editor = scriptstest::TypeIntoCell(frames->FramesVSTree(), cell, typed);
      QVERIFY2(editor, c.Refusal);
      QCOMPARE(editor->text(), typed);
      QCOMPARE(f.ui.Shown.size(), shown + 1);
      QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text), QString::fromUtf8(c.Refusal));
      QCOMPARE(cell.data().toString(), before);
      editor->setText(typed.left(c.Limit));
      QTest::keyClick(editor, Qt::Key_Return);
      QTRY_VERIFY(!frames->FramesVSTree()->IsEditing());
      QCOMPARE(cell.data().toString(), typed.left(c.Limit));
      QCOMPARE(f.ui.Shown.size(), shown + 1);
    }
  }

  // A "Прием" of 65 characters left with a click on another row: the limit
  // is said and the cell opens again with the text as typed, where the text
  // was lost and the cell showed its old value; corrected, it is stored.
  void tooLongFrameTextLeftIsPutBack() {
    TSenderFixture f;
    f.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.form.get()));
    f.form->MainPageControl()->setCurrentIndex(1);
    TFramesTreeFrame* frames = f.form->FramesTreeFrame();
    TFramesView* view = frames->FramesVSTree();
    const QModelIndex cell = frames->Model()->FrameIndex(1, 0, sender_cell::Answer);
    const QModelIndex other = frames->Model()->FrameIndex(1, 1, sender_cell::Timeout);
    const QString before = cell.data().toString();
    const QString typed(65, QLatin1Char('y'));
    view->setCurrentIndex(cell);
    view->edit(cell);
    auto* line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    QVERIFY(line != nullptr);
    line->setText(typed);
    const size_t shown = f.ui.Shown.size();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(other).center());
    QTRY_COMPARE(f.ui.Shown.size(), shown + 1);
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text),
             QStringLiteral("Прием занимает 65 байт, допустимо не больше 64"));
    QCOMPARE(cell.data().toString(), before);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(view->indexWidget(cell)) != nullptr);
    line = qobject_cast<QLineEdit*>(view->indexWidget(cell));
    QCOMPARE(line->text(), typed);
    line->setText(typed.left(64));
    QTest::keyClick(line, Qt::Key_Return);
    QTRY_VERIFY(!view->IsEditing());
    QCOMPARE(cell.data().toString(), typed.left(64));
    QCOMPARE(f.ui.Shown.size(), shown + 1);
  }

  // A frame longer than its record keeps (here from an image): switching pages
  // lays the sender out without cutting it, "Применить" names it, and
  // "Экспорт" and "Фреймы в файл" say why before asking for a file.
  void aTooLongFrameIsNamedNotCut() {
    TSenderFixture f;
    const auto last = [&f] { return f.ui.Shown.empty() ? std::string() : f.ui.Shown.back().Text; };
    // The e-mail template with a receiver of 125 characters: refused by its frame and length.
    f.form->Control<QLineEdit>("ReceiverEdit")->setText(QString(120, QLatin1Char('r')) + QStringLiteral("@x.ru"));
    f.form->Control<QLineEdit>("SenderAddrEdit")->setText(QStringLiteral("a@b.ru"));
    f.form->Control<QLineEdit>("ServerEdit")->setText(QStringLiteral("smtp.x.ru"));
    for (QRadioButton* r : f.form->findChildren<QRadioButton*>())
      if (r->text() == QStringLiteral("Wavecom (AT-команды)")) r->setChecked(true);
    const TOkvSender kept = f.form->Sender();
    f.form->BuildTemplate(0);
    QVERIFY2(last().rfind("Фрейм Connect 8: передача 137 байт, допустимо не больше 128", 0) == 0, last().c_str());
    QVERIFY(f.form->Sender() == kept);

    TOkvSenderFrame frame;
    frame.Request = TemplateTextToHex("AT#REC1=\"" + std::string(125, 'r') + "\"\r\n");
    f.device.Eprom()->Sender.ConnectFrames = {frame};
    f.form->Init(*f.device.Eprom());
    const std::string request = f.form->Sender().ConnectFrames[0].Request;
    for (int page : {1, 0, 1}) f.form->MainPageControl()->setCurrentIndex(page);
    QCOMPARE(f.form->Sender().ConnectFrames[0].Request, request);
    int asked = 0;
    f.form->AskFile = [&asked](bool, const std::string&, const std::string&) {
      ++asked;
      return std::string();
    };
    const std::string line = "Фрейм Connect 1: передача 137 байт, допустимо не больше 128";
    for (const char* button : {"ExportButton", "SaveButton"}) {
      f.form->Control<QPushButton>(button)->click();
      QCOMPARE(last(), line);
    }
    QCOMPARE(asked, 0);
    f.form->Control<QPushButton>("ApplyButton")->click();
    QVERIFY2(last().find(line) != std::string::npos, last().c_str());
    QVERIFY(f.form->result() != QDialog::Accepted);
    QCOMPARE(f.form->Sender().ConnectFrames[0].Request, request);
  }

  void templatesReplaceTheFrames() {
    TSenderFixture f;
    f.form->BuildTemplate(0);  // e-mail through "Wavecom (AT-команды)": no pre-check
    QCOMPARE(f.form->MainPageControl()->currentIndex(), 1);
    QCOMPARE(f.form->BlockLenSpinEdit()->value(), 241);
    QCOMPARE(f.form->Sender().SendFrames.size(), size_t{2});
    // SonyEricsson without a server: the pre-check's message, nothing changed.
    f.form->Control<QRadioButton>("APNChoice1")->click();
    QCOMPARE(f.form->Control<QLineEdit>("APNLoginLE")->text(), f.form->Control<QLineEdit>("APNPasswLE")->text());
    QVERIFY(f.form->Control<QLineEdit>("APNServLE")->isEnabled());
    f.form->Control<QRadioButton>("APNChoice0")->click();
    QVERIFY(!f.form->Control<QLineEdit>("APNServLE")->isEnabled());
    QVERIFY(!f.form->Control<QLineEdit>("APNServLE")->text().isEmpty());  // kept
    qobject_cast<QRadioButton*>(f.form->findChildren<QRadioButton*>().at(0))->setChecked(true);
    const TOkvSender before = f.form->Sender();
    for (QRadioButton* r : f.form->findChildren<QRadioButton*>())
      if (r->text() == QStringLiteral("SonyEricsson (SMTP)")) r->setChecked(true);
    QVERIFY(!f.form->Control<QLineEdit>("DNS2Edit")->isEnabled());
    f.form->BuildTemplate(0);
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text), QStringLiteral("Необходимо указать IP-адрес почтового сервера"));
    QVERIFY(f.form->Sender() == before);
    // A subject the device cannot take as bytes: the box, titled as the
    // window, names the field by its label and the character.
    f.form->Control<QLineEdit>("SubjectEdit")->setText(QStringLiteral("Отчёт м²"));
    f.form->BuildTemplate(0);
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Caption), QStringLiteral("Рассылка"));
    QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text),
             QStringLiteral("Поля шаблона нельзя передать как байты: «тема письма:» «Отчёт м²»: знака «²» нет в "
                            "кодировке Windows-1251"));
    QVERIFY(f.form->Sender() == before);
    f.form->Control<QLineEdit>("SubjectEdit")->setText(QStringLiteral("OKV3304"));
    // The PDU SMS.
    f.form->Control<QLineEdit>("ReceiverNumberEdit")->setText("+7123456");
    f.form->BuildTemplate(1);
    QCOMPARE(f.form->Sender().SendFrames[0].Request, TemplateTextToHex("AT+CMGS=151\r"));
    QCOMPARE(f.form->CircleLastSpinEdit()->value(), 3);
    QCOMPARE(f.form->DataFrameSpinEdit()->value(), 2);
    // Addresses in hexadecimal capitals: the limits of an LKX image and the address edit.
    TOkv33042LKX lkx;
    f.form->Init(*lkx.Eprom());
    QVERIFY2(f.form->Control<QLabel>("DefAddrLimitsLabel")->text().endsWith(QStringLiteral(", не более FF00h")),
             qPrintable(f.form->Control<QLabel>("DefAddrLimitsLabel")->text()));
    auto* address = f.form->Control<QSpinBox>("EPROMAddrRxSEdit");
    address->setValue(0x7CB);
    QCOMPARE(address->text(), QStringLiteral("7CB"));
  }

  void importExportAndRawFrames() {
    TSenderFixture f;
    // Import from an LKX image file.
    TOkv33042LKX lkx;
    FillImage(*lkx.Eprom());
    lkx.Eprom()->Sender.SendFrames = {RequestFrame("imported")};
    lkx.Eprom()->Sender.CircleLast = lkx.Eprom()->Sender.DataFrame = 0x40;
    lkx.Eprom()->Sender.FramesAddress = 0x9000;
    f.nextFile = f.dir.File("lkx.map");
    lkx.SaveImageToFile(f.nextFile);
    f.form->LoadButtonClick();
    QCOMPARE(f.form->Sender().SendFrames.size(), size_t{1});
    QCOMPARE(f.form->DataFrameSpinEdit()->value(), 1);
    // A file cut short inside its frames area, or one that is no image at
    // all: refused with a message; the dialog stays as it was, the sender
    // still in use.
    f.device.SaveImageToFile(f.dir.File("lk.map"));
    WriteFileAtomic(f.dir.File("cut.map"), ReadWholeFile(f.dir.File("lk.map")).value().substr(0, 0x1000 + 10));
    std::string noise(65536, '\0');
    for (size_t k = 0; k < noise.size(); ++k) noise[k] = static_cast<char>(k * 7919 % 251);
    WriteFileAtomic(f.dir.File("noise.map"), noise);
    const TOkvSender before = f.form->Sender();
    const std::pair<const char*, const char*> refused[] = {
        {"cut.map", "Описание рассылки в файле повреждено"},
        {"noise.map", "Неверная контрольная сумма конфигурации"},
    };
    for (const auto& [file, message] : refused) {
      f.nextFile = f.dir.File(file);
      const size_t shown = f.ui.Shown.size();
      f.form->LoadButtonClick();
      QCOMPARE(f.ui.Shown.size(), shown + 1);
      QCOMPARE(QString::fromStdString(f.ui.Shown.back().Text), QString::fromUtf8(message));
      QVERIFY(f.form->Sender() == before);
      QVERIFY(f.form->UseSenderCheckBox()->isChecked());
      QVERIFY(f.form->MainPageControl()->isEnabled());
    }
    // Export: Block1 at 656 with 15 bytes, Block2 the frames area; and the raw frames.
    f.form->Init(*f.device.Eprom());
    f.nextFile = f.dir.File("out.mem");
    f.form->ExportButtonClick();
    IniDocument mem;
    QVERIFY(mem.Load(f.nextFile).ok);
    QCOMPARE(mem.ReadString("Block1", "MemAdr"), std::string("656"));
    QCOMPARE(mem.ReadString("Block1", "MemSize"), std::string("15"));
    QCOMPARE(mem.ReadString("Block2", "MemAdr"), std::string("4096"));
    f.nextFile = f.dir.File("out.ras");
    f.form->SaveButtonClick();
    const auto raw = ReadWholeFile(f.nextFile);
    QVERIFY(raw);
    QCOMPARE(hex::FromBytes(*raw), mem.ReadString("Block2", "Mem"));
  }

  void storedFieldsWithProtectedPasswords() {
    TSenderFixture f;
    f.form->Control<QLineEdit>("PasswordEdit")->setText("smtp-secret");
    f.form->Control<QLineEdit>("APNPasswLE")->setText("apn-secret");
    f.form->Control<QLineEdit>("ServerEdit")->setText("mail.example.org");
    f.form->Control<QSpinBox>("PortSpinEdit")->setValue(2525);
    f.form.reset();
    const std::string text = ReadWholeFile(f.context.SettingsFile).value_or("");
    QVERIFY(text.find("smtp-secret") == std::string::npos);
    QVERIFY(text.find("apn-secret") == std::string::npos);
    QVERIFY(text.find("mail.example.org") != std::string::npos);
    f.Make();
    QCOMPARE(f.form->Control<QLineEdit>("PasswordEdit")->text(), QStringLiteral("smtp-secret"));
    QCOMPARE(f.form->Control<QLineEdit>("APNPasswLE")->text(), QStringLiteral("apn-secret"));
    QCOMPARE(f.form->Control<QSpinBox>("PortSpinEdit")->value(), 2525);
  }

  // A stored SMS format the list has no item for (an edited file) leaves the
  // list on its first item: a blank choice would go into the image as -1.
  void aStoredFormatTheListHasNotIsLeftOut() {
    TSenderFixture f;
    for (long long stored : {-1LL, 7LL, 4294967296LL}) {
      f.form.reset();
      IniDocument ini;
      QVERIFY(ini.Load(f.context.SettingsFile).ok);
      ini.WriteInteger("SenderCfgForm", "SMSByteFormatCB.ItemIndex", stored);
      QVERIFY(ini.Save(f.context.SettingsFile).ok);
      f.Make();
      QCOMPARE(f.form->Control<QComboBox>("SMSByteFormatCB")->currentIndex(), 0);
    }
  }

  // The sender's stored port past its field and a control character in a
  // stored text: refused, the defaults kept, and named by key once the
  // window shows.
  void storedValuesPastTheirFieldsAreNamed() {
    TSenderFixture f;
    for (const char* port : {"70000", "-1"}) {
      f.form.reset();
      IniDocument ini;
      QVERIFY(ini.Load(f.context.SettingsFile).ok);
      ini.WriteString("SenderCfgForm", "PortSpinEdit.Value", port);
      ini.WriteString("SenderCfgForm", "ServerEdit.Text", "mail\xE2\x80\xAE.example");
      QVERIFY(ini.Save(f.context.SettingsFile).ok);
      f.ui.Shown.clear();
      f.Make();
      QCOMPARE(f.form->Control<QSpinBox>("PortSpinEdit")->value(), 25);
      QVERIFY(f.form->Control<QLineEdit>("ServerEdit")->text().isEmpty());
      QVERIFY(f.ui.Shown.empty());
      f.form->show();
      QCoreApplication::processEvents();
      QCOMPARE(f.ui.Shown.size(), size_t{1});
      const std::string& said = f.ui.Shown[0].Text;
      QVERIFY2(said.find("[SenderCfgForm] PortSpinEdit.Value «" + std::string(port) + "»: допускается от") !=
                   std::string::npos,
               said.c_str());
      QVERIFY2(said.find("[SenderCfgForm] ServerEdit.Text «mail .example»: управляющий знак U+202E (RLO)") !=
                   std::string::npos,
               said.c_str());
      f.form->hide();
      f.form->show();
      QCoreApplication::processEvents();
      QCOMPARE(f.ui.Shown.size(), size_t{1});
      f.form->hide();
    }
  }

  void installerCopiesTheSenderIntoTheImage() {
    QTemporaryDir dir;
    dialogtest::TRecordingUi ui;
    TAppContext context((dir.path() + "/key").toStdString());
    context.SettingsFile = (dir.path() + "/tunedesk.ini").toStdString();
    context.ExpertMode = true;
    TMainForm main(context);
    InstallScriptsCommands(main, context);
    main.HooksChanged();
    main.Prepare(false, false);
    FillImage(*main.Okv33042LKX().Eprom());
    QAction* action = main.Action("SenderAction");
    QVERIFY(action && main.CommandInstalled(action));
    QVERIFY(main.ReportRepairs.EditSender);
    // The close box after an edit asks; «Да»: nothing copied.
    ui.Answer = mb::IdYes;
    dialogtest::AnswerModal<TSenderForm>([](TSenderForm* w) {
      w->BuildTemplate(4);
      w->windowHandle()->close();
    });
    action->trigger();
    QVERIFY(dialogtest::Saw(ui, "Изменения не подтверждены и будут потеряны. Закрыть окно?"));
    ui.Answer = mb::IdOk;
    QCOMPARE(main.Okv33042LKX().Eprom()->Sender.SendFrames.size(), size_t{3});
    // "Отладка" with the real emulation window, "Коды аварий", a template, "Применить".
    dialogtest::AnswerModal<TSenderForm>([](TSenderForm* w) {
      dialogtest::AnswerModal<TSenderDebugForm>([](TSenderDebugForm* d) { d->accept(); });
      w->EmulButtonClick();
      dialogtest::AnswerModal<TAlarmDecodeForm>([](TAlarmDecodeForm* a) { a->accept(); });
      w->AlarmCodeButtonClick();
      w->BuildTemplate(4);  // GPRS
      w->ApplyButtonClick();
    });
    action->trigger();
    const TOkvSender& s = main.Okv33042LKX().Eprom()->Sender;
    QCOMPARE(s.SendFrames.size(), size_t{2});
    QCOMPARE(s.BlockLength, 243);
    QCOMPARE(s.ConnectFrames[0].Request, TemplateTextToHex("OKV3304\r\n"));
    // The "+рассылка" label opens the dialog too.
    auto* label = main.findChild<QLabel*>("SenderLabel");
    QVERIFY(label);
    bool opened = false;
    dialogtest::AnswerModal<TSenderForm>([&opened](TSenderForm* w) {
      opened = true;
      w->reject();
    });
    QTest::mouseClick(label, Qt::LeftButton);
    QVERIFY(opened);
  }
};

QTEST_MAIN(TSenderFormTest)
#include "sender_form_test.moc"
