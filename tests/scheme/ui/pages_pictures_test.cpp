// Pictures of the family pages and their dialogs for a person to look at:
// run with TD_SCHEME_SHOTS naming a folder (and a real display); skipped
// otherwise. The image holds one adapter per page, so it is also the
// configuration to open in the program.
#include <QDir>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "adapters/driver_plc_adapters.h"
#include "scheme/adapter_pages.h"
#include "scheme/pages/family_pages.h"
#include "scheme/ui/intervals_frame.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class PagesPicturesTest : public QObject {
  Q_OBJECT

 private slots:
  void pictures() {
    const QByteArray folder = qgetenv("TD_SCHEME_SHOTS");
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    QDir().mkpath(QString::fromLocal8Bit(folder));
    TFixture fx;
    TOkv33042LKXEprom image;
    std::vector<std::pair<std::string, int>> shots;  // page, adapter
    for (const std::vector<TPageDesc>* family : {&HeatMeterPages(), &ModulePages(), &MeterPages(), &CEPages()})
      for (const TPageDesc& page : *family)
        for (const TPageTableRow& row : AdapterPageTable())
          if (row.Desc == &page) {
            shots.emplace_back(page.Name, static_cast<int>(image.Adapters.size()));
            AddAdapter(image, {.Type = row.Codes.front(), .Channel = 1});
          }
    // The other kinds of meter of the pages that serve several.
    for (const auto& [page, code] : std::vector<std::pair<std::string, int>>{
             {"САЭ1", 83}, {"САЭ1", 103}, {"САЭ1", 121}, {"CE102", 107}, {"CE102", 187}, {"CE102", 208}}) {
      shots.emplace_back(page, static_cast<int>(image.Adapters.size()));
      AddAdapter(image, {.Type = code, .Channel = 1});
    }
    {
      TOkv33042LKX device;
      device.Eprom()->Assign(image);
      device.SaveImageToFile(folder.toStdString() + "/pages.map");
    }
    TSchemeForm form(fx.Context);
    form.Init(0, image);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (const auto& [name, number] : shots) {
      SelectAdapters(form, {number});
      QCOMPARE(form.CurrentPageName(), name);
      QTest::qWait(50);
      form.grab().save(QString::fromLocal8Bit(folder) + "/page-" + QString::number(number) + ".png");
    }
    // The two dialogs, as their buttons open them.
    const auto dialog = [&](const char* Page, const char* Button, const char* File) {
      for (const auto& [name, number] : shots)
        if (name == Page) SelectAdapters(form, {number});
      QTimer::singleShot(200, [&, File] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return;
        modal->grab().save(QString::fromLocal8Bit(folder) + "/" + File);
        modal->close();
      });
      qobject_cast<QPushButton*>(form.FieldWidget(Button))->click();
    };
    dialog("PLCTimer", "PLCTimerIntervButton", "intervals.png");
    dialog("DIO16", "DIO16Button", "dio16.png");
  }
};

QTEST_MAIN(PagesPicturesTest)
#include "pages_pictures_test.moc"
