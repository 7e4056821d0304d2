#pragma once
// A scheme window on an image of some adapters and one adapter of the code
// under test after them, its page filled: the family page tests' fixture.
#include <QAbstractButton>

#include <functional>
#include <memory>
#include <vector>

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
};

}  // namespace scheme_ui_test
