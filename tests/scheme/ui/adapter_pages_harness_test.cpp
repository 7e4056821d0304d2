// Every settings page the page table knows, for every type code: the page
// opens on a new adapter, its fill writes nothing but the filler's own
// writes, and each of its fields, edited through its control with a value of
// its own description, reads back after the image is built, parsed and shown
// again. A family's page joins by being described: no test is added for it.
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "adapters/adapter_registry.h"
#include "scheme/adapter_pages.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/page_form_support.h"
#include "shard.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class AdapterPagesHarnessTest : public QObject {
  Q_OBJECT

 private slots:
  void everyPageOfEveryCode_data() {
    QTest::addColumn<int>("code");
    for (int code = 1; code <= kAdapterTypeCount; ++code)
      if (testshard::TakesRow(code)) QTest::newRow(std::to_string(code).c_str()) << code;
  }

  void everyPageOfEveryCode() {
    QFETCH(int, code);
    TFixture fx;
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});  // shown first, so the page is filled anew for the adapter
    AddAdapter(image, {.Type = code, .Channel = 1});
    TSchemeForm form(fx.Context);
    form.Beep = [] {};
    form.Init(0, image);

    TOkv33042SeriesAdapter& adapter = *form.WorkImage->GetSeriesAdapter(1);
    const TPageDesc* page = PageForAdapter(adapter);
    // What the fill may write: the filler's own writes, made on a copy.
    TOkv33042LKXEprom expected;
    expected.Assign(*form.WorkImage);
    TOkv33042SeriesAdapter& copy = *expected.GetSeriesAdapter(1);
    (void)LoadCommonGroup(copy, 1, kLKXMaxAdapters, fx.Context.AppConfig, PageChangeFor(copy));
    ApplyPageFillerWrites(copy);

    SelectAdapters(form, {1});
    QCOMPARE(form.SelectedAdapters, std::vector<int>{1});
    if (page) QCOMPARE(form.CurrentPageName(), page->Name);
    QCOMPARE(ImageText(*form.WorkImage), ImageText(expected));
    if (!page) return;

    for (const TPageField& field : page->FieldsOf(adapter)) {
      QWidget* widget = form.FieldWidget(field.Name);
      QVERIFY2(widget, field.Name.c_str());
      if (!field.Set || !widget->isEnabled()) continue;
      if (auto* box = qobject_cast<QComboBox*>(widget); box && box->count() == 0) continue;  // nothing in the image to choose
      const TFieldValue value = Sample(field, field.Get(adapter), widget);
      Enter(widget, field, value);
      if (field.OnLeave) QTest::keyClick(widget, Qt::Key_Return);
      if (field.Kind != TFieldKind::Edit) QVERIFY2(field.Get(adapter).Number == value.Number, field.Name.c_str());
    }
    // A field may follow another (an address that a box sets): what survives is the last state.
    std::vector<std::pair<std::string, TFieldValue>> stored;
    for (const TPageField& field : page->FieldsOf(adapter))
      if (field.Get) stored.emplace_back(field.Name, field.Get(adapter));
    form.OKButton->click();

    // Built, parsed and shown again.
    auto device = Reparsed(image);
    TSchemeForm again(fx.Context);
    again.Init(1, *device->Eprom());
    const TOkv33042SeriesAdapter& back = *again.WorkImage->GetSeriesAdapter(1);
    QCOMPARE(back.TypeCode(), code);
    for (const auto& [name, value] : stored) {
      for (const TPageField& field : page->FieldsOf(back))
        if (field.Name == name) QVERIFY2(field.Get(back) == value, (name + ": " + value.Text + " -> " + field.Get(back).Text + " (" + field.Caption + ")").c_str());
    }
  }
};

QTEST_MAIN(AdapterPagesHarnessTest)
#include "adapter_pages_harness_test.moc"
