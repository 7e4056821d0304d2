// The core's messages as message boxes: buttons, icon and default button from
// the flags, the answers, and the device's error message.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <thread>

#include "editions/okv33042.h"
#include "controller/ui/qt_user_interface.h"

// Runs modal message boxes through the installed user interface and checks what they showed and
// what the call returned. Since such a call blocks until its box is answered, a test sets up a
// timer-driven answerer beforehand; the box's own event loop fires that timer, and the answer
// callback copies the box's properties into locals and then presses something. The comparisons
// follow once the call has returned. The refusal test needs no answerer, because no box may open
// there. The icon enum is made known to the meta-type system so that it can be a column of test
// data.
Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Answers the next message box from the event loop that runs it; `answer`
// looks at the box and answers it.
class TBoxAnswerer {
 public:
  // Must be constructed before the call that opens the box, as nothing after that call runs until
  // the box is closed. The timer ticks every 10 ms and keeps ticking until a box is found.
  explicit TBoxAnswerer(std::function<void(QMessageBox&)> answer) : answer_(std::move(answer)) {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A tick may come before there is a modal box or before it is on screen; it then does
      // nothing and the next tick looks again.
      if (!box || !box->isVisible()) return;
      // Stopped before the callback, so one answerer deals with one box only. A test that opens a
      // second box needs a second answerer.
      timer_.stop();
      ++shown_;
      answer_(*box);
    });
    timer_.start();
  }
  int Shown() const { return shown_; }

 private:
  std::function<void(QMessageBox&)> answer_;
  QTimer timer_;
  // Stays 0 when no box came up, which tells a refused or skipped message from an answered one.
  int shown_ = 0;
};

// The order of a box's buttons depends on the platform's layout, so the names are sorted. They are
// the enum values as decimal text: Ok (0x400) gives "1024" and Cancel (0x400000) gives "4194304".
QStringList StandardButtons(const QMessageBox& box) {
  QStringList names;
  for (QAbstractButton* button : box.buttons()) names << QString::number(box.standardButton(button));
  std::sort(names.begin(), names.end());
  return names;
}

// Sorts the same textual way as StandardButtons, so the two lists compare equal whatever order the
// row names its buttons in.
QStringList Expected(std::initializer_list<QMessageBox::StandardButton> buttons) {
  QStringList names;
  for (auto button : buttons) names << QString::number(button);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

class TQtUserInterfaceTest : public QObject {
  Q_OBJECT

 private slots:
  // The interface is installed globally by pointer, while the object belongs to this test class;
  // cleanupTestCase takes the pointer back before the member is destroyed.
  void initTestCase() { SetUserInterface(&ui_); }
  void cleanupTestCase() { SetUserInterface(nullptr); }

  void FlagsChooseBox_data();
  void FlagsChooseBox();
  void ShowErrorShowsResultText();
  void ShowErrorSkipsExceptedCodes();
  void TitleFitsTheBoxAndIsNotRepeated_data();
  void TitleFitsTheBoxAndIsNotRepeated();
  void OtherThreadGetsRefusal();

 private:
  TQtUserInterface ui_;
};

void TQtUserInterfaceTest::FlagsChooseBox_data() {
  QTest::addColumn<unsigned>("flags");
  QTest::addColumn<QStringList>("buttons");
  QTest::addColumn<QMessageBox::Icon>("icon");
  QTest::addColumn<int>("defaultButton");
  // Buttons and keys share this column, so their values must not collide. Ok, Yes, No and Retry
  // are distinct from both keys used, but QMessageBox::Help equals Qt::Key_Escape and could not be
  // told apart here.
  QTest::addColumn<int>("press");  // a standard button, or a key
  QTest::addColumn<int>("answer");

  using B = QMessageBox;
  // With Ok as the only button, Escape has nothing to cancel and counts as Ok.
  QTest::newRow("ok, error icon") << (mb::Ok | mb::IconError) << Expected({B::Ok}) << B::Critical << int(B::Ok)
                                  << int(Qt::Key_Escape) << mb::IdOk;
  QTest::newRow("ok/cancel, second default, Enter")
      << (mb::OkCancel | mb::IconQuestion | mb::DefButton2) << Expected({B::Ok, B::Cancel}) << B::Question
      << int(B::Cancel) << int(Qt::Key_Return) << mb::IdCancel;
  QTest::newRow("ok/cancel, Ok clicked") << (mb::OkCancel | mb::IconWarning) << Expected({B::Ok, B::Cancel})
                                         << B::Warning << int(B::Ok) << int(B::Ok) << mb::IdOk;
  QTest::newRow("yes/no, second default, Yes clicked")
      << (mb::YesNo | mb::IconQuestion | mb::DefButton2) << Expected({B::Yes, B::No}) << B::Question << int(B::No)
      << int(B::Yes) << mb::IdYes;
  // Without a Cancel button Escape means No. The default here is Yes, so the row also shows that
  // Escape does not simply take the default.
  QTest::newRow("yes/no, Escape") << (mb::YesNo | mb::IconQuestion) << Expected({B::Yes, B::No}) << B::Question
                                  << int(B::Yes) << int(Qt::Key_Escape) << mb::IdNo;
  QTest::newRow("yes/no/cancel, No clicked")
      << (mb::YesNoCancel | mb::IconInformation) << Expected({B::Yes, B::No, B::Cancel}) << B::Information
      << int(B::Yes) << int(B::No) << mb::IdNo;
  QTest::newRow("yes/no/cancel, Escape") << (mb::YesNoCancel | mb::IconQuestion)
                                         << Expected({B::Yes, B::No, B::Cancel}) << B::Question << int(B::Yes)
                                         << int(Qt::Key_Escape) << mb::IdCancel;
  QTest::newRow("retry/cancel, Retry clicked") << (mb::RetryCancel | mb::IconError) << Expected({B::Retry, B::Cancel})
                                               << B::Critical << int(B::Retry) << int(B::Retry) << mb::IdRetry;
  QTest::newRow("retry/cancel, second default, Enter")
      << (mb::RetryCancel | mb::IconError | mb::DefButton2) << Expected({B::Retry, B::Cancel}) << B::Critical
      << int(B::Cancel) << int(Qt::Key_Return) << mb::IdCancel;
  QTest::newRow("no icon") << mb::Ok << Expected({B::Ok}) << B::NoIcon << int(B::Ok) << int(B::Ok) << mb::IdOk;
}

void TQtUserInterfaceTest::FlagsChooseBox() {
  QFETCH(unsigned, flags);
  QFETCH(QStringList, buttons);
  QFETCH(QMessageBox::Icon, icon);
  QFETCH(int, defaultButton);
  QFETCH(int, press);
  QFETCH(int, answer);

  QStringList seenButtons;
  QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
  // Remains -1 if no box was seen, and is set to -1 if the box has no default button; neither
  // matches a row.
  int seenDefault = -1;
  QString seenTitle, seenText;
  TBoxAnswerer answerer([&](QMessageBox& box) {
    seenButtons = StandardButtons(box);
    seenIcon = box.icon();
    seenDefault = box.defaultButton() ? int(box.standardButton(box.defaultButton())) : -1;
    seenTitle = box.windowTitle();
    seenText = box.text();
    // Keys go to the box as a whole, so Enter tests the default button and Escape the box's way
    // out; other values click the named button directly.
    if (press == Qt::Key_Escape || press == Qt::Key_Return)
      QTest::keyClick(&box, static_cast<Qt::Key>(press));
    else
      box.button(static_cast<QMessageBox::StandardButton>(press))->click();
  });
  // The text mixes line ends: CR LF becomes a single line feed, the closing CR is dropped, and the
  // tags must come through as typed.
  const int result = UserInterface().MessageBox("Первая строка\r\nВторая <b>строка</b>\r", "Вопрос", flags);

  QCOMPARE(answerer.Shown(), 1);
  QCOMPARE(result, answer);
  QCOMPARE(seenButtons, buttons);
  QCOMPARE(seenIcon, icon);
  QCOMPARE(seenDefault, defaultButton);
  QCOMPARE(seenTitle, QString("Вопрос"));
  QCOMPARE(seenText, QString("Первая строка\nВторая <b>строка</b>"));
}

void TQtUserInterfaceTest::ShowErrorShowsResultText() {
  TOkv33042 device;
  device.SetResult(2, "нет ответа от устройства");
  QString text, title;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  TBoxAnswerer answerer([&](QMessageBox& box) {
    text = box.text();
    title = box.windowTitle();
    icon = box.icon();
    QCOMPARE(box.textFormat(), Qt::PlainText);
    box.button(QMessageBox::Ok)->click();
  });
  // Code 2 is not among the excepted 0 and 6, so the box opens.
  QCOMPARE(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), mb::IdOk);
  QCOMPARE(answerer.Shown(), 1);
  QCOMPARE(title, QString("Ошибка"));
  QCOMPARE(text, QString("нет ответа от устройства"));
  QCOMPARE(icon, QMessageBox::Critical);

  QStringList buttonTexts;
  // The first answerer still exists but its timer has stopped, so only this one reacts to the next
  // box.
  TBoxAnswerer withExtra([&](QMessageBox& box) {
    text = box.text();
    for (QAbstractButton* button : box.buttons()) buttonTexts << button->text();
    box.button(QMessageBox::No)->click();
  });
  // The second argument goes on a line of its own below the device's result text, and the flags
  // choose the answers just as in a plain message.
  QCOMPARE(device.ShowError("Запись", "Повторить запись?", mb::YesNo | mb::IconQuestion, {0, 6}), mb::IdNo);
  QCOMPARE(text, QString("нет ответа от устройства\nПовторить запись?"));
  buttonTexts.sort();
  QCOMPARE(buttonTexts, QStringList({"&Да", "&Нет"}));
}

void TQtUserInterfaceTest::ShowErrorSkipsExceptedCodes() {
  TOkv33042 device;
  // Expected to stay idle. If a box did open, it would be closed and counted, so the test would
  // fail instead of hanging.
  TBoxAnswerer answerer([](QMessageBox& box) { box.button(QMessageBox::Ok)->click(); });
  device.Abort();  // code 6 with its text
  QCOMPARE(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), -1);
  device.SetResult(0, "OK");
  QCOMPARE(device.ShowError("Ошибка", "", mb::IconError, {0, 6}), -1);
  device.SetResult(3, "");
  QCOMPARE(device.ShowError("Ошибка", "", mb::IconError, {}), -1);
  // Gives the 10 ms timer several ticks, so a box opened without blocking the call would be
  // noticed too.
  QTest::qWait(50);
  QCOMPARE(answerer.Shown(), 0);
}

void TQtUserInterfaceTest::TitleFitsTheBoxAndIsNotRepeated_data() {
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shownText");
  // The project's device type as the message, what is wrong with it as the title.
  QTest::newRow("title says it") << "Недопустимый тип устройства !" << "LK" << "LK";
  QTest::newRow("version") << "Неизвестная версия устройства !" << "25.01" << "25.01";
  // The trailing CR must not leave an empty line under the message.
  QTest::newRow("failed update") << "Ошибка при обновлении ПО" << "нет ответа от устройства\r"
                                 << "нет ответа от устройства";
  QTest::newRow("plain title") << "Ошибка" << "нет ответа от устройства" << "нет ответа от устройства";
  QTest::newRow("one long line") << "Подтверждение" << "Первая\rБудет произведена частичная запись EPROM"
                                 << "Первая\nБудет произведена частичная запись EPROM";
}

// The box is as wide as its title bar needs, so its title shows whole there
// and is not said again in the box.
void TQtUserInterfaceTest::TitleFitsTheBoxAndIsNotRepeated() {
  QFETCH(QString, title);
  QFETCH(QString, text);
  QFETCH(QString, shownText);
  QString seenTitle, seenText, seenBelow;
  int width = 0, needed = 0;
  TBoxAnswerer answerer([&](QMessageBox& box) {
    seenTitle = box.windowTitle();
    seenText = box.text();
    seenBelow = box.informativeText();
    width = box.width();
    // Measured with the box's own font, while the box is open, so that the needed width and the
    // actual one refer to the same window.
    needed = TitleBarWidth(box.font(), title);
    box.button(QMessageBox::Ok)->click();
  });
  UserInterface().MessageBox(text.toStdString(), title.toStdString(), mb::Ok | mb::IconError);
  QCOMPARE(answerer.Shown(), 1);
  QCOMPARE(seenTitle, title);
  QCOMPARE(seenText, shownText);
  // The informative text is where a repeated title could appear, so it has to be empty.
  QCOMPARE(seenBelow, QString());
  QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

// A question from a worker thread cannot wait for the windows' thread: it is
// refused without a box.
void TQtUserInterfaceTest::OtherThreadGetsRefusal() {
  int okAnswer = 0, yesNoAnswer = 0, okCancelAnswer = 0;
  std::thread worker([&] {
    okAnswer = UserInterface().MessageBox("текст", "Ошибка", mb::Ok);
    // Yes would be the default with these flags, yet the refusal is No: it follows the set of
    // buttons, not the default.
    yesNoAnswer = UserInterface().MessageBox("текст", "Вопрос", mb::YesNo);
    okCancelAnswer = UserInterface().MessageBox("текст", "Вопрос", mb::OkCancel | mb::DefButton2);
  });
  // The windows' thread is blocked here and runs no event loop. A call that handed its box over to
  // this thread and waited for the answer would never return. The answers are compared after the
  // join, back in the test's own thread.
  worker.join();
  QCOMPARE(okAnswer, mb::IdOk);
  QCOMPARE(yesNoAnswer, mb::IdNo);
  QCOMPARE(okCancelAnswer, mb::IdCancel);
  QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TQtUserInterfaceTest)
#include "qt_user_interface_test.moc"
