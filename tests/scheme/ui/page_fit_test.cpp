// The Mercury 230 settings page at the scheme editor's opening size on a
// 1280x800 screen, for each type that shows it: its rows without scrolling
// and its boxes' texts uncut.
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
      TPageForm p(code);
      p.Form->show();
      QVERIFY(QTest::qWaitForWindowExposed(p.Form.get()));
      QWidget* password = p.Field("Merc230PasswEdit");
      QVERIFY(password != nullptr);
      const QAbstractScrollArea* area = windowcheck::ScrolledBy(password);
      QVERIFY(area != nullptr);
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      QVERIFY2(!area->verticalScrollBar()->isVisible(), qPrintable(QString("type %1 scrolls").arg(code)));
      for (QAbstractButton* box : area->findChildren<QAbstractButton*>()) {
        if (!windowcheck::InView(box)) continue;
        QVERIFY2(box->width() >= box->sizeHint().width() && windowcheck::UnclippedRect(box) == box->rect(),
                 qPrintable(QString("type %1: %2 cut").arg(code).arg(box->text())));
      }
    }
  }
};

TD_QTEST_MAIN_1280X800(PageFitTest)
#include "page_fit_test.moc"
