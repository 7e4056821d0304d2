#include "controller/ui/held_edits.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMetaObject>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTextEdit>
#include <QVariant>

#include <utility>
#include <vector>

#include "controller/ui/escape_key.h"

namespace {

const char kNotAnEdit[] = "tdNotAnEdit";
const char kFieldsHeld[] = "tdFieldsHeld";

// The item view whose cell Field is being typed in, if any.
QAbstractItemView* CellOf(const QWidget* Field) {
  for (QWidget* w = Field->parentWidget(); w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) return view;
  return nullptr;
}

// Inside a control of its own (the text of a spin or combo box).
bool InsideAControl(const QWidget* Field) {
  for (QWidget* w = Field->parentWidget(); w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w)) return true;
  return false;
}

bool Excluded(const QWidget* Field) {
  for (const QWidget* w = Field; w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (w->property(kNotAnEdit).toBool()) return true;
  return false;
}

// What Field holds that the user can change; a null string for a control
// that holds nothing of the kind.
QString Held(const QWidget* Field) {
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Field))
    return spin->isReadOnly() ? QString() : QStringLiteral("n") + spin->text();
  if (const auto* combo = qobject_cast<const QComboBox*>(Field))
    return QStringLiteral("c%1:").arg(combo->currentIndex()) + (combo->isEditable() ? combo->currentText() : QString());
  if (const auto* line = qobject_cast<const QLineEdit*>(Field))
    return line->isReadOnly() || InsideAControl(Field) ? QString() : QStringLiteral("t") + line->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(Field))
    return button->isCheckable() ? QString::fromLatin1(button->isChecked() ? "x1" : "x0") : QString();
  if (const auto* group = qobject_cast<const QGroupBox*>(Field))
    return group->isCheckable() ? QString::fromLatin1(group->isChecked() ? "x1" : "x0") : QString();
  if (const auto* plain = qobject_cast<const QPlainTextEdit*>(Field))
    return plain->isReadOnly() ? QString() : QStringLiteral("t") + plain->toPlainText();
  if (const auto* text = qobject_cast<const QTextEdit*>(Field))
    return text->isReadOnly() ? QString() : QStringLiteral("t") + text->toPlainText();
  return {};
}

// What the user can change in Model, once it has a cell the user edits or
// ticks: every cell as it shows (what a cell shows can follow another's
// edit, a binding made by dragging), its ticks, and the rows under each
// parent. A list that only shows (a log, a report) holds none of it.
void Cells(const QAbstractItemModel& Model, const QModelIndex& Parent, QStringList& Out, bool& Editable) {
  const int rows = Model.rowCount(Parent);
  const int columns = Model.columnCount(Parent);
  Out << QStringLiteral("rows %1").arg(rows);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < columns; ++c) {
      const QModelIndex index = Model.index(r, c, Parent);
      const Qt::ItemFlags flags = Model.flags(index);
      if (flags & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)) Editable = true;
      Out << Model.data(index, Qt::DisplayRole).toString() + QStringLiteral("\x1f") +
                 Model.data(index, Qt::CheckStateRole).toString();
    }
    const QModelIndex first = Model.index(r, 0, Parent);
    if (Model.hasChildren(first)) Cells(Model, first, Out, Editable);
  }
}

QStringList CellsOf(const QAbstractItemModel& Model) {
  QStringList out;
  bool editable = false;
  Cells(Model, {}, out, editable);
  return editable ? out : QStringList();
}

// Focus moved by the user's hand (a key, a click), not by a pop-up of the
// field's own (a list dropped down) or another window taking the input.
bool MovedByTheUser(const QFocusEvent& Event) {
  switch (Event.reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      return true;
    default:
      return false;
  }
}

class TFieldsHeld : public QObject {
 public:
  explicit TFieldsHeld(QWidget& Window) : QObject(&Window), window_(Window) {
    setObjectName(QString::fromLatin1(kFieldsHeld));
    // The window's own showing, and the focus of each of its fields.
    qApp->installEventFilter(this);
  }

  // What the fields hold now is where the user starts from.
  void Note() {
    focusField_ = nullptr;
    fields_.clear();
    models_.clear();
    for (QWidget* w : window_.findChildren<QWidget*>()) {
      if (w->window() != &window_ || CellOf(w) != nullptr || Excluded(w)) continue;
      if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
        if (QAbstractItemModel* model = view->model(); model != nullptr && !Noted(model))
          models_.emplace_back(model, CellsOf(*model));
        continue;
      }
      if (QString held = Held(w); !held.isNull()) fields_.emplace_back(w, std::move(held));
    }
  }

  bool Edited() {
    Settle();
    for (const auto& [field, held] : fields_)
      if (field && Held(field) != held) return true;
    for (const auto& [model, cells] : models_)
      if (model && CellsOf(*model) != cells) return true;
    // A cell being typed in holds what no model has yet.
    const QWidget* focus = window_.focusWidget();
    return focus != nullptr && focus->isVisible() && CellOf(focus) != nullptr && !Held(focus).isNull();
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    const QEvent::Type type = Event->type();
    // (A window that fills itself as it shows notes it then: NoteFilled.)
    if (Watched == &window_ && type == QEvent::Show) Note();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
      // The focus event before this one is over: what it rewrote stands.
      Settle();
      if (MovedByTheUser(*static_cast<QFocusEvent*>(Event)) && Watched->isWidgetType()) Focused(static_cast<QWidget*>(Watched));
    } else if (focusField_ != nullptr && IsHandOrClose(type)) {
      Settle();
    }
    return false;
  }

 private:
  static bool IsHandOrClose(QEvent::Type Type) {
    switch (Type) {
      case QEvent::KeyPress:
      case QEvent::ShortcutOverride:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::InputMethod:
      case QEvent::Drop:
      case QEvent::Close:
      case QEvent::Timer:
        return true;
      default:
        return false;
    }
  }

  // Widget (a field, or a part of one) takes or leaves the focus. A field
  // may rewrite what it shows as it does (a list with a text picks the item
  // the text names, a number field writes its value in its own way): that
  // is no edit of the user's, so a field that held its noted value before
  // the focus moved holds whatever it shows after it.
  void Focused(QWidget* Widget) {
    if (Widget->window() != &window_) return;
    for (size_t i = 0; i < fields_.size(); ++i) {
      QWidget* field = fields_[i].first;
      if (field == nullptr || (field != Widget && !field->isAncestorOf(Widget))) continue;
      focusField_ = field;
      focusIndex_ = i;
      focusUnedited_ = Held(field) == fields_[i].second;
      return;
    }
  }

  void Settle() {
    if (focusField_ == nullptr) return;
    if (focusUnedited_ && focusIndex_ < fields_.size() && fields_[focusIndex_].first == focusField_)
      fields_[focusIndex_].second = Held(focusField_);
    focusField_ = nullptr;
  }

  bool Noted(const QAbstractItemModel* Model) const {
    for (const auto& noted : models_)
      if (noted.first == Model) return true;
    return false;
  }

  QWidget& window_;
  std::vector<std::pair<QPointer<QWidget>, QString>> fields_;
  std::vector<std::pair<QPointer<QAbstractItemModel>, QStringList>> models_;
  // The field whose focus moved last, until the move is over.
  QPointer<QWidget> focusField_;
  size_t focusIndex_ = 0;
  bool focusUnedited_ = false;
};

// Return that no field of the window took. No button is the window's
// default (one would be drawn as the key's target, and Qt makes the first
// one so as the window shows); the button with the focus takes it.
class TReturnStaysInTheField : public QObject {
 public:
  explicit TReturnStaysInTheField(QDialog& Window) : QObject(&Window), window_(Window) {
    NoDefault();
    Window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched == &window_ && Event->type() == QEvent::Show) NoDefault();
    if (Event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(Event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
        (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
      return false;
    // A button takes the key itself, as it would with the focus.
    if (auto* button = qobject_cast<QPushButton*>(Watched)) {
      if (button->isEnabled()) button->click();
      return true;
    }
    if (Watched != &window_) return false;
    if (auto* button = qobject_cast<QPushButton*>(window_.focusWidget()); button != nullptr && button->isEnabled())
      button->click();
    return true;
  }

 private:
  void NoDefault() {
    for (QPushButton* button : window_.findChildren<QPushButton*>()) {
      button->setDefault(false);
      button->setAutoDefault(false);
      button->installEventFilter(this);
    }
  }

  QDialog& window_;
};

}  // namespace

void AskBeforeFieldsDrop(QDialog& Window, std::function<bool()> Also) {
  // A window that holds the user's work until its own button confirms it
  // takes Return as every such window does.
  ReturnConfirmsTheFieldOnly(Window);
  auto* held = new TFieldsHeld(Window);
  AskBeforeEscapeDrops(Window, [held, also = std::move(Also)] { return held->Edited() || (also && also()); });
}

void NoteFilled(QWidget& Window) {
  if (auto* held = Window.findChild<QObject*>(QString::fromLatin1(kFieldsHeld), Qt::FindDirectChildrenOnly))
    static_cast<TFieldsHeld*>(held)->Note();
}

void NotAnEdit(QWidget& Field) { Field.setProperty(kNotAnEdit, true); }

void ReturnConfirmsTheFieldOnly(QDialog& Window) { new TReturnStaysInTheField(Window); }

void EndCellEdit(QAbstractItemView& View) {
  // (The view keeps a persistent editor open on closeEditor.)
  QWidget* editor = View.indexWidget(View.currentIndex());
  if (editor == nullptr) return;
  // The view's own slots, as its delegate calls them on Return.
  QMetaObject::invokeMethod(&View, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
  QMetaObject::invokeMethod(&View, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                            Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}
