// The Mercury 230 settings page at the scheme editor's opening size on a
// 1280x800 screen, for each type that shows it: its rows without scrolling,
// and no control or text of it cut.
#include <QAbstractButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

#include "app/ui/window_inspection.h"
#include "scheme/ui/page_form_support.h"

using scheme_ui_test::TPageForm;

class PageFitTest : public QObject {
  Q_OBJECT

 private slots:
  void mercury230PageShowsWholeAtTheOpeningSize() {
    for (int code : {17, 24, 25, 40, 57, 58, 60, 129}) {
      const QString type = QStringLiteral("type %1").arg(code);
      TPageForm p(code);
      p.Form->show();
      QVERIFY(QTest::qWaitForWindowExposed(p.Form.get()));
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QWidget* password = p.Field("Merc230PasswEdit");
      QVERIFY(password != nullptr);
      const QAbstractScrollArea* area = windowcheck::ScrolledBy(password);
      QVERIFY(area != nullptr);
      QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(type + QStringLiteral(" scrolls")));
      int shown = 0;
      for (QWidget* w : area->viewport()->findChildren<QWidget*>()) {
        // The parts inside a spin box or a list are checked with it.
        if (!w->isVisibleTo(p.Form.get()) || qobject_cast<QAbstractSpinBox*>(w->parentWidget()) ||
            qobject_cast<QComboBox*>(w->parentWidget()))
          continue;
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QGroupBox*>(w) ||
                             qobject_cast<QLabel*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                             qobject_cast<QComboBox*>(w) || qobject_cast<QLineEdit*>(w);
        if (!control) continue;
        ++shown;
        const QString name = type + QLatin1Char(' ') + w->objectName() + QLatin1Char(' ') +
                             (qobject_cast<QAbstractButton*>(w) ? qobject_cast<QAbstractButton*>(w)->text() : QString());
        QVERIFY2(windowcheck::UnclippedRect(w) == w->rect(), qPrintable(name + QStringLiteral(" cut")));
        if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w))
          QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name + QStringLiteral(" text cut")));
      }
      QVERIFY(shown > 0);
    }
  }
};

TD_QTEST_MAIN_1280X800(PageFitTest)
#include "page_fit_test.moc"
