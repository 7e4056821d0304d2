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

  // Every field of every page with its stored bytes at their lowest and their
  // highest (the whole settings block and the network address all zeros, then
  // all ones): the page shows what is stored, and showing it writes nothing.
  // One window shows every adapter in turn, as a user clicking down the tree
  // (the type codes of this run's share, see shard.h).
  void everyFieldShowsItsExtremesAsStored() {
    TFixture fx;
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    for (int code = 1; code <= kAdapterTypeCount; ++code) {
      if (!testshard::TakesRow(code)) continue;
      for (int fill : {0x00, 0xFF}) {
        TOkv33042SeriesAdapter& stored = AddAdapter(image, {.Type = code, .Channel = 1});
        std::string block;
        for (size_t i = 0; i < stored.Settings().size() / 2; ++i) block += fill ? "FF" : "00";
        QVERIFY(stored.SetSettings(block));
        stored.NetAddr = static_cast<uint8_t>(fill);
        // The link fields of the record at their ends too.
        stored.Timeout = fill ? 2540 : 0;
        for (uint8_t* field : {&stored.Retries, &stored.Speed}) *field = fill ? 15 : 0;
        for (int* field : {&stored.FrameFormat, &stored.InterfaceKind, &stored.Coprocessor}) *field = fill ? 3 : 0;
      }
    }
    TSchemeForm form(fx.Context);
    form.Beep = [] {};
    form.Init(0, image);
    for (int n = 1; n < static_cast<int>(image.Adapters.size()); ++n) {
      TOkv33042SeriesAdapter& adapter = *form.WorkImage->GetSeriesAdapter(n);
      const std::string row = "code " + std::to_string(adapter.TypeCode()) + (n % 2 ? " zeros" : " ones") + ", ";
      // What the fill may write: the filler's own writes, made on a copy.
      TOkv33042LKXEprom expected;
      std::unique_ptr<TOkv33042SeriesAdapter> copy = CreateAdapterOfType(adapter.TypeCode(), &expected);
      copy->Assign(adapter);
      const TCommonGroupState common =
          LoadCommonGroup(*copy, n, kLKXMaxAdapters, fx.Context.AppConfig, PageChangeFor(*copy));
      ApplyPageFillerWrites(*copy);
      SelectAdapters(form, {n});
      QVERIFY2(AdapterText(adapter) == AdapterText(*copy), (row + "the fill wrote").c_str());
      const std::string link = LinkGroupMismatch(form, common);
      QVERIFY2(link.empty(), (row + link).c_str());
      const TPageDesc* page = PageForAdapter(adapter);
      if (!page) continue;
      const TPageEffects layout = page->Layout ? page->Layout(adapter) : TPageEffects{};
      for (const TPageField& field : page->FieldsOf(adapter)) {
        QWidget* widget = form.FieldWidget(field.Name);
        QVERIFY2(widget, field.Name.c_str());
        // What a page only shows, and what it hides, is not the stored field.
        if (!field.Get || !field.Set || widget->isHidden()) continue;
        if (std::any_of(layout.Shown.begin(), layout.Shown.end(), [&](const auto& s) { return s.first == field.Name; }))
          continue;
        const TFieldValue value = field.Get(adapter);
        QVERIFY2(Shows(widget, value), (row + field.Name + " (" + field.Caption + "): stored " +
                                        std::to_string(value.Number) + " \"" + value.Text + "\", shown \"" +
                                        ShownText(widget).toStdString() + "\"").c_str());
      }
    }
  }

 private:
  // The control's text as the user reads it.
  static QString ShownText(QWidget* W) {
    if (auto* c = qobject_cast<QCheckBox*>(W)) return c->isChecked() ? QStringLiteral("ticked") : QStringLiteral("unticked");
    if (auto* c = qobject_cast<QComboBox*>(W)) return c->currentText();
    if (auto* s = qobject_cast<QSpinBox*>(W)) return s->text();
    if (auto* s = qobject_cast<TRxSpinEdit*>(W)) return s->text();
    if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text();
    if (auto* g = qobject_cast<QGroupBox*>(W)) {
      for (QAbstractButton* b : g->findChildren<QAbstractButton*>())
        if (b->isChecked()) return b->text();
      return QStringLiteral("(none)");
    }
    return {};
  }

  // True when the control shows the stored value: as it is, or, for a value
  // its list or range does not hold, marked as such.
  static bool Shows(QWidget* W, const TFieldValue& V) {
    const bool marked = W->property("outOfRange").toBool();
    // Bytes that are no number show the one mark, whatever the adapter makes of them.
    if (V.NotANumber) {
      if (auto* e = qobject_cast<QLineEdit*>(W)) return marked && e->text().isEmpty() && e->placeholderText() == "не число";
      if (auto* s = qobject_cast<QAbstractSpinBox*>(W)) return marked && s->text() == "не число";
    }
    if (auto* c = qobject_cast<QCheckBox*>(W)) return c->isChecked() == (V.Number != 0);
    if (auto* c = qobject_cast<QComboBox*>(W)) return marked ? c->currentIndex() == -1 : c->currentIndex() == V.Number;
    if (auto* s = qobject_cast<QSpinBox*>(W)) return s->value() == V.Number;
    if (auto* s = qobject_cast<TRxSpinEdit*>(W)) return s->Value() == V.Number;
    if (auto* e = qobject_cast<QLineEdit*>(W)) return e->text().toStdString() == V.Text;
    if (auto* g = qobject_cast<QGroupBox*>(W)) {
      const auto buttons = g->findChildren<QAbstractButton*>();
      for (int i = 0; i < buttons.size(); ++i)
        if (buttons[i]->isChecked()) return !marked && i == V.Number;
      return marked;
    }
    return true;
  }

  // The first control of "Параметры связи" that does not show what the filler
  // loads for the adapter; empty when all do.
  static std::string LinkGroupMismatch(const TSchemeForm& Form, const TCommonGroupState& S) {
    const auto shows = [](QWidget* W, int64_t Value) { return Shows(W, TFieldValue{Value, {}}); };
    const std::pair<QWidget*, int64_t> controls[] = {
        {Form.TimeOutSpinEdit, S.TimeoutMs}, {Form.IntSpinEdit, S.Retries},         {Form.SpeedComboBox, S.Speed},
        {Form.NetAddrSpinEdit, S.NetAddr},   {Form.ProtocolComboBox, S.FrameFormat}, {Form.CoprocCB, S.Coproc},
        {Form.InterfTypeComboBox, S.Interface}, {Form.BaseDepthSpinEdit, S.Depth},   {Form.ChannelComboBox, S.ChannelItem},
        {Form.RadioModemContrSE, S.RmcNumber}};
    for (const auto& [widget, value] : controls)
      if (!shows(widget, value))
        return widget->objectName().toStdString() + ": stored " + std::to_string(value) + ", shown \"" +
               ShownText(widget).toStdString() + "\"";
    return {};
  }

  // One adapter's record as a controller would receive it.
  static std::string AdapterText(const TOkv33042SeriesAdapter& A) {
    TOkv33042LKXEprom one;
    std::unique_ptr<TOkv33042SeriesAdapter> copy = CreateAdapterOfType(A.TypeCode(), &one);
    copy->Assign(A);
    one.Adapters.push_back(std::move(copy));
    one.AdapterCount = 1;
    return ImageText(one);
  }
};

QTEST_MAIN(AdapterPagesHarnessTest)
#include "adapter_pages_harness_test.moc"
