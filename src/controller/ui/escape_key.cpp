#include "controller/ui/escape_key.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QSpinBox>
#include <QWidget>

#include <utility>

#include "controller/user_interface.h"

bool IsEscape(const QKeyEvent& Event) {
  return Event.key() == Qt::Key_Escape && (Event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool TakeBackTyping(QWidget* Focus) {
  QAbstractSpinBox* spin = nullptr;
  for (QWidget* w = Focus; w != nullptr && spin == nullptr && !w->isWindow(); w = w->parentWidget())
    spin = qobject_cast<QAbstractSpinBox*>(w);
  if (spin == nullptr || spin->hasAcceptableInput()) return false;
  // The value the field holds, written back over the text (read as it
  // stands, the text could be taken as another value).
  if (auto* number = qobject_cast<QSpinBox*>(spin))
    number->setValue(number->value());
  else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin))
    real->setValue(real->value());
  else if (auto* time = qobject_cast<QDateTimeEdit*>(spin))
    time->setDateTime(time->dateTime());
  else
    return false;
  return true;
}

namespace {

class TCloseOnEscape : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::KeyPress || !IsEscape(*static_cast<QKeyEvent*>(Event))) return false;
    auto* window = static_cast<QWidget*>(Watched);
    if (!TakeBackTyping(window->focusWidget())) window->close();
    return true;
  }
};

}  // namespace

void CloseOnEscape(QWidget& Window) { Window.installEventFilter(new TCloseOnEscape(&Window)); }

namespace {

class TAskBeforeEscapeDrops : public QObject {
 public:
  TAskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited)
      : QObject(&Window), window_(Window), edited_(std::move(Edited)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // What no field of the window took comes to the window itself.
    if (Watched != &window_ || Event->type() != QEvent::KeyPress || !IsEscape(*static_cast<QKeyEvent*>(Event)))
      return false;
    if (TakeBackTyping(window_.focusWidget())) return true;
    if (edited_ && edited_() &&
        UserInterface().MessageBox("Изменения не подтверждены и будут потеряны. Закрыть окно?",
                                   window_.windowTitle().toStdString(),
                                   mb::YesNo | mb::IconQuestion | mb::DefButton2) != mb::IdYes)
      return true;
    window_.reject();
    return true;
  }

 private:
  QDialog& window_;
  std::function<bool()> edited_;
};

}  // namespace

void AskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited) {
  Window.installEventFilter(new TAskBeforeEscapeDrops(Window, std::move(Edited)));
}
