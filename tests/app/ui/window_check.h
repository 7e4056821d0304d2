#pragma once
// Checks a window as it first appears on a 1280x800 screen, for what a user
// would find cut or out of reach:
//  - the frame, title bar included, lies on the screen;
//  - labels, buttons, check and radio boxes, group titles, tabs and column
//    headers show their whole text; a widget that elides on purpose and
//    shows the whole text as a tooltip is accepted;
//  - the rows in view of lists and trees show their whole texts (a cell's
//    tooltip is not enough: the user reads the list, not the tooltips);
//  - no control is cut off by the window's edge, and the buttons that end
//    the window are in view without scrolling.
// Any window test may call CheckWindow; SaveWindowPicture keeps a picture
// of the window for a person to look at.
#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStringList>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTableView>
#include <QTextDocument>
#include <QToolButton>
#include <QTreeView>
#include <QWidget>
#include <QtTest>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "controller/ui/qt_user_interface.h"

namespace windowcheck {

// One thing cut or out of view: the window's class, the control (its object
// name, else its class and text) and what is wrong.
struct TFinding {
  QString Window;
  QString Control;
  QString Problem;
  // A row's cell whose whole text its tooltip shows (a caller may accept that
  // for columns of unbounded data).
  bool Tooltip = false;
  QString Line() const { return Window + " | " + Control + " | " + Problem; }
};

// The screen the windows are judged against.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

// Makes the offscreen screen the one above (its free area the whole screen); call it
// before the application is made, which reads the file returned (then of no use).
inline QString UseScreen1280x800() {
  const QString config = QDir::temp().filePath(QStringLiteral("td-screen-1280x800-%1.json").arg(getpid()));
  QFile file(config);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(R"({"synchronousWindowSystemEvents": false, "windowFrameMargins": false,
                   "screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1280, "height": 800,
                                "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
  return config;
}

inline QString Shown(QString Text) {
  // "&&" shows one ampersand; a single one marks the mnemonic and is not drawn.
  Text.replace(QLatin1String("&&"), QStringLiteral("\x01"));
  Text.remove(QLatin1Char('&'));
  Text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
  return Text;
}

// The width a view's cell lays Text out in: its advance rounded up, not to the nearest.
inline int CellTextWidth(const QFont& Font, const QString& Text) {
  return static_cast<int>(std::ceil(QFontMetricsF(Font).horizontalAdvance(Text)));
}

// The widest line of Text under Metrics.
inline int TextWidth(const QFontMetrics& Metrics, const QString& Text) {
  int widest = 0;
  for (const QString& line : Shown(Text).split(QLatin1Char('\n'))) widest = std::max(widest, Metrics.horizontalAdvance(line));
  return widest;
}

inline QString Describe(const QWidget* W, const QString& Text = {}) {
  QString name = W->objectName();
  if (name.isEmpty()) name = QString::fromLatin1(W->metaObject()->className());
  if (!Text.isEmpty()) name += QStringLiteral(" \"") + Shown(Text).left(40) + QStringLiteral("\"");
  return name;
}

// True when W is shown to the user (itself and every parent up to its window).
inline bool InView(const QWidget* W) { return W->isVisible() && W->width() > 0 && W->height() > 0; }

// True when W lies inside the viewport of a scroll area of its window (it can
// be scrolled into view).
inline const QAbstractScrollArea* ScrolledBy(const QWidget* W) {
  for (const QWidget* p = W->parentWidget(); p != nullptr && !p->isWindow(); p = p->parentWidget())
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget()); area && area->viewport() == p)
      return area;
  return nullptr;
}

// The part of W's rectangle, in W's coordinates, that its parents up to the
// window leave visible.
inline QRect UnclippedRect(const QWidget* W) {
  QRect visible = W->rect();
  QPoint offset;  // W's origin in the current parent's coordinates
  const QWidget* child = W;
  for (const QWidget* p = W->parentWidget(); p != nullptr; p = p->parentWidget()) {
    offset += child->pos();
    visible &= p->rect().translated(-offset);
    if (p->isWindow()) break;
    child = p;
  }
  return visible;
}

inline void CheckLabel(const QLabel* L, std::vector<TFinding>& Out, const QString& Window) {
  if (L->text().isEmpty() || !L->pixmap().isNull() || L->textFormat() == Qt::RichText) return;
  if (L->textFormat() == Qt::AutoText && Qt::mightBeRichText(L->text())) return;
  const QRect room = L->contentsRect().adjusted(L->margin(), L->margin(), -L->margin(), -L->margin());
  const QFontMetrics fm = L->fontMetrics();
  if (L->wordWrap()) {
    if (L->heightForWidth(L->width()) > L->height() + 1)
      Out.push_back({Window, Describe(L, L->text()),
                     QStringLiteral("wrapped text needs %1 px of height, has %2").arg(L->heightForWidth(L->width())).arg(L->height())});
    return;
  }
  const int indent = std::max(L->indent(), 0);
  const int need = TextWidth(fm, L->text()) + indent;
  if (need > room.width() + 1)
    Out.push_back({Window, Describe(L, L->text()), QStringLiteral("text needs %1 px, has %2").arg(need).arg(room.width())});
  const int lines = static_cast<int>(L->text().count(QLatin1Char('\n'))) + 1;
  const int height = lines == 1 ? fm.height() : fm.lineSpacing() * (lines - 1) + fm.height();
  if (height > room.height() + 1)
    Out.push_back({Window, Describe(L, L->text()),
                   QStringLiteral("text needs %1 px of height, has %2").arg(height).arg(room.height())});
}

inline void CheckButton(QAbstractButton* B, std::vector<TFinding>& Out, const QString& Window) {
  if (B->text().isEmpty()) return;
  const QFontMetrics fm = B->fontMetrics();
  const int textWidth = TextWidth(fm, B->text());
  const int icon = B->icon().isNull() ? 0 : B->iconSize().width() + 4;
  QStyle* style = B->style();
  int room = 0;
  if (auto* check = qobject_cast<QCheckBox*>(B)) {
    QStyleOptionButton option;
    option.initFrom(check);
    option.text = check->text();
    room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check).width();
  } else if (auto* radio = qobject_cast<QRadioButton*>(B)) {
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    room = style->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width();
  } else if (auto* push = qobject_cast<QPushButton*>(B)) {
    QStyleOptionButton option;
    option.initFrom(push);
    option.text = push->text();
    if (push->menu() != nullptr) option.features |= QStyleOptionButton::HasMenu;
    room = style->subElementRect(QStyle::SE_PushButtonContents, &option, push).width();
    if (push->menu() != nullptr) room -= style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, push);
  } else if (auto* tool = qobject_cast<QToolButton*>(B)) {
    if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull()) return;
    // A tool button draws its text without a frame of its own: its size hint is what it needs.
    if (tool->width() + 1 < tool->sizeHint().width())
      Out.push_back({Window, Describe(B, B->text()),
                     QStringLiteral("needs %1 px, has %2").arg(tool->sizeHint().width()).arg(tool->width())});
    return;
  } else {
    return;
  }
  if (textWidth + icon > room + 1 && B->toolTip().isEmpty())
    Out.push_back({Window, Describe(B, B->text()), QStringLiteral("text needs %1 px, has %2").arg(textWidth + icon).arg(room)});
}

// A drop-down list's shown choice (not an edit line: its user scrolls that).
inline void CheckCombo(const QComboBox* C, std::vector<TFinding>& Out, const QString& Window) {
  if (C->isEditable() || C->currentText().isEmpty()) return;
  QStyleOptionComboBox option;
  option.initFrom(C);
  option.currentText = C->currentText();
  option.frame = C->hasFrame();
  const QRect field = C->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, C);
  const int need = TextWidth(C->fontMetrics(), C->currentText());
  if (need > field.width() + 1)
    Out.push_back({Window, Describe(C, C->currentText()), QStringLiteral("choice needs %1 px, has %2").arg(need).arg(field.width())});
}

// An empty edit line's hint ("адрес:порт, например ...") is read whole: it
// says what the line takes.
inline void CheckPlaceholder(const QLineEdit* E, std::vector<TFinding>& Out, const QString& Window) {
  if (!E->text().isEmpty() || E->placeholderText().isEmpty()) return;
  const QMargins margins = E->textMargins();
  const int frame = E->hasFrame() ? E->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, E) : 0;
  // Qt's edit line keeps 2 px beside its text on either side.
  const int room = E->width() - 2 * frame - 4 - margins.left() - margins.right();
  const int need = E->fontMetrics().horizontalAdvance(E->placeholderText());
  if (need > room + 1)
    Out.push_back({Window, Describe(E, E->placeholderText()), QStringLiteral("hint needs %1 px, has %2").arg(need).arg(room)});
}

inline void CheckGroupBox(const QGroupBox* G, std::vector<TFinding>& Out, const QString& Window) {
  if (G->title().isEmpty()) return;
  QStyleOptionGroupBox option;
  option.initFrom(G);
  option.text = G->title();
  option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
  if (G->isCheckable()) option.subControls |= QStyle::SC_GroupBoxCheckBox;
  option.textAlignment = G->alignment();
  const QRect label = G->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, G);
  const int need = TextWidth(G->fontMetrics(), G->title());
  // The label's rectangle is laid out from the title itself: it is cut when it runs past the box.
  if (need > label.width() + 1 || label.right() > G->width())
    Out.push_back({Window, Describe(G, G->title()),
                   QStringLiteral("title needs %1 px, box is %2 wide").arg(need + label.left()).arg(G->width())});
}

inline void CheckTabBar(const QTabBar* T, std::vector<TFinding>& Out, const QString& Window) {
  const QFontMetrics fm = T->fontMetrics();
  const int space = T->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, T);
  const bool vertical = T->shape() == QTabBar::RoundedWest || T->shape() == QTabBar::RoundedEast ||
                        T->shape() == QTabBar::TriangularWest || T->shape() == QTabBar::TriangularEast;
  for (int i = 0; i < T->count(); ++i) {
    if (!T->isTabVisible(i)) continue;
    const QRect tab = T->tabRect(i);
    const QString text = T->tabText(i);
    if (!T->rect().contains(tab)) {
      Out.push_back({Window, Describe(T, text), QStringLiteral("tab %1 of %2 lies outside the tab bar").arg(i + 1).arg(T->count())});
      continue;
    }
    const int need = TextWidth(fm, text) + space;
    const int has = vertical ? tab.height() : tab.width();
    if (need > has + 1 && (T->elideMode() == Qt::ElideNone || T->tabToolTip(i).isEmpty()))
      Out.push_back({Window, Describe(T, text), QStringLiteral("tab text needs %1 px, has %2").arg(need).arg(has)});
  }
}

inline void CheckHeader(const QHeaderView* H, std::vector<TFinding>& Out, const QString& Window) {
  if (!InView(H) || H->orientation() != Qt::Horizontal || H->model() == nullptr) return;
  const QFontMetrics fm = H->fontMetrics();
  const int margin = 2 * H->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, H);
  for (int s = 0; s < H->count(); ++s) {
    if (H->isSectionHidden(s)) continue;
    const QString text = H->model()->headerData(s, Qt::Horizontal, Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    int need = TextWidth(fm, text) + margin;
    if (H->isSortIndicatorShown() && H->sortIndicatorSection() == s)
      need += H->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, H) + margin / 2;
    // A column scrolled out of view is reached by scrolling: only its width counts.
    const int has = H->sectionSize(s);
    if (need > has + 1 && H->model()->headerData(s, Qt::Horizontal, Qt::ToolTipRole).toString().isEmpty())
      Out.push_back({Window, Describe(H->parentWidget(), text), QStringLiteral("column header needs %1 px, has %2").arg(need).arg(has)});
  }
}

// The texts of the rows in view: a column that cuts them (with an ellipsis)
// hides what the user came for.
inline void CheckRows(const QAbstractItemView* V, std::vector<TFinding>& Out, const QString& Window) {
  const QAbstractItemModel* model = V->model();
  if (model == nullptr || V->textElideMode() == Qt::ElideNone) return;
  const int margin = 2 * (V->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, V) + 1);
  const QRect viewport = V->viewport()->rect();
  int reported = 0;
  std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& Parent) {
    for (int r = 0; r < model->rowCount(Parent) && reported < 3; ++r) {
      for (int c = 0; c < model->columnCount(Parent) && reported < 3; ++c) {
        const QModelIndex index = model->index(r, c, Parent);
        const QRect rect = V->visualRect(index);
        if (rect.isEmpty() || !viewport.intersects(rect)) continue;
        // A tooltip does not excuse a cell: a list whose every row is cut
        // hides what its user came for, whatever the tooltip shows on demand.
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty()) continue;
        int need = CellTextWidth(index.data(Qt::FontRole).isValid() ? index.data(Qt::FontRole).value<QFont>() : V->font(), text) + margin;
        if (index.data(Qt::DecorationRole).isValid()) need += V->iconSize().isValid() ? V->iconSize().width() + 4 : 20;
        if (index.data(Qt::CheckStateRole).isValid()) need += V->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
        const int has = rect.width();
        if (need > has) {
          ++reported;
          const QString header = model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
          Out.push_back({Window, Describe(V) + QStringLiteral(" column %1 \"%2\"").arg(c + 1).arg(header),
                         QStringLiteral("row text \"%1\" needs %2 px, has %3").arg(text.left(40)).arg(need).arg(has),
                         index.data(Qt::ToolTipRole).toString() == text});
        }
      }
      if (auto* tree = qobject_cast<const QTreeView*>(V); tree && tree->isExpanded(model->index(r, 0, Parent)))
        walk(model->index(r, 0, Parent));
    }
  };
  walk(V->rootIndex());
}

// A control its parents cut off, outside any scroll area (that one can be scrolled).
inline void CheckPlacement(const QWidget* W, std::vector<TFinding>& Out, const QString& Window) {
  if (ScrolledBy(W) != nullptr) return;
  const QRect visible = UnclippedRect(W);
  const QRect whole = W->rect();
  if (visible == whole) return;
  const QString text = qobject_cast<const QAbstractButton*>(W)   ? static_cast<const QAbstractButton*>(W)->text()
                       : qobject_cast<const QLabel*>(W)         ? static_cast<const QLabel*>(W)->text()
                       : qobject_cast<const QGroupBox*>(W)      ? static_cast<const QGroupBox*>(W)->title()
                                                                : QString();
  Out.push_back({Window, Describe(W, text),
                 visible.isEmpty() ? QStringLiteral("out of view")
                                   : QStringLiteral("cut off: %1x%2 of %3x%4 in view")
                                         .arg(visible.width()).arg(visible.height()).arg(whole.width()).arg(whole.height())});
}

// True for the buttons that end a window (OK, cancel, close, apply).
inline bool IsMainButton(const QAbstractButton* B) {
  if (auto* box = qobject_cast<const QDialogButtonBox*>(B->parentWidget())) return box->buttonRole(const_cast<QAbstractButton*>(B)) != QDialogButtonBox::InvalidRole;
  static const QStringList kTexts = {"OK", "Ок", "Отмена", "Закрыть", "Выход", "Применить", "Подтвердить", "Сохранить"};
  return kTexts.contains(Shown(B->text()).trimmed(), Qt::CaseInsensitive);
}

// Whether W asks the window manager for a close button and neither minimise
// nor maximise. Hints that name no button at all allow every action
// (controller/ui/dialog_frame.h).
inline bool AsksForCloseButtonOnly(const QWidget& W) {
  const Qt::WindowFlags f = W.windowFlags();
  return (f & Qt::CustomizeWindowHint) && (f & Qt::WindowCloseButtonHint) &&
         !(f & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

// The caption fits the title bar, and a modal dialog, or one that cannot be
// resized, asks the window manager for a close button only: it has no other
// size to maximise to, and a dialog is answered or closed, not put aside.
inline void CheckFrame(const QWidget& W, std::vector<TFinding>& Out, const QString& Name) {
  const QString title = W.windowTitle();
  if (!title.isEmpty()) {
    const int need = TitleBarWidth(W.font(), title);
    if (need > W.frameGeometry().width())
      Out.push_back({Name, QStringLiteral("caption \"") + title.left(60) + "\"",
                     QStringLiteral("title bar needs %1 px, window is %2 wide").arg(need).arg(W.frameGeometry().width())});
  }
  const bool fixed = W.minimumSize() == W.maximumSize();
  if (qobject_cast<const QDialog*>(&W) == nullptr || AsksForCloseButtonOnly(W)) return;
  // Minimised, a modal window takes its owner along: the program is gone from the screen.
  if (W.isModal())
    Out.push_back({Name, QStringLiteral("frame"), QStringLiteral("a modal window offers minimise")});
  else if (fixed)
    Out.push_back({Name, QStringLiteral("frame"), QStringLiteral("a dialog of fixed size offers minimise and maximise buttons")});
}

// Every rule over Window as it stands now.
inline std::vector<TFinding> CheckWindow(QWidget& Window) {
  // Laid out as the user sees it: texts just set have asked for a new layout.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  std::vector<TFinding> out;
  const QString name = QString::fromLatin1(Window.metaObject()->className());
  const QRect screen(0, 0, kScreenWidth, kScreenHeight);
  const QRect frame = Window.frameGeometry();
  if (frame.width() > screen.width() || frame.height() > screen.height())
    out.push_back({name, QStringLiteral("frame"),
                   QStringLiteral("%1x%2 is larger than the %3x%4 screen").arg(frame.width()).arg(frame.height()).arg(screen.width()).arg(screen.height())});
  else if (!screen.contains(frame))
    out.push_back({name, QStringLiteral("frame"),
                   QStringLiteral("at %1,%2 (%3x%4) runs past the screen's edge").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())});

  CheckFrame(Window, out, name);

  for (QWidget* w : Window.findChildren<QWidget*>()) {
    if (!InView(w) || w->window() != &Window) continue;
    if (auto* label = qobject_cast<QLabel*>(w)) CheckLabel(label, out, name);
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      CheckButton(button, out, name);
      if (IsMainButton(button) && ScrolledBy(button) != nullptr)
        out.push_back({name, Describe(button, button->text()), QStringLiteral("a main button inside a scroll area")});
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) CheckGroupBox(group, out, name);
    if (auto* combo = qobject_cast<QComboBox*>(w)) CheckCombo(combo, out, name);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) CheckPlaceholder(edit, out, name);
    if (auto* tabs = qobject_cast<QTabBar*>(w)) CheckTabBar(tabs, out, name);
    if (auto* header = qobject_cast<QHeaderView*>(w)) CheckHeader(header, out, name);
    if (auto* view = qobject_cast<QAbstractItemView*>(w); view && !qobject_cast<QHeaderView*>(w)) CheckRows(view, out, name);
    const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) || qobject_cast<QComboBox*>(w) ||
                         qobject_cast<QGroupBox*>(w) || qobject_cast<QAbstractScrollArea*>(w);
    if (control) CheckPlacement(w, out, name);
  }
  return out;
}

// A control the user reaches with Tab on its own: enabled, in view, taking the
// focus by Tab, and no part of another control (a spin box's or an editable
// list's edit line, an editor inside a list).
inline bool TabStop(const QWidget* W, const QWidget& Window) {
  if (W->window() != &Window || !InView(W) || !W->isEnabled() || (W->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
    return false;
  for (const QWidget* up = W->parentWidget(); up != nullptr && up != &Window; up = up->parentWidget())
    if (qobject_cast<const QAbstractSpinBox*>(up) || qobject_cast<const QComboBox*>(up) ||
        qobject_cast<const QAbstractItemView*>(up))
      return false;
  return W->focusProxy() == nullptr;
}

// Whether the focus on Focus is the user on Control: Control itself, a part of
// it, or a radio button of its group (Tab goes to a group, arrows within it).
inline bool FocusOn(const QWidget* Focus, const QWidget* Control) {
  if (Focus == Control || Control->isAncestorOf(Focus)) return true;
  const auto* radio = qobject_cast<const QRadioButton*>(Control);
  const auto* other = qobject_cast<const QRadioButton*>(Focus);
  return radio != nullptr && other != nullptr && radio->autoExclusive() && other->autoExclusive() &&
         radio->parentWidget() == other->parentWidget();
}

// The last cell of View a user steps to with Tab: the last one that takes
// the cursor, by rows (in a tree, the rows shown) and columns in view.
inline QModelIndex LastCell(const QAbstractItemView& View) {
  const QAbstractItemModel* model = View.model();
  if (model == nullptr) return {};
  const auto* tree = qobject_cast<const QTreeView*>(&View);
  const auto* table = qobject_cast<const QTableView*>(&View);
  std::vector<QModelIndex> rows;
  std::function<void(const QModelIndex&)> collect = [&](const QModelIndex& Parent) {
    for (int r = 0; r < model->rowCount(Parent); ++r) {
      const QModelIndex row = model->index(r, 0, Parent);
      rows.push_back(row);
      if (tree != nullptr && tree->isExpanded(row)) collect(row);
    }
  };
  collect(View.rootIndex());
  const QHeaderView* header = table != nullptr ? table->horizontalHeader() : tree != nullptr ? tree->header() : nullptr;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    const int columns = model->columnCount(row->parent());
    for (int visual = columns - 1; visual >= 0; --visual) {
      const int logical = header != nullptr ? header->logicalIndex(visual) : visual;
      if (logical < 0 || (header != nullptr && header->isSectionHidden(logical))) continue;
      const QModelIndex cell = model->index(row->row(), logical, row->parent());
      if (cell.flags() & Qt::ItemIsEnabled) return cell;
    }
  }
  return {};
}

// Where Tab takes the focus in Window, pressed from Start on until the focus
// is back at Start (Start not counted), at most Presses times. A list that
// steps through its cells with Tab is taken to its last cell first, as a user
// who went through them: the next Tab must go on to the next control. KeptBy
// is the control that kept the focus Tab after Tab; TrappedBy the list whose
// last cell kept it.
struct TTabWalk {
  std::vector<QWidget*> Visited;
  QWidget* KeptBy = nullptr;
  QAbstractItemView* TrappedBy = nullptr;
};
inline TTabWalk WalkTab(QWidget& Window, QWidget* Start, int Presses) {
  TTabWalk walk;
  Start->setFocus(Qt::TabFocusReason);
  QWidget* last = Window.focusWidget();
  const QWidget* start = last;
  int kept = 0;
  for (int i = 0; i < Presses && last != nullptr; ++i) {
    QAbstractItemView* view = nullptr;
    for (QWidget* w = last; w != nullptr && w != &Window && view == nullptr; w = w->parentWidget())
      view = qobject_cast<QAbstractItemView*>(w);
    const bool cells = view != nullptr && view->tabKeyNavigation();
    if (cells)
      if (const QModelIndex end = LastCell(*view); end.isValid()) view->setCurrentIndex(end);
    QTest::keyClick(last, Qt::Key_Tab);
    QWidget* now = Window.focusWidget();
    if (now == nullptr) break;
    if (cells && (now == view || view->isAncestorOf(now))) {
      walk.TrappedBy = view;
      break;
    }
    kept = now == last ? kept + 1 : 0;
    if (kept >= 3) {
      walk.KeptBy = now;
      break;
    }
    // Round once the focus comes back to where it started from elsewhere
    // (a label with links keeps it for a Tab or two, going through them).
    if (now == start && last != start) break;
    if (now != last) walk.Visited.push_back(now);
    last = now;
  }
  return walk;
}

// The name an accessibility tool reads for W (its label's text, else its group's title).
inline QString AccessibleName(QWidget* W) {
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(W);
  return a != nullptr ? Shown(a->text(QAccessible::Name)) : QString();
}

// The name a screen reader gives field W beside its value: its own name, else
// the label that names it (its buddy), else the title of its group. Qt on Linux gives a list's current text as its name and the
// label through a relation: the value is no name.
inline QString FieldName(const QWidget* W) {
  if (!W->accessibleName().isEmpty()) return W->accessibleName();
  QWidget* parent = W->parentWidget();
  if (parent == nullptr) return {};
  for (const QLabel* label : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->buddy() == W && !Shown(label->text()).trimmed().isEmpty()) return Shown(label->text());
  if (const auto* group = qobject_cast<const QGroupBox*>(parent)) return Shown(group->title());
  return {};
}

// Whether another radio button of Radio's group is checked.
inline bool GroupHasChecked(const QRadioButton* Radio) {
  QList<QAbstractButton*> group;
  if (Radio->group() != nullptr && Radio->group()->exclusive())
    group = Radio->group()->buttons();
  else if (Radio->autoExclusive() && Radio->parentWidget() != nullptr)
    for (QRadioButton* b : Radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
      if (b->autoExclusive() && b->group() == nullptr) group << b;
  return std::any_of(group.begin(), group.end(), [&](const QAbstractButton* b) { return b != Radio && b->isChecked(); });
}

// Tab, pressed from the control that has the focus, goes round Window and
// reaches every control a user works with there, each field named for a
// screen reader and each group of radio buttons entered at its checked
// button; the focus never stays for good in one control. The focus is left
// where it was.
inline std::vector<TFinding> CheckTabChain(QWidget& Window) {
  std::vector<TFinding> out;
  const QString name = QString::fromLatin1(Window.metaObject()->className());
  std::vector<QWidget*> stops;
  for (QWidget* w : Window.findChildren<QWidget*>())
    if (TabStop(w, Window)) stops.push_back(w);
  if (stops.empty()) return out;
  // The window's own focus, which Tab moves whether the window system has
  // made the window active or not.
  QWidget* start = Window.focusWidget();
  if (start == nullptr || std::none_of(stops.begin(), stops.end(), [&](const QWidget* s) { return FocusOn(start, s); }))
    start = stops.front();
  const TTabWalk walk = WalkTab(Window, start, 2 * static_cast<int>(stops.size()) + 20);
  start->setFocus(Qt::OtherFocusReason);
  std::vector<const QWidget*> missed;
  for (const QWidget* stop : stops)
    if (!FocusOn(start, stop) &&
        std::none_of(walk.Visited.begin(), walk.Visited.end(), [&](const QWidget* f) { return FocusOn(f, stop); }))
      missed.push_back(stop);
  // A control that keeps the focus is a fault only where controls are left
  // that Tab would go on to (a window's only control keeps it rightly).
  if (walk.KeptBy != nullptr && !missed.empty())
    out.push_back({name, Describe(walk.KeptBy),
                   QStringLiteral("keeps the focus on Tab: the controls after it are out of the keyboard's reach")});
  if (walk.TrappedBy != nullptr && !missed.empty())
    out.push_back({name, Describe(walk.TrappedBy),
                   QStringLiteral("Tab cannot leave the list: at its last cell it goes back round")});
  for (const QWidget* stop : missed)
    out.push_back({name, Describe(stop, stop->accessibleName()), QStringLiteral("never reached by Tab")});
  // A screen reader says each field by its name; Space on a radio button
  // Tab reached would switch a choice the user only passed through.
  for (QWidget* stop : stops)
    if ((qobject_cast<QLineEdit*>(stop) || qobject_cast<QAbstractSpinBox*>(stop) || qobject_cast<QComboBox*>(stop)) &&
        FieldName(stop).trimmed().isEmpty())
      out.push_back({name, Describe(stop), QStringLiteral("no name for screen readers")});
  // A group's title names no field of it when the group holds several: each
  // would be announced alike.
  std::map<const QWidget*, int> byGroup;
  std::vector<QWidget*> groupNamed;
  for (QWidget* stop : stops)
    if ((qobject_cast<QLineEdit*>(stop) || qobject_cast<QAbstractSpinBox*>(stop) || qobject_cast<QComboBox*>(stop)) &&
        stop->accessibleName().isEmpty() && qobject_cast<QGroupBox*>(stop->parentWidget()) != nullptr &&
        FieldName(stop) == Shown(static_cast<QGroupBox*>(stop->parentWidget())->title())) {
      ++byGroup[stop->parentWidget()];
      groupNamed.push_back(stop);
    }
  for (QWidget* stop : groupNamed)
    if (byGroup[stop->parentWidget()] > 1)
      out.push_back({name, Describe(stop), QStringLiteral("named only by its group's title, as the group's other fields")});
  // A list, tree or table is named by its own name only: Qt lends it neither
  // its label's text nor its group's title.
  for (QWidget* stop : stops)
    if (qobject_cast<QAbstractItemView*>(stop) != nullptr && AccessibleName(stop).trimmed().isEmpty())
      out.push_back({name, Describe(stop), QStringLiteral("no name for screen readers")});
  for (QWidget* reached : walk.Visited)
    if (auto* radio = qobject_cast<QRadioButton*>(reached); radio != nullptr && !radio->isChecked() && GroupHasChecked(radio))
      out.push_back({name, Describe(radio, radio->text()), QStringLiteral("Tab enters its group at an unchecked button")});
  return out;
}

// Keeps a picture of Window as Name.png in Folder; false when it cannot be written.
inline bool SaveWindowPicture(QWidget& Window, const QString& Folder, const QString& Name) {
  QDir().mkpath(Folder);
  return Window.grab().save(QDir(Folder).filePath(Name + QStringLiteral(".png")));
}

}  // namespace windowcheck

// A Qt Test main whose offscreen screen is 1280x800.
#define TD_QTEST_MAIN_1280X800(TestObject)                    \
  int main(int argc, char** argv) {                           \
    const QString config = windowcheck::UseScreen1280x800();  \
    QApplication app(argc, argv);                             \
    QFile::remove(config);                                    \
    TestObject test;                                          \
    QTEST_SET_MAIN_SOURCE_PATH                                \
    return QTest::qExec(&test, argc, argv);                   \
  }
