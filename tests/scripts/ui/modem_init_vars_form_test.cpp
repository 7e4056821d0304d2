// The modem initialisation editor: tabs per variant, channel and SIM boxes,
// frame buttons and cells, templates with their parameter dialogs, import
// of a saved configuration, emulation, and the stored column widths.
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "app/secret_store.h"
#include "app/ui/dialog_test_support.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/area_limits.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/gprs_settings_form.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/vst_editor.h"

using dialogtest::AnswerModal;

namespace {

QStringList Tabs(const TModemInitVarsForm& f) {
  QStringList t;
  for (int i = 0; i < f.TabControl->count(); ++i) t << f.TabControl->tabText(i);
  return t;
}

// Variants with the given frame counts; variant v has channel v % 2 and SIM v.
void Fill(TModemInitialization& init, std::initializer_list<int> counts) {
  // Each request spells out where it belongs: the third frame of the second variant is "v1f2",
  // kept as the hex text 76316632. After a move, a deletion or an import the cell text alone tells
  // which frame it is.
  int v = 0;
  for (int n : counts) {
    TModemInitVariant variant;
    variant.Channel = v % 2;
    variant.Sim = v;
    for (int i = 0; i < n; ++i) {
      TModemInitFrameStore f;
      f.Request = BytesToHex("v" + std::to_string(v) + "f" + std::to_string(i));
      f.Timeout = 2;
      // The frame goes into the list shared by the whole area, and the variant keeps just the
      // number AddFrame returns.
      variant.Frames.push_back(init.Frames.AddFrame(f));
    }
    init.Variants.push_back(variant);
    ++v;
  }
}

QString Cell(const TModemInitVarsForm& f, int row, int column) {
  // DisplayRole gives the text as the user sees it, after units and notation are applied, not the
  // stored value.
  return f.Model()->data(f.Model()->index(row, column), Qt::DisplayRole).toString();
}

// Hidden actions are found too, as the search goes by caption alone. Callers that use the result
// without a check rely on the caption being there, since an unknown one gives null.
QAction* TemplateAction(const TModemInitVarsForm& f, const QString& caption) {
  for (QAction* a : f.TemplatesMenu->actions())
    if (a->text() == caption) return a;
  return nullptr;
}

}  // namespace

// QtTest runs the slots on one object in the order they are declared, so they share the directory
// and the settings file in it. What a dialog stored in one test is there for the next, which
// matters when a test that expects default values is added or moved.
class TModemInitVarsFormTest : public QObject {
  Q_OBJECT

 private:
  dialogtest::TTempDir dir;
  std::string Settings() const { return dir.File("tunedesk.ini"); }

 private slots:
  void emptyAreaShowsOneEmptyVariant() {
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization empty(0);
    f.SetModemInit(empty);
    QCOMPARE(Tabs(f), QStringList{"Вариант 1"});
    // The last variant cannot be deleted, so the editor has at least one tab, even for an area
    // that holds no variants.
    QVERIFY(!f.DelVariantButton->isEnabled());
    QVERIFY(!f.LeftVariantButton->isEnabled() && !f.RightVariantButton->isEnabled());
    QCOMPARE(f.Model()->rowCount(), 0);
    QVERIFY(!f.DelFrameButton->isEnabled());
    QCOMPARE(empty.Variants.size(), size_t{0});  // the caller's area is not touched
  }

  // The one variant without frames keeps no channel or SIM card in the image:
  // "Подтвердить" with "Дополн." chosen says so and stays open; on "Основной"
  // and "Текущая" it closes.
  void aLoneVariantWithoutFramesKeepsNoChannel() {
    // Messages are collected in Shown while this object lives, so the test can count them and read
    // their text.
    dialogtest::TRecordingUi ui;
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization empty(0);
    f.SetModemInit(empty);
    // The form is shown because isVisible() is checked after the refusal. On a form that was not
    // shown it would be false whether or not the dialog had stayed open.
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f, dialogtest::kWindowWaitMs));
    f.ChannelCB->setCurrentIndex(1);
    // Setting the index alone does not emit activated, and the form takes the user's choice from
    // that signal, so the test sends it.
    emit f.ChannelCB->activated(1);
    f.OkButton->click();
    QCOMPARE(ui.Shown.size(), size_t{1});
    // The expected text comes from the same function that states the rule, so the test does not
    // depend on its wording.
    QCOMPARE(QString::fromStdString(ui.Shown[0].Text),
             QString::fromStdString(LoneModemInitVariantRefusal(f.ModemInit())));
    QVERIFY(f.isVisible());
    f.ChannelCB->setCurrentIndex(0);
    emit f.ChannelCB->activated(0);
    f.OkButton->click();
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(ui.Shown.size(), size_t{1});
  }

  void variantButtonsAndBoxes() {
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization init(0);
    Fill(init, {1, 2, 1});
    // Fill gave the first variant channel 0 and SIM 0. These values replace them, so the boxes
    // have to show something other than their first items.
    init.Variants[0].Channel = 1;
    init.Variants[0].Sim = 7;
    f.SetModemInit(init);
    QCOMPARE(f.SIMCardCB->currentText(), QString("Следующая"));
    QCOMPARE(f.ChannelCB->currentText(), QString("Дополн."));
    f.TabControl->setCurrentIndex(1);
    QCOMPARE(f.VariantIndex, 1);
    QCOMPARE(f.Model()->rowCount(), 2);
    QVERIFY(f.LeftVariantButton->isEnabled() && f.RightVariantButton->isEnabled());

    // The new variant goes in right after the current one, at index 2, and is selected without
    // frames. It has channel 1 and SIM 7, the values of the first variant, and not the SIM 1 of
    // the variant it was added from. The old third variant moves to index 3 with its one frame.
    f.AddVariantButton->click();
    QCOMPARE(Tabs(f), (QStringList{"Вариант 1", "Вариант 2", "Вариант 3", "Вариант 4"}));
    QCOMPARE(f.TabControl->currentIndex(), 2);
    QCOMPARE(f.ModemInit().Variants[2].Channel, 1);
    QCOMPARE(f.ModemInit().Variants[2].Sim, 7);
    QCOMPARE(f.Model()->rowCount(), 0);
    QCOMPARE(f.ModemInit().Variants[3].Frames.size(), size_t{1});

    // Choosing the item shown ("Следующая" for 7) stores 15.
    f.SIMCardCB->setCurrentIndex(3);
    // The box already stands on item 3, so setCurrentIndex changes nothing there. The signal alone
    // tells the form that the user has chosen, and the stored 7 becomes 15.
    emit f.SIMCardCB->activated(3);
    QCOMPARE(f.ModemInit().Variants[2].Sim, 15);
    f.ChannelCB->setCurrentIndex(0);
    emit f.ChannelCB->activated(0);
    QCOMPARE(f.ModemInit().Variants[2].Channel, 0);

    // The variant itself moves from index 2 to 1 and stays selected. The captions follow the
    // position, so the tab at index 1 still reads "Вариант 2".
    f.LeftVariantButton->click();
    QCOMPARE(f.TabControl->currentIndex(), 1);
    QCOMPARE(f.ModemInit().Variants[1].Sim, 15);
    QCOMPARE(Tabs(f)[1], QString("Вариант 2"));

    // This deletes the variant that was just moved to index 1. The former second variant, the one
    // with two frames, comes back to that index, hence the two rows.
    f.DelVariantButton->click();
    QCOMPARE(Tabs(f), (QStringList{"Вариант 1", "Вариант 2", "Вариант 3"}));
    QCOMPARE(f.Model()->rowCount(), 2);  // "the next variant takes the position"
    // Two more deletions take the three variants down to one, where the button switches itself
    // off.
    f.DelVariantButton->click();
    f.DelVariantButton->click();
    QCOMPARE(Tabs(f), QStringList{"Вариант 1"});
    QVERIFY(!f.DelVariantButton->isEnabled());
  }

  void frameButtonsAndCells() {
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization init(0);
    Fill(init, {2});
    f.SetModemInit(init);
    // With no frame focused there is nothing to move, so both arrows are off although the variant
    // has two frames.
    QVERIFY(!f.UpFrameButton->isEnabled() && !f.DownFrameButton->isEnabled());
    f.SelectFrame(0);
    QVERIFY(!f.UpFrameButton->isEnabled() && f.DownFrameButton->isEnabled());
    // The new frame goes in after the focused row 0 and takes the focus at row 1. It starts with
    // timeout 100, limiter FF and one repeat, unlike the frames made by Fill, which leave the
    // repeats at 0.
    f.AddFrameButton->click();
    QCOMPARE(f.Model()->rowCount(), 3);
    QCOMPARE(f.FocusedFrame(), 1);
    QCOMPARE(Cell(f, 1, modem_cell::Timeout), QString("100"));
    QCOMPARE(Cell(f, 1, modem_cell::Limiter), QString("FF"));
    QCOMPARE(Cell(f, 1, modem_cell::Repeats), QString("1"));

    // "Отключение" 120 stores 2 units and shows 100; a value beyond the record is refused.
    QVERIFY(f.Model()->setData(f.Model()->index(1, modem_cell::OffTime), "120", Qt::EditRole));
    // The cell works in units of 50: 120 / 50 is 2.4, the fraction is dropped, and 2 units are
    // shown as 100.
    QCOMPARE(Cell(f, 1, modem_cell::OffTime), QString("100"));
    // The limiter is a single byte, so FF is the largest value and 1FF is refused by setData.
    QVERIFY(!f.Model()->setData(f.Model()->index(1, modem_cell::Limiter), "1FF", Qt::EditRole));
    QVERIFY(f.Model()->setData(f.Model()->index(1, modem_cell::Request), "AT$0D", Qt::EditRole));

    // The frame moves with the focus from row 1 to row 2. That is the last of three, so "down" is
    // switched off.
    f.DownFrameButton->click();
    QCOMPARE(f.FocusedFrame(), 2);
    QCOMPARE(Cell(f, 2, modem_cell::Request), QString("AT$0D"));
    QVERIFY(!f.DownFrameButton->isEnabled());
    f.DelFrameButton->click();
    QCOMPARE(f.FocusedFrame(), 1);  // "no next sibling: the previous one"
    // After the last row was deleted, v0f0 and v0f1 are left. Deleting the first brings v0f1 up to
    // row 0, and the focus stays on that row.
    f.SelectFrame(0);
    f.DelFrameButton->click();
    QCOMPARE(f.FocusedFrame(), 0);
    QCOMPARE(Cell(f, 0, modem_cell::Request), QString("v0f1"));
    // Unlike the last variant, the last frame can be deleted, and a variant may stay empty.
    f.DelFrameButton->click();
    QCOMPARE(f.Model()->rowCount(), 0);
    QVERIFY(!f.DelFrameButton->isEnabled());

    // The interval column edits through the combo link with the four items.
    std::shared_ptr<IVTEditLink> link;
    f.Editor()->CreateComboLink(link, "50");
    QVERIFY(link);

    // A reference to a missing frame shows "error" in each column.
    TModemInitialization broken(0);
    Fill(broken, {1});
    // The list holds one frame, so number 99 finds nothing. The bad reference is row 1, behind a
    // valid frame in row 0, so the loop below reads row 1.
    broken.Variants[0].Frames.push_back(99);
    f.SetModemInit(broken);
    for (int c = 0; c < modem_cell::kColumns; ++c) QCOMPARE(Cell(f, 1, c), QString("error"));
  }

  void gprsTemplateAsksAndFills() {
    // The store keeps its key in the test's directory. The second form further down needs the same
    // store to read the password back.
    TSecretStore secrets(dir.File("key"));
    TModemInitVarsForm f(Settings(), &secrets);
    TModemInitialization init(0);
    Fill(init, {1});
    f.SetModemInit(init);
    QAction* simcom = TemplateAction(f, "Подключение к TCP-серверу через Simcom 900");
    QVERIFY(simcom);

    // Cancelled: nothing added.
    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      // This template connects to a server, so its address field is open for input. The server
      // templates below have it disabled.
      QVERIFY(g->IPAddressLE->isEnabled());
      g->CancelButton->click();
    });
    simcom->trigger();
    QCOMPARE(Tabs(f).size(), 1);

    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      g->IPAddressLE->setText("srv.example");
      g->TCPPortSE->setValue(7001);
      g->APNNameLE->setText("name");
      // An empty login is left out of the command together with its quotes, but its comma stays.
      // That gives the two commas in a row checked in the AT+CSTT request below.
      g->APNLoginLE->setText("");
      g->APNPasswLE->setText("apn-secret");
      g->OkButton->click();
    });
    simcom->trigger();
    // The template adds two variants to the one that was there and selects the last, at index 2.
    QCOMPARE(Tabs(f).size(), 3);
    QCOMPARE(f.TabControl->currentIndex(), 2);
    const TModemInitialization& m = f.ModemInit();
    // The variant that was there before the template also changes: it had one frame and now has
    // two.
    QCOMPARE(m.Variants[0].Frames.size(), size_t{2});
    const TModemInitFrameStore* cstt = m.Frames.GetFrame(m.Variants[2].Frames[1]);
    // Requests are kept as hex text, so they are turned back into bytes for the comparison. The
    // command ends in a carriage return, which is part of the stored frame.
    QCOMPARE(HexToBytes(cstt->Request), std::string("AT+CSTT=\"name\",,\"apn-secret\"\r"));
    const TModemInitFrameStore* start = m.Frames.GetFrame(m.Variants[2].Frames[4]);
    QCOMPARE(HexToBytes(start->Request), std::string("AT+CIPSTART=\"TCP\",\"srv.example\",7001\r"));

    // The password is kept protected, never as it was typed.
    const auto ini = ReadWholeFile(Settings());
    QVERIFY(ini);
    QVERIFY(ini->find("apn-secret") == std::string::npos);
    // The address is in the file as plain text. This shows that the dialog did store its values,
    // so the missing password above is not just a file that was not written.
    QVERIFY(ini->find("srv.example") != std::string::npos);
    TGPRSSettingsForm again(Settings(), &secrets);
    QCOMPARE(again.APNPasswLE->text(), QString("apn-secret"));

    // The server templates ask without the address.
    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      QVERIFY(!g->IPAddressLE->isEnabled());
      g->OkButton->click();
    });
    TemplateAction(f, "Инициализация TCP-сервера для Simcom 900")->trigger();
    // Again two variants are added, to the three already there.
    QCOMPARE(Tabs(f).size(), 5);

    // A name too long for a frame record: refused, nothing added.
    dialogtest::TRecordingUi ui;
    // The recorder is made just before the refusal, so the count of one covers this last attempt
    // alone.
    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      g->APNNameLE->setText(QString(250, 'n'));
      g->OkButton->click();
    });
    simcom->trigger();
    QCOMPARE(Tabs(f).size(), 5);
    QCOMPARE(ui.Shown.size(), size_t{1});
    // The action is in the menu but hidden. The lookup by caption has to find it, because the
    // result is used here without a check for null.
    QVERIFY(!TemplateAction(f, "Инициализация TCP-сервера для Wavecom 4xx")->isVisible());
  }

  void yq2TemplateUsesTheConnectionParameters() {
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization init(0);
    f.SetModemInit(init);
    AnswerModal<TModInitFrameParamForm>([](TModInitFrameParamForm* p) {
      // These are the dialog's defaults, which holds as long as no earlier test has stored this
      // dialog's section in the shared settings file.
      QCOMPARE(p->YQ2AbonSE->value(), 1);
      QCOMPARE(p->YQ2IPLE->text(), QString("127.0.0.1"));
      QCOMPARE(p->YQPortSE->value(), 10001);
      QCOMPARE(p->YQPortSE->maximum(), 65535);
      p->ApplyButton->click();
    });
    TemplateAction(f, "Подключение к TCP-серверу через YQ 2")->trigger();
    const TModemInitialization& m = f.ModemInit();
    QCOMPARE(m.Variants.size(), size_t{2});
    const TModemInitFrameStore* yq = m.Frames.GetFrame(m.Variants[1].Frames[0]);
    QCOMPARE(QString::fromStdString(yq->Request), QString("1B01010001008001000" "07F1127371B00"));
    QCOMPARE(QString::fromStdString(yq->Answer), QString("1B010100010000FF1B00"));
    // The template sets three repeats itself, where a frame added by hand starts with one.
    QCOMPARE(yq->Repeats, 3);

    // A subscriber number past the two bytes the frame keeps, typed: the edit
    // shows the largest they keep, and that one goes, FF FF (65536 went as 00 00).
    AnswerModal<TModInitFrameParamForm>([](TModInitFrameParamForm* p) {
      // The old number is selected first so that typing replaces it. The value is typed key by key
      // because setValue would be limited by the spin box at once and would not test the keyboard
      // input.
      p->YQ2AbonSE->selectAll();
      QTest::keyClicks(p->YQ2AbonSE, QStringLiteral("65536"));
      QCOMPARE(p->YQ2AbonSE->value(), 65535);
      p->ApplyButton->click();
    });
    TemplateAction(f, "Подключение к TCP-серверу через YQ 2")->trigger();
    const TModemInitialization& more = f.ModemInit();
    QCOMPARE(more.Variants.size(), size_t{3});
    const TModemInitFrameStore* top = more.Frames.GetFrame(more.Variants[2].Frames[0]);
    // Four hex digits from position 4 are the third and fourth bytes, where the subscriber number
    // stands.
    QCOMPARE(QString::fromStdString(top->Request).mid(4, 4), QString("FFFF"));
    // Kept as shown for the next time.
    AnswerModal<TModInitFrameParamForm>([](TModInitFrameParamForm* p) {
      QCOMPARE(p->YQ2AbonSE->value(), 65535);
      // Rejecting here adds no variant, so the count stays at three. The dialog was opened just to
      // see the stored number.
      p->reject();
    });
    TemplateAction(f, "Подключение к TCP-серверу через YQ 2")->trigger();
    QCOMPARE(f.ModemInit().Variants.size(), size_t{3});
  }

  // The template dialogs' sections of the settings file holding what their
  // fields do not take: each value is refused and named by its key when the
  // dialog shows, the field keeps its default, and no frame carries it. A
  // control character typed into a field is refused naming the field.
  void storedValuesTheFieldsDoNotTakeAreNamed() {
    IniDocument ini;
    // The three bytes at the end are U+200B in UTF-8, a character with no visible width. The
    // address would look correct on screen.
    ini.WriteString("GPRSSettingsForm", "IPAddress", "10.0.0.1\xE2\x80\x8B");
    ini.WriteString("GPRSSettingsForm", "TCPPort", "70000");
    ini.WriteString("GPRSSettingsForm", "APNName", "inet\x1Bx");
    // The escape ends after AE because "n" is not a hex digit. Text starting with a letter from a
    // to f would be read as part of the escape, so it would need a separate literal.
    ini.WriteString("GPRSSettingsForm", "APNLogin", "\xE2\x80\xAEnigol");
    ini.WriteString("TModInitFrameParamForm", "Subscriber", "-1");
    ini.WriteString("TModInitFrameParamForm", "Port", "70000");
    ini.WriteString("TModInitFrameParamForm", "IPAddress", "10.0.0.2\x1B");
    // The file has to be on disk before the dialogs open, as they read their stored values from
    // it.
    QVERIFY(ini.Save(Settings()).ok);
    TSecretStore secrets(dir.File("key"));
    dialogtest::TRecordingUi ui;
    TModemInitVarsForm f(Settings(), &secrets);
    TModemInitialization init(0);
    f.SetModemInit(init);

    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      // The four refused values leave their fields at the defaults: the local address, port 5000
      // and two empty names. OK then works with these.
      QCOMPARE(g->IPAddressLE->text(), QString("127.0.0.1"));
      QCOMPARE(g->TCPPortSE->value(), 5000);
      QCOMPARE(g->APNNameLE->text(), QString());
      QCOMPARE(g->APNLoginLE->text(), QString());
      g->OkButton->click();
    });
    TemplateAction(f, "Подключение к TCP-серверу через Simcom 900")->trigger();
    // Queued events are run before the messages are counted.
    QCoreApplication::processEvents();
    // All four refused values arrive in one message. A control character inside the quoted value
    // is shown as a space and then named by its code, so it cannot upset the text of the message
    // itself.
    QCOMPARE(ui.Shown.size(), size_t{1});
    for (const char* named : {"[GPRSSettingsForm] IPAddress «10.0.0.1 »: управляющий знак U+200B (ZWSP)",
                              "[GPRSSettingsForm] TCPPort «70000»: допускается от 0 до 65535",
                              "[GPRSSettingsForm] APNName «inet x»: управляющий знак U+001B (ESC)",
                              "[GPRSSettingsForm] APNLogin « nigol»: управляющий знак U+202E (RLO)"})
      QVERIFY2(ui.Shown[0].Text.find(named) != std::string::npos, ui.Shown[0].Text.c_str());
    QCOMPARE(Tabs(f).size(), 3);
    const TModemInitialization& m = f.ModemInit();
    const TModemInitFrameStore* start = m.Frames.GetFrame(m.Variants[2].Frames[4]);
    // The frame is built from the defaults shown in the dialog, not from the values in the file.
    QCOMPARE(HexToBytes(start->Request), std::string("AT+CIPSTART=\"TCP\",\"127.0.0.1\",5000\r"));

    // The fixed values of the templates: named at the template, the default taken.
    ini.WriteString("ModemInitTemplates", "H1", "apn\x1B.host");
    QVERIFY(ini.Save(Settings()).ok);
    ui.Shown.clear();
    TemplateAction(f, "Подключение к TCP-серверу через Simcom 300C")->trigger();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QVERIFY2(ui.Shown[0].Text.find("[ModemInitTemplates] H1 «apn .host»: управляющий знак U+001B (ESC)") !=
                 std::string::npos,
             ui.Shown[0].Text.c_str());
    // The template's variants are added at the end, so the last one is its own. This template asks
    // nothing, so no dialog answer is prepared for it.
    const TModemInitFrameStore* cstt = f.ModemInit().Frames.GetFrame(f.ModemInit().Variants.back().Frames[1]);
    QVERIFY(HexToBytes(cstt->Request).find('\x1B') == std::string::npos);

    ui.Shown.clear();
    AnswerModal<TModInitFrameParamForm>([](TModInitFrameParamForm* p) {
      QCOMPARE(p->YQ2AbonSE->value(), 1);
      QCOMPARE(p->YQPortSE->value(), 10001);
      QCOMPARE(p->YQ2IPLE->text(), QString("127.0.0.1"));
      p->ApplyButton->click();
    });
    TemplateAction(f, "Подключение к TCP-серверу через YQ 2")->trigger();
    QCoreApplication::processEvents();
    // The fixed values once more, at the template, and the dialog's own.
    QCOMPARE(ui.Shown.size(), size_t{2});
    QVERIFY(ui.Shown[0].Text.find("[ModemInitTemplates] H1") != std::string::npos);
    for (const char* named : {"[TModInitFrameParamForm] Subscriber «-1»: допускается от 0 до 65535",
                              "[TModInitFrameParamForm] Port «70000»", "[TModInitFrameParamForm] IPAddress «10.0.0.2 »"})
      QVERIFY2(ui.Shown[1].Text.find(named) != std::string::npos, ui.Shown[1].Text.c_str());

    // ESC set into a field by code (as a paste the edit did not clean would
    // bring it): refused naming the field and the character, nothing added.
    const size_t variants = f.ModemInit().Variants.size();
    ui.Shown.clear();
    AnswerModal<TGPRSSettingsForm>([](TGPRSSettingsForm* g) {
      // With the signals blocked, handlers connected to the field's text changes do not run, and
      // the ESC is still in the field when OK checks it.
      g->APNNameLE->blockSignals(true);
      g->APNNameLE->setText(QStringLiteral("inet\x1B"));
      g->APNNameLE->blockSignals(false);
      g->OkButton->click();
    });
    TemplateAction(f, "Подключение к TCP-серверу через Simcom 900")->trigger();
    QCOMPARE(f.ModemInit().Variants.size(), variants);
    // The refusal is the second of the two messages, so its text is looked up at index 1.
    QCOMPARE(ui.Shown.size(), size_t{2});
    QVERIFY2(ui.Shown[1].Text.find("«Имя:» (APN) «inet »: управляющий знак U+001B (ESC)") != std::string::npos,
             ui.Shown[1].Text.c_str());
  }

  void importFromAMapFile() {
    dialogtest::TRecordingUi ui;
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization start(0);
    Fill(start, {1});
    f.SetModemInit(start);

    TOkv33042LKX device;
    TOkv33042LKXEprom& e = *device.Eprom();
    e.ExtendedModemInit = true;
    e.ModemChannels = 1;
    e.ModemInitArea = std::make_unique<TModemInitialization>(0);
    Fill(*e.ModemInitArea, {2, 3});
    std::string text;
    // BuildImage gives the image as hex text, while the map file holds plain bytes, hence
    // HexToBytes before each write.
    device.BuildImage(text);
    const std::string withInit = dir.File("with.map");
    QVERIFY(WriteFileAtomic(withInit, HexToBytes(text)));
    // The flag alone is cleared and the area stays in the image object. A map built this way must
    // still be refused as having no extended initialisation.
    e.ExtendedModemInit = false;
    device.BuildImage(text);
    const std::string without = dir.File("without.map");
    QVERIFY(WriteFileAtomic(without, HexToBytes(text)));

    QString answer = QString::fromStdString(dir.File("missing.map"));
    // The answer is captured by reference, so changing the variable before each click picks the
    // next file without setting the hook again.
    f.AskImportFile = [&answer] { return answer; };
    f.ImportButton->click();
    QCOMPARE(ui.Shown.back().Text, std::string("Ошибка при кодировании"));
    answer = QString::fromStdString(without);
    f.ImportButton->click();
    QCOMPARE(ui.Shown.back().Text, std::string("Отсутсвует ресширенная инициализация модема"));
    // A refused import leaves the editor as it was. The one variant from the start is still there,
    // and after the garbage file its frame still reads v0f0.
    QCOMPARE(Tabs(f).size(), 1);
    const std::string garbage = dir.File("garbage.map");
    QVERIFY(WriteFileAtomic(garbage, "garbage"));
    answer = QString::fromStdString(garbage);
    f.ImportButton->click();
    QCOMPARE(ui.Shown.size(), size_t{3});
    QCOMPARE(Cell(f, 0, modem_cell::Request), QString("v0f0"));

    answer = QString::fromStdString(withInit);
    f.ImportButton->click();
    // The count stays at three, so the successful import shows no message. It replaces the
    // variants and does not add to them: two tabs, not three.
    QCOMPARE(ui.Shown.size(), size_t{3});
    QCOMPARE(Tabs(f).size(), 2);
    f.TabControl->setCurrentIndex(1);
    QCOMPARE(f.Model()->rowCount(), 3);
    QCOMPARE(Cell(f, 2, modem_cell::Request), QString("v1f2"));
  }

  void debugTakesTheEmulationWindowsResult() {
    TModemInitVarsForm f(Settings(), nullptr);
    TModemInitialization init(0);
    Fill(init, {1});
    f.SetModemInit(init);
    // The hook stands in for the emulation window. It gets references to the variants and frames
    // and may change them freely; its return value decides whether the changes are taken.
    f.EmulateModemInit = [](TModemInitVariantArray& variants, TModemInitFrameList& frames) {
      TModemInitFrameStore* first = frames.GetFrame(variants[0].Frames[0]);
      first->Repeats = 9;
      return false;
    };
    f.DebugButton->click();
    // The frame was set to 9 repeats inside the hook, yet the editor still shows the 0 from Fill.
    // The emulation therefore works on a copy.
    QCOMPARE(Cell(f, 0, modem_cell::Repeats), QString("0"));  // "cancelled: nothing taken"
    f.EmulateModemInit = [](TModemInitVariantArray& variants, TModemInitFrameList& frames) {
      frames.GetFrame(variants[0].Frames[0])->Repeats = 9;
      // The added variant repeats the frame numbers of the first one, so both refer to the same
      // frame in the list. Returning true brings in the variants and frames together.
      variants.push_back(variants[0]);
      return true;
    };
    f.DebugButton->click();
    QCOMPARE(Cell(f, 0, modem_cell::Repeats), QString("9"));
    QCOMPARE(Tabs(f).size(), 2);
  }

  void columnWidthsAreKept() {
    {
      TModemInitVarsForm f(Settings(), nullptr);
      f.FramesVSTree()->setColumnWidth(0, 91);
      f.FramesVSTree()->setColumnWidth(7, 222);
      // The widths are stored when the form is accepted. The block then destroys this form, so the
      // next one can know them only from the settings file.
      f.accept();
    }
    {
      TModemInitVarsForm f(Settings(), nullptr);
      QCOMPARE(f.FramesVSTree()->columnWidth(0), 91);
      QCOMPARE(f.FramesVSTree()->columnWidth(7), 222);
    }
    // A part that is no number keeps its column's width.
    IniDocument ini;
    // The existing file is loaded first, so saving changes this one key and keeps the rest.
    QVERIFY(ini.Load(Settings()).ok);
    // (Widths above what the captions need: narrower ones widen to the captions.)
    ini.WriteString("ModemInitVarsForm", "ColumnsWidth", "130;x;110;");
    QVERIFY(ini.Save(Settings()).ok);
    TModemInitVarsForm f(Settings(), nullptr);
    QCOMPARE(f.FramesVSTree()->columnWidth(0), 130);
    // The middle part "x" is skipped without shifting the others: column 1 stays at the form's own
    // width of 72, and 110 still goes to column 2.
    QCOMPARE(f.FramesVSTree()->columnWidth(1), 72);
    QCOMPARE(f.FramesVSTree()->columnWidth(2), 110);
  }
};

QTEST_MAIN(TModemInitVarsFormTest)
#include "modem_init_vars_form_test.moc"
