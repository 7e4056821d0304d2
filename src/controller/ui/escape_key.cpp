#include "controller/ui/escape_key.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTimeEdit>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMetaProperty>
#include <QObject>
#include <QPointer>
#include <QSpinBox>
#include <QVariant>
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

// The field Focus types into: a number field (the edit inside it has the
// focus) or a text field; none for other controls and for fields the user
// cannot change.
QWidget* TypingField(QWidget* Focus) {
  for (QWidget* w = Focus; w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->isReadOnly() ? nullptr : spin;
  auto* line = qobject_cast<QLineEdit*>(Focus);
  return line != nullptr && !line->isReadOnly() ? line : nullptr;
}

QString ShownText(const QWidget* Field) {
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Field)) return spin->text();
  return static_cast<const QLineEdit*>(Field)->text();
}

// What the field with the focus held when it took the focus, or when Return
// last confirmed it: what Escape gives back.
class TTypingStart {
 public:
  // Context: what the watch lives with.
  explicit TTypingStart(QObject& Context) : context_(Context) {}

  // Field (none: a control that is no field) took the focus.
  void Took(QWidget* Field) {
    if (Field != field_) {
      QObject::disconnect(confirmed_);
      field_ = Field;
      if (auto* spin = qobject_cast<QAbstractSpinBox*>(Field))
        confirmed_ = QObject::connect(spin, &QAbstractSpinBox::editingFinished, &context_, [this] { Confirmed(); });
      else if (auto* line = qobject_cast<QLineEdit*>(Field))
        confirmed_ = QObject::connect(line, &QLineEdit::editingFinished, &context_, [this] { Confirmed(); });
    }
    if (field_) Note();
  }

  // The field Focus types into gets back what it held: true when it held
  // something else, the key spent.
  bool TakeBack(QWidget* Focus) {
    QWidget* field = TypingField(Focus);
    if (field == nullptr || field != field_) return TakeBackTyping(Focus);
    const QMetaProperty value = field->metaObject()->userProperty();
    if (ShownText(field) == text_ && (!value.isValid() || value.read(field) == value_)) return false;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      // Put back as typing puts text in, so that what stores typed text
      // stores this too.
      line->selectAll();
      line->insert(text_);
    } else if (value.isValid()) {
      value.write(field, value_);  // shown again even when the value is the same
    } else {
      return TakeBackTyping(Focus);
    }
    return true;
  }

 private:
  void Note() {
    const QMetaProperty value = field_->metaObject()->userProperty();
    value_ = value.isValid() ? value.read(field_) : QVariant();
    text_ = ShownText(field_);
  }

  // editingFinished also comes as the field loses the focus: then the next
  // field's focus notes anew.
  void Confirmed() {
    if (field_ && TypingField(QApplication::focusWidget()) == field_) Note();
  }

  QObject& context_;
  QPointer<QWidget> field_;
  QVariant value_;
  QString text_;
  QMetaObject::Connection confirmed_;
};

class TAskBeforeEscapeDrops : public QObject {
 public:
  TAskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited)
      : QObject(&Window), window_(Window), edited_(std::move(Edited)), typing_(*this) {
    // Also the focus coming back to the window: what the program put in the
    // field meanwhile is no typing.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
      if (Now != nullptr && Now->window() == &window_) typing_.Took(TypingField(Now));
    });
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != &window_) return false;
    // The window manager's close box and Alt+F4, or any close of the shown
    // window but its own buttons' (they close without this event).
    if (Event->type() == QEvent::Close) {
      if (!window_.isVisible() || DropAllowed()) return false;
      Event->ignore();
      return true;
    }
    // What no field of the window took comes to the window itself.
    if (Event->type() != QEvent::KeyPress || !IsEscape(*static_cast<QKeyEvent*>(Event))) return false;
    if (typing_.TakeBack(window_.focusWidget())) return true;
    if (DropAllowed()) window_.reject();
    return true;
  }

 private:
  // True when the window holds no unconfirmed edits, or the user lets them go.
  bool DropAllowed() {
    return !(edited_ && edited_()) ||
           UserInterface().MessageBox("Изменения не подтверждены и будут потеряны. Закрыть окно?",
                                      window_.windowTitle().toStdString(),
                                      mb::YesNo | mb::IconQuestion | mb::DefButton2) == mb::IdYes;
  }

  QDialog& window_;
  std::function<bool()> edited_;
  TTypingStart typing_;
};

}  // namespace

void AskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited) {
  Window.installEventFilter(new TAskBeforeEscapeDrops(Window, std::move(Edited)));
}
