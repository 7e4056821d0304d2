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

// Whether Object is Owner or part of it: a child, or a pop-up it opened (its
// context menu), but nothing of another window.
bool PartOf(const QObject* Object, const QObject* Owner) {
  for (const QObject* o = Object; o != nullptr; o = o->parent()) {
    if (o == Owner) return true;
    if (o->isWidgetType()) {
      const auto* w = static_cast<const QWidget*>(o);
      if (w->isWindow() && w->windowType() != Qt::Popup) return false;
    }
  }
  return false;
}

// Events by which a user's hand reaches a control.
bool IsInput(QEvent::Type Type) {
  switch (Type) {
    case QEvent::KeyPress:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::Drop:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
      return true;
    default:
      return false;
  }
}

// Events through which the program acts on its own: timers, sockets and
// ports, queued calls.
bool IsProgramTurn(QEvent::Type Type) {
  return Type == QEvent::Timer || Type == QEvent::SockAct || Type == QEvent::SockClose ||
         Type == QEvent::MetaCall || Type >= QEvent::User;
}

// What the field with the focus held before the user typed into it: when it
// took the focus, when Return last confirmed it, or when the program last
// put a value into it (another record shown, a read, a choice that fills
// other fields) or the user last acted elsewhere in the window, since either
// may have put another record behind the field. What Escape gives back.
class TTypingStart : public QObject {
 public:
  // Window: the window whose fields are watched.
  explicit TTypingStart(QWidget& Window) : QObject(&Window), window_(Window) { qApp->installEventFilter(this); }

  // Field (none: a control that is no field) took the focus. The focus back
  // in the field it left (from a question, another window) starts nothing:
  // what the program put in meanwhile was seen as it came.
  void Took(QWidget* Field) {
    if (Field == field_) return;
    QObject::disconnect(changed_);
    QObject::disconnect(confirmed_);
    field_ = Field;
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(Field)) {
      confirmed_ = connect(spin, &QAbstractSpinBox::editingFinished, this, [this] { Confirmed(); });
      // A spin box puts the program's values into its edit with the edit's
      // signals blocked: its own tell them.
      if (auto* number = qobject_cast<QSpinBox*>(spin))
        changed_ = connect(number, &QSpinBox::textChanged, this, [this] { Changed(); });
      else if (auto* real = qobject_cast<QDoubleSpinBox*>(spin))
        changed_ = connect(real, &QDoubleSpinBox::textChanged, this, [this] { Changed(); });
      else if (auto* time = qobject_cast<QDateTimeEdit*>(spin))
        changed_ = connect(time, &QDateTimeEdit::dateTimeChanged, this, [this] { Changed(); });
    } else if (auto* line = qobject_cast<QLineEdit*>(Field)) {
      confirmed_ = connect(line, &QLineEdit::editingFinished, this, [this] { Confirmed(); });
      changed_ = connect(line, &QLineEdit::textChanged, this, [this] { Changed(); });
    }
    stale_ = false;
    if (field_) Note();
  }

  // The field Focus types into gets back what it held: true when it held
  // something else, the key spent.
  bool TakeBack(QWidget* Focus) {
    QWidget* field = TypingField(Focus);
    if (field == nullptr || field != field_) return TakeBackTyping(Focus);
    if (stale_) Note();
    const QMetaProperty value = field->metaObject()->userProperty();
    if (ShownText(field) == text_ && (!value.isValid() || value.read(field) == value_)) return false;
    restoring_ = true;
    bool done = true;
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
      // Put back as typing puts text in, so that what stores typed text
      // stores this too.
      line->selectAll();
      line->insert(text_);
    } else if (value.isValid()) {
      value.write(field, value_);  // shown again even when the value is the same
    } else {
      done = TakeBackTyping(Focus);
    }
    restoring_ = false;
    return done;
  }

 protected:
  // Sees every event before its receiver does: whose it is tells whether
  // what changes the field next is the user's typing or the program's doing.
  bool eventFilter(QObject* Receiver, QEvent* Event) override {
    if (!field_) return false;
    const QEvent::Type type = Event->type();
    if (IsInput(type)) {
      fieldsTurn_ = PartOf(Receiver, field_);
      if (fieldsTurn_) {
        // The user types on from what the field shows now.
        if (stale_) Note();
        const auto* key = type == QEvent::KeyPress ? static_cast<QKeyEvent*>(Event) : nullptr;
        confirming_ = key != nullptr && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter);
      } else {
        confirming_ = false;
        // A click on another record's tab, a shortcut, a wheel on a list:
        // the field may show another record once it is done. (What the
        // field leaves goes on to the widgets around it: not elsewhere.)
        const bool around = Receiver->isWidgetType() && static_cast<QWidget*>(Receiver)->isAncestorOf(field_);
        if (!around && PartOf(Receiver, &window_)) stale_ = true;
      }
    } else if (IsProgramTurn(type)) {
      // The field's own timers repeat a held arrow.
      fieldsTurn_ = PartOf(Receiver, field_);
      confirming_ = false;
    } else if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && PartOf(Receiver, field_)) {
      // The field sets its text right as it takes or leaves the focus.
      fieldsTurn_ = true;
      confirming_ = false;
    }
    return false;
  }

 private:
  void Note() {
    const QMetaProperty value = field_->metaObject()->userProperty();
    value_ = value.isValid() ? value.read(field_) : QVariant();
    text_ = ShownText(field_);
    stale_ = false;
  }

  // What the field shows changed, and not by the user's hand on it: the
  // program's value is the field's value from now on.
  void Changed() {
    if (!restoring_ && !fieldsTurn_) stale_ = true;
  }

  // Return confirms what was typed; leaving the field (editingFinished
  // comes then too) does not.
  void Confirmed() {
    if (field_ && confirming_) Note();
  }

  QWidget& window_;
  QPointer<QWidget> field_;
  QVariant value_;
  QString text_;
  // The last event that could change the field came to the field itself.
  bool fieldsTurn_ = false;
  // That event is Return in the field.
  bool confirming_ = false;
  // The field may show what the program put in since the last note.
  bool stale_ = false;
  // The field is being given back what it held.
  bool restoring_ = false;
  QMetaObject::Connection changed_;
  QMetaObject::Connection confirmed_;
};

class TAskBeforeEscapeDrops : public QObject {
 public:
  TAskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited)
      : QObject(&Window), window_(Window), edited_(std::move(Edited)), typing_(new TTypingStart(Window)) {
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* Now) {
      if (Now != nullptr && Now->window() == &window_) typing_->Took(TypingField(Now));
    });
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != &window_) return false;
    // Shown again, the window starts afresh.
    if (Event->type() == QEvent::Hide) typing_->Took(nullptr);
    // The window manager's close box and Alt+F4, or any close of the shown
    // window but its own buttons' (they close without this event).
    if (Event->type() == QEvent::Close) {
      if (!window_.isVisible() || DropAllowed()) return false;
      Event->ignore();
      return true;
    }
    // What no field of the window took comes to the window itself.
    if (Event->type() != QEvent::KeyPress || !IsEscape(*static_cast<QKeyEvent*>(Event))) return false;
    if (typing_->TakeBack(window_.focusWidget())) return true;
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
  TTypingStart* typing_;
};

}  // namespace

void AskBeforeEscapeDrops(QDialog& Window, std::function<bool()> Edited) {
  Window.installEventFilter(new TAskBeforeEscapeDrops(Window, std::move(Edited)));
}
