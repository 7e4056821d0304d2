// The Mercury 230 settings page at the scheme editor's opening size on a
// 1280x800 screen, for each type that shows it, with the gateways' warning
// shown (the program's settings without gateways) and without it: its rows
// without scrolling, and no control or text of it cut.
#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QtTest>

#include "app/ui/window_check.h"
#include "scheme/ui/scheme_ui_support.h"

using scheme_ui_test::TFixture;

class PageFitTest : public QObject {
  Q_OBJECT

 private slots:
  void mercury230PageShowsWholeAtTheOpeningSize() {
    for (bool gates : {false, true})
      for (int code : {17, 24, 25, 40, 57, 58, 60, 129}) {
        const QString type = QStringLiteral("type %1, gateways %2").arg(code).arg(gates);
        TFixture fx;
        fx.Context.AppConfig.WithGates = gates;
        TOkv33042LKXEprom image;
        scheme_test::AddAdapter(image, {.Type = 92});
        scheme_test::AddAdapter(image, {.Type = code, .Channel = 1});
        TSchemeForm form(fx.Context);
        form.Beep = [] {};
        form.Init(0, image);
        scheme_ui_test::SelectAdapters(form, {1});
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(form.GatesWarningLabel->isVisible(), !gates);
        QWidget* password = form.FieldWidget("Merc230PasswEdit");
        QVERIFY(password != nullptr);
        const QAbstractScrollArea* area = windowcheck::ScrolledBy(password);
        QVERIFY(area != nullptr);
        QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(type + QStringLiteral(" scrolls")));
        int shown = 0;
        for (QWidget* w : area->viewport()->findChildren<QWidget*>()) {
          // The parts inside a spin box or a list are checked with it.
          if (!w->isVisibleTo(&form) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
              qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
          const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) ||
                               qobject_cast<QLabel*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                               qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w);
          if (!control) continue;
          ++shown;
          auto* button = qobject_cast<QAbstractButton*>(w);
          const QString name = type + QLatin1Char(' ') + w->objectName() + QLatin1Char(' ') +
                               (button != nullptr ? button->text() : QString());
          QVERIFY2(windowcheck::UnclippedRect(w) == w->rect(), qPrintable(name + QStringLiteral(" cut")));
          if (button != nullptr || qobject_cast<QLabel*>(w))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name + QStringLiteral(" text cut")));
        }
        QVERIFY(shown > 0);
      }
  }
};

TD_QTEST_MAIN_1280X800(PageFitTest)
#include "page_fit_test.moc"
