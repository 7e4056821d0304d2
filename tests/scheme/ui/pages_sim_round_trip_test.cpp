// The settings pages against the simulated controller: an image with one
// adapter of every page, each edited on its page through its controls and
// confirmed, goes out with the checked write and comes back from a read with
// the same settings bytes and the same value in every field of its page.
#include <QPushButton>
#include <QtTest>

#include <map>

#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "scheme/pages/family_pages.h"
#include "scheme/ui/page_form_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class PagesSimRoundTripTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPageThroughTheController() {
    configtest::TConfigBench bench;
    TOkv33042LKXEprom& image = *bench.device.Eprom();
    configtest::FillCleanImage(image);
    std::map<int, const TPageDesc*> pages;  // adapter number -> its page
    std::vector<int> codes = {1};
    for (const TPageTableRow& row : AdapterPageTable()) {
      if (!row.Desc || row.Desc->FieldsOf(*CreateAdapterOfType(row.Codes.front(), &image)).empty()) continue;
      pages[static_cast<int>(image.Adapters.size())] = row.Desc;
      AddAdapter(image, {.Type = row.Codes.front(), .Channel = 1});
      codes.push_back(row.Codes.front());
    }
    QVERIFY(pages.size() > 60);
    {
      std::lock_guard lock(bench.controller.Service->Mutex);
      bench.controller.Service->Drivers = codes;
    }

    // Each page edited as the user would, then "Подтвердить".
    std::map<int, std::vector<std::pair<std::string, TFieldValue>>> shown;
    int edited = 0;
    {
      TSchemeForm form(bench.context);
      form.Beep = [] {};
      form.Init(0, image);
      for (const auto& [number, page] : pages) {
        SelectAdapters(form, {number});
        QCOMPARE(form.CurrentPageName(), page->Name);
        TOkv33042SeriesAdapter& a = *form.WorkImage->GetSeriesAdapter(number);
        for (const TPageField& field : page->FieldsOf(a)) {
          QWidget* widget = form.FieldWidget(field.Name);
          if (!field.Set || !widget->isEnabled()) continue;
          if (auto* box = qobject_cast<QComboBox*>(widget); box && box->count() == 0) continue;
          Enter(widget, field, Sample(field, field.Get(a), widget));
          ++edited;
          if (field.OnLeave) QTest::keyClick(widget, Qt::Key_Return);
        }
        for (const TPageField& field : page->FieldsOf(a))
          if (field.Get) shown[number].emplace_back(field.Name, field.Get(a));
      }
      form.OKButton->click();
    }
    QVERIFY(edited > 200);

    // Clearing a hexadecimal password before typing one is refused with a box.
    bench.ui.Shown.clear();
    QCOMPARE(WriteConfigurationChecked(bench.context, bench.suite, true), uint8_t{0});
    QCOMPARE(bench.device.LastResult().Code, uint8_t{0});
    QVERIFY(bench.Requested(0x08));
    QVERIFY2(bench.ui.Shown.empty(), bench.ui.Shown.empty() ? "" : bench.ui.Shown.front().Text.c_str());

    // The image as written (its build puts each adapter's request groups into its settings).
    TOkv33042LKXEprom sent;
    sent.Assign(image);
    image.ClearAdapters();
    bench.device.ReadConfiguration();
    QCOMPARE(bench.device.LastResult().Code, uint8_t{0});
    QCOMPARE(image.AdapterCount, sent.AdapterCount);
    for (const auto& [number, page] : pages) {
      const TOkv33042SeriesAdapter& back = *image.GetSeriesAdapter(number);
      const TOkv33042SeriesAdapter& out = *sent.GetSeriesAdapter(number);
      const std::string where = page->Name + " (" + std::to_string(back.TypeCode()) + ")";
      QVERIFY2(back.TypeCode() == out.TypeCode(), where.c_str());
      QVERIFY2(back.Settings() == out.Settings(), (where + ": " + out.Settings() + " -> " + back.Settings()).c_str());
      QVERIFY2(back.NetAddr == out.NetAddr, where.c_str());
      for (const auto& [name, value] : shown[number])
        for (const TPageField& field : page->FieldsOf(back))
          if (field.Name == name) QVERIFY2(field.Get(back) == value, (where + " " + name).c_str());
    }
  }
};

QTEST_MAIN(PagesSimRoundTripTest)
#include "pages_sim_round_trip_test.moc"
