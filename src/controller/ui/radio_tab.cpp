#include "controller/ui/radio_tab.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QObject>
#include <QRadioButton>
#include <QVariant>

#include <vector>

#include "controller/ui/application_rule.h"

namespace {

// The property that keeps a button's own focus policy while the group lends Tab to another.
constexpr char kOwnPolicy[] = "tdOwnFocusPolicy";

// The radio buttons of Button's group: its exclusive button group, else the
// auto-exclusive buttons beside it.
std::vector<QAbstractButton*> GroupOf(QRadioButton* Button) {
  std::vector<QAbstractButton*> group;
  if (QButtonGroup* buttons = Button->group(); buttons != nullptr && buttons->exclusive()) {
    for (QAbstractButton* b : buttons->buttons())
      if (qobject_cast<QRadioButton*>(b) != nullptr) group.push_back(b);
  } else if (Button->autoExclusive() && Button->parentWidget() != nullptr) {
    for (QRadioButton* b : Button->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
      if (b->autoExclusive() && b->group() == nullptr) group.push_back(b);
  }
  return group;
}

Qt::FocusPolicy OwnPolicy(QAbstractButton* Button) {
  if (!Button->property(kOwnPolicy).isValid()) Button->setProperty(kOwnPolicy, static_cast<int>(Button->focusPolicy()));
  return static_cast<Qt::FocusPolicy>(Button->property(kOwnPolicy).toInt());
}

// Tab to the checked button only; to each button when none is checked.
void LendTab(QRadioButton* Button) {
  const std::vector<QAbstractButton*> group = GroupOf(Button);
  bool checked = false;
  for (QAbstractButton* b : group) checked = checked || b->isChecked();
  for (QAbstractButton* b : group) {
    const Qt::FocusPolicy own = OwnPolicy(b);
    const bool tab = !checked || b->isChecked();
    b->setFocusPolicy(tab ? own : static_cast<Qt::FocusPolicy>(own & ~Qt::TabFocus));
  }
}

class TRadioTab : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::Polish) return false;
    auto* button = qobject_cast<QRadioButton*>(Watched);
    if (button == nullptr || (button->focusPolicy() & Qt::TabFocus) == 0) return false;
    LendTab(button);
    connect(button, &QAbstractButton::toggled, this, [button] { LendTab(button); });
    return false;
  }
};

}  // namespace

void EnterRadioGroupsAtChecked() { InstallApplicationRule<TRadioTab>("EnterRadioGroupsAtChecked"); }
