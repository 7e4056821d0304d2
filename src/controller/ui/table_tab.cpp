#include "controller/ui/table_tab.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

#include "controller/ui/application_rule.h"

namespace {

// What a view keeps to itself: the cell Tab goes to, asked without moving
// there, and whether a cell is being edited.
class TCursorOf : public QAbstractItemView {
 public:
  static QModelIndex Next(QAbstractItemView& View, bool Forward) {
    QModelIndex (QAbstractItemView::*move)(CursorAction, Qt::KeyboardModifiers) = &TCursorOf::moveCursor;
    return (View.*move)(Forward ? MoveNext : MovePrevious, Qt::NoModifier);
  }
  static bool Editing(const QAbstractItemView& View) {
    State (QAbstractItemView::*state)() const = &TCursorOf::state;
    return (View.*state)() == EditingState;
  }
};

// Whether A lies before B as the view shows them: a row above, or further
// left on the same row.
bool Before(const QAbstractItemView& View, const QModelIndex& A, const QModelIndex& B) {
  const QRect a = View.visualRect(A);
  const QRect b = View.visualRect(B);
  return a.top() < b.top() || (a.top() == b.top() && a.left() < b.left());
}

// Whether Tab (Forward) or Shift+Tab from the view's current cell would stay
// in the view without going on: no cell further that way, or back round to
// the other end.
bool AtTheEnd(QAbstractItemView& View, bool Forward) {
  const QModelIndex current = View.currentIndex();
  if (!current.isValid()) return false;
  const QModelIndex next = TCursorOf::Next(View, Forward);
  return !next.isValid() || next == current ||
         (Forward ? Before(View, next, current) : Before(View, current, next));
}

// The view whose cell editor Widget is, while the view edits.
QAbstractItemView* EditingView(QWidget* Widget) {
  for (QWidget* w = Widget; w != nullptr && !w->isWindow(); w = w->parentWidget())
    if (auto* view = qobject_cast<QAbstractItemView*>(w->parentWidget());
        view != nullptr && w == view->viewport() && Widget != w)
      return TCursorOf::Editing(*view) ? view : nullptr;
  return nullptr;
}

// A view with nothing to edit in it (no trigger opens a cell, no control
// stands in a cell), beside other controls Tab reaches: Tab goes past it in
// one step, the arrows move inside. (Alone in its window, Tab still steps
// through its cells: there is nothing else for it to do.)
bool NothingToEdit(QAbstractItemView& View) {
  if (View.editTriggers() != QAbstractItemView::NoEditTriggers) return false;
  for (const QWidget* cell : View.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (cell->focusPolicy() & Qt::TabFocus) return false;
  for (QWidget* w = View.nextInFocusChain(); w != nullptr && w != &View; w = w->nextInFocusChain())
    if (w->window() == View.window() && !View.isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
        w->isVisible() && w->isEnabled())
      return true;
  return false;
}

class TTableTab : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (passing_ || Event->type() != QEvent::KeyPress || !Watched->isWidgetType()) return false;
    auto* key = static_cast<QKeyEvent*>(Event);
    if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) ||
        (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) != Qt::NoModifier)
      return false;
    const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
    auto* widget = static_cast<QWidget*>(Watched);
    if (QAbstractItemView* view = EditingView(widget)) {
      if (!AtTheEnd(*view, forward)) return false;
      // The cell keeps what was typed, and the focus goes on from the view.
      if (QAbstractItemDelegate* delegate = view->itemDelegateForIndex(view->currentIndex())) {
        emit delegate->commitData(widget);
        emit delegate->closeEditor(widget, QAbstractItemDelegate::NoHint);
      }
      LeaveView(*view, *key);
      return true;
    }
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (view == nullptr || !view->tabKeyNavigation() || (!NothingToEdit(*view) && !AtTheEnd(*view, forward)))
      return false;
    LeaveView(*view, *key);
    return true;
  }

 private:
  // Tab as it goes from any other control: to the next one in the window.
  void LeaveView(QAbstractItemView& View, const QKeyEvent& Key) {
    const bool cells = View.tabKeyNavigation();
    View.setTabKeyNavigation(false);
    QKeyEvent again(QEvent::KeyPress, Key.key(), Key.modifiers(), Key.text());
    passing_ = true;
    QCoreApplication::sendEvent(&View, &again);
    passing_ = false;
    View.setTabKeyNavigation(cells);
  }

  bool passing_ = false;
};

}  // namespace

void LetTabLeaveTables() { InstallApplicationRule<TTableTab>("LetTabLeaveTables"); }
