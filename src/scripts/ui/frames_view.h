#pragma once
// The tree view of the frames trees: frame rows are dragged inside the tree
// and dropped on another row, with Ctrl held for a copy; the owner does the
// edit (OnDrop) and rebuilds the rows.
#include <QTreeView>
#include <functional>
#include <initializer_list>

class TFramesView : public QTreeView {
  Q_OBJECT
 public:
  explicit TFramesView(QWidget* Parent = nullptr);
  // Model, delegate, one selected row at a time, the edit triggers, the
  // owner's pop-up menu and the starting column widths; the view fills Owner.
  // The first Fitted columns (the frame's settings, before its bytes) are
  // widened to their captions and texts whenever the rows change.
  void SetUp(QWidget* Owner, QAbstractItemModel* Model, QAbstractItemDelegate* Delegate,
             std::initializer_list<int> Widths, int Fitted = 0);
  // True while a cell editor is open.
  bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
  // Ends the open cell edit, keeping what was typed.
  void EndEdit();
  // Whether a row may be dragged (frame rows only).
  std::function<bool(const QModelIndex& Row)> CanDrag;
  // The drop of Source on Target (another row); Copy when Ctrl is held.
  std::function<void(const QModelIndex& Source, const QModelIndex& Target, bool Copy)> OnDrop;

 protected:
  void startDrag(Qt::DropActions Actions) override;
  void dragEnterEvent(QDragEnterEvent* Event) override;
  void dragMoveEvent(QDragMoveEvent* Event) override;
  void dropEvent(QDropEvent* Event) override;

 private:
  QPersistentModelIndex dragged_;
};

// Widens the first Columns columns of View to their captions and the texts of
// the rows in it; a column already wider stays so.
void WidenColumnsToTexts(QTreeView& View, int Columns);

// Narrows the columns of View, as it stands laid out, until they fit its
// viewport: first those of GiveFirst (whose whole texts their tooltips show)
// down to their captions, then the others down to their captions and texts.
// Columns that fit already are left as they are.
void FitColumnsToView(QTreeView& View, std::initializer_list<int> GiveFirst);

// Flags of a row of the frames trees: frame rows are dragged and, in the
// editable columns, edited; every row takes drops.
Qt::ItemFlags FrameTreeFlags(bool Row, bool FrameRow, bool EditableColumn);
// The caption of column Section of Headers[0 .. Count - 1].
QVariant ColumnCaption(const char* const* Headers, int Count, int Section, Qt::Orientation Orientation, int Role);

// The mime type of a dragged frame row (the row itself stays in the view).
inline constexpr const char* kFrameRowMime = "application/x-tunedesk-frame-row";
