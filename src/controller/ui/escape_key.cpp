#include "controller/ui/escape_key.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QSpinBox>
#include <QWidget>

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
