#pragma once
// A scheme window on an image of some adapters and one adapter of the code
// under test after them, its page filled: the family page tests' fixture.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

#include "scheme/adapter_pages.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/scheme_ui_support.h"

namespace scheme_ui_test {

struct TPageForm {
  TFixture Fx;
  TOkv33042LKXEprom Image;
  std::unique_ptr<TSchemeForm> Form;
  int Number = 0;

  TPageForm(int Code, std::vector<int> Others, const std::function<void(TOkv33042SeriesAdapter&)>& Prepare = {}) {
    if (Others.empty()) Others = {92};  // shown first, so the page is filled anew for the adapter
    for (int type : Others) scheme_test::AddAdapter(Image, {.Type = type});
    Number = static_cast<int>(Others.size());
    TOkv33042SeriesAdapter& a = scheme_test::AddAdapter(Image, {.Type = Code, .Channel = 1});
    if (Prepare) Prepare(a);
    Form = std::make_unique<TSchemeForm>(Fx.Context);
    Form->Beep = [] {};
    Form->Init(0, Image);
    SelectAdapters(*Form, {Number});
  }
  explicit TPageForm(int Code, const std::function<void(TOkv33042SeriesAdapter&)>& Prepare = {})
      : TPageForm(Code, std::vector<int>{}, Prepare) {}

  TOkv33042SeriesAdapter& Adapter() const { return *Form->WorkImage->GetSeriesAdapter(Number); }
  template <class W = QWidget>
  W* Field(const char* Name) const {
    return qobject_cast<W*>(Form->FieldWidget(Name));
  }
  void Click(const char* Group, int Item) const { Field(Group)->findChildren<QAbstractButton*>().at(Item)->click(); }
  bool Hidden(const char* Name) const { return Field(Name)->isHidden(); }
  // The text of the label beside a field.
  QString Caption(const char* Name) const {
    QWidget* w = Field(Name);
    auto* layout = qobject_cast<QFormLayout*>(w->parentWidget()->layout());
    auto* label = layout ? qobject_cast<QLabel*>(layout->labelForField(w)) : nullptr;
    return label ? label->text() : QString();
  }
};

// A value of the field's own description, within what its control offers for
// the adapter (a list or a range may follow it), that differs from what it shows.
inline TFieldValue Sample(const TPageField& F, const TFieldValue& Shown, const QWidget* W) {
  TFieldValue v = Shown;
  int64_t min = FieldMinimum(F), max = FieldMaximum(F);
  if (auto* s = qobject_cast<const QSpinBox*>(W)) min = s->minimum(), max = s->maximum();
  if (auto* s = qobject_cast<const TRxSpinEdit*>(W)) min = s->Minimum(), max = s->Maximum();
  switch (F.Kind) {
    case TFieldKind::Check:
      v.Number = Shown.Number ? 0 : 1;
      break;
    case TFieldKind::Button:
    case TFieldKind::Label:
      break;
    case TFieldKind::Combo:
    case TFieldKind::Radio: {
      // A list built from the image holds the items its control shows.
      int64_t last = static_cast<int64_t>(F.Items.size()) - 1;
      if (auto* box = qobject_cast<const QComboBox*>(W)) last = box->count() - 1;
      v.Number = Shown.Number != last ? last : 0;
      break;
    }
    case TFieldKind::Spin:
    case TFieldKind::HexSpin:
    case TFieldKind::Int64Spin:
      v.Number = Shown.Number != max ? max : min;
      break;
    case TFieldKind::Edit: {
      const size_t length = F.MaxLength > 0 ? static_cast<size_t>(F.MaxLength) : 8;
      std::string text = F.Rule == TTextRule::Hex ? "A1B2C3D4E5F60718" : "1234567890123456";
      text.resize(std::min(length, text.size()));
      if (text == Shown.Text) text = std::string(text.size(), '2');
      v.Text = text;
      break;
    }
  }
  return v;
}

// Puts V into the control as the user would.
inline void Enter(QWidget* W, const TPageField& F, const TFieldValue& V) {
  if (auto* c = qobject_cast<QCheckBox*>(W)) {
    if (c->isChecked() != (V.Number != 0)) c->click();
  } else if (auto* c = qobject_cast<QComboBox*>(W)) {
    c->setCurrentIndex(static_cast<int>(V.Number));
  } else if (auto* s = qobject_cast<QSpinBox*>(W)) {
    s->setValue(static_cast<int>(V.Number));
  } else if (auto* s = qobject_cast<TRxSpinEdit*>(W)) {
    s->SetValue(V.Number);
  } else if (auto* e = qobject_cast<QLineEdit*>(W)) {
    e->setFocus();
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClicks(e, QString::fromStdString(V.Text));
  } else if (auto* g = qobject_cast<QGroupBox*>(W)) {
    const auto buttons = g->findChildren<QAbstractButton*>();
    if (V.Number >= 0 && V.Number < buttons.size()) buttons[static_cast<int>(V.Number)]->click();
  }
  (void)F;
}

}  // namespace scheme_ui_test
