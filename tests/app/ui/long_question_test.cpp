// A question that lists what it would change, over every adapter a
// controller holds, on a 1280x800 screen: the box stays on the screen with its
// question and both answers in view, and the list scrolls inside it.
#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QtTest>

#include "adapters/adapter_registry.h"
#include "app/ui/config_form.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/value_codec.h"
#include "dialog_test_support.h"
#include "editions/okv33042_lkx.h"
#include "window_check.h"

using dialogtest::TDialogContext;

namespace {

// Whether W shows whole inside Box (itself within Room), and is not hidden.
bool WholeIn(const QWidget& W, const QWidget& Box, const QRect& Room) {
  if (!W.isVisibleTo(&Box)) return false;
  const QRect at(W.mapTo(&Box, QPoint(0, 0)), W.size());
  return QRect(QPoint(0, 0), Box.size()).contains(at) && Room.contains(QRect(Box.pos(), Box.size()));
}

}  // namespace

class TLongQuestionTest : public QObject {
  Q_OBJECT

 private slots:
  // 1023 adapters at 127000 ms, "таймауты 50 мс" ticked, "Подтвердить": the
  // question, «Нет» its default, fits the screen.
  void theFiftyMillisecondQuestionOverEveryAdapterFitsTheScreen() {
    TDialogContext dc;
    TOkv33042LKX device;
    TOkv33042LKXEprom& e = *device.Eprom();
    for (int k = 0; k < 1023; ++k) {
      e.Adapters.push_back(CreateAdapterOfType(13, &e));
      e.GetSeriesAdapter(k)->Timeout = 127000 / 50;
    }
    e.AdapterCount = 1023;
    dc.context.SetCurrentDevice(&device);
    UseOldTimeouts = false;
    TQtUserInterface ui;
    SetUserInterface(&ui);

    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1280, 800));
    bool asked = false;
    QString problem;
    dialogtest::AnswerModal<TConfigForm>([&](TConfigForm* form) {
      form->OldTimeoutsCB->setChecked(true);
      dialogtest::AnswerModal<QMessageBox>([&](QMessageBox* box) {
        asked = true;
        const QSize size = box->size();
        if (size.height() > room.height() || size.width() > room.width())
          problem += QStringLiteral("box %1x%2 on a screen of %3x%4; ")
                         .arg(size.width())
                         .arg(size.height())
                         .arg(room.width())
                         .arg(room.height());
        for (QAbstractButton* b : box->buttons())
          if (!WholeIn(*b, *box, room)) problem += QStringLiteral("button «%1» not in view; ").arg(b->text());
        if (box->buttons().size() != 2) problem += QStringLiteral("not two buttons; ");
        // One Return must not move every time-out.
        if (box->defaultButton() != box->button(QMessageBox::No)) problem += QStringLiteral("«Нет» is not the default; ");
        // The question itself is in view, and the whole list can be scrolled to.
        bool questionShown = false;
        for (QLabel* l : box->findChildren<QLabel*>())
          if (l->text() == QStringLiteral("Изменить их?") && WholeIn(*l, *box, room)) questionShown = true;
        if (!questionShown) problem += QStringLiteral("the question is not in view; ");
        auto* area = box->findChild<QScrollArea*>();
        auto* list = area != nullptr ? qobject_cast<QLabel*>(area->widget()) : nullptr;
        if (list == nullptr || !list->text().contains(QStringLiteral("адаптер 1023 «")) ||
            !list->text().contains(QStringLiteral("адаптер 1 «")))
          problem += QStringLiteral("the list of moves is not in a scrolled part; ");
        // For a person to look at: run with TD_APP_SHOTS naming a folder.
        if (const QString shots = qEnvironmentVariable("TD_APP_SHOTS"); !shots.isEmpty())
          windowcheck::SaveWindowPicture(*box, shots, QStringLiteral("fifty-ms-question-1023"));
        box->button(QMessageBox::No)->click();
      });
      form->OkButton->click();
      if (form->isVisible()) form->CancelButton->click();
    });
    EditProgramSettings(dc.context, &device, nullptr);
    SetUserInterface(nullptr);
    QVERIFY(asked);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    // "Нет": nothing moved.
    QCOMPARE(e.GetSeriesAdapter(1022)->Timeout, 127000 / 50);
    QVERIFY(!dc.context.AppConfig.OldTimeouts);
  }

  // A short box stays as it was: its whole text in its one label.
  void aShortQuestionKeepsItsTextWhole() {
    TQtUserInterface ui;
    QString text;
    bool scrolled = true;
    dialogtest::AnswerModal<QMessageBox>([&](QMessageBox* box) {
      text = box->text();
      scrolled = box->findChild<QScrollArea*>() != nullptr;
      box->button(QMessageBox::Yes)->click();
    });
    QCOMPARE(ui.MessageBox("Первая строка\nвторая\nИзменить их?", "Вопрос", mb::YesNo | mb::IconQuestion),
             int(mb::IdYes));
    QCOMPARE(text, QStringLiteral("Первая строка\nвторая\nИзменить их?"));
    QVERIFY(!scrolled);
  }
};

TD_QTEST_MAIN_1280X800(TLongQuestionTest)
#include "long_question_test.moc"
