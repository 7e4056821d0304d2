/*
 * Shows a sender's four frame sections as a tree and turns cell edits, menu commands and drops
 * into changes of the record behind SenderData. The model keeps no copy: it asks the widget for a
 * section's list whenever it needs a row count or a cell, so a change of the lists has to be
 * followed by RebuildTree. Adding, deleting and dropping share one order: decode the indexes into
 * section and frame numbers, change the record, rebuild, then select by number. A cell edit goes
 * through setData and needs no rebuild, as the rows stay the same.
 */
#include "scripts/ui/frames_tree_frame.h"

#include <QAction>
#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QMenu>

#include "scripts/frame_cells.h"
#include "scripts/frame_trees.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/vst_editor.h"

namespace {

const char* const kHeaders[sender_cell::kColumns] = {"Секция",   "Таймаут", "Инт.",     "Пауза", "Повторы",
                                                     "Огранич.", "Break",   "Передача", "Прием"};

}  // namespace

// ---------------------------------------------------------------- model

TSenderFramesModel::TSenderFramesModel(TFramesTreeFrame* Frame) : QAbstractItemModel(Frame), frame_(Frame) {}

// Unpacks what index() packed: a section row has internalId 0 and its row is the section; a frame
// row has the section plus 1. The third frame of section 1 is row 2 with internalId 2, which gives
// Section 1 and Frame 2. An invalid index leaves both at -1.
void TSenderFramesModel::NodeOf(const QModelIndex& Index, int& Section, int& Frame) {
  Section = -1;
  Frame = -1;
  if (!Index.isValid()) return;
  if (Index.internalId() == 0) {
    Section = Index.row();
  } else {
    Section = static_cast<int>(Index.internalId()) - 1;
    Frame = Index.row();
  }
}

QModelIndex TSenderFramesModel::SectionIndex(int Section) const { return index(Section, 0); }

QModelIndex TSenderFramesModel::FrameIndex(int Section, int Frame, int Column) const {
  return index(Frame, Column, SectionIndex(Section));
}

void TSenderFramesModel::Rebuild() {
  beginResetModel();
  endResetModel();
}

QModelIndex TSenderFramesModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Row < 0 || Column < 0 || Column >= sender_cell::kColumns || Row >= rowCount(Parent)) return {};
  if (!Parent.isValid()) return createIndex(Row, Column, quintptr{0});
  return createIndex(Row, Column, static_cast<quintptr>(Parent.row() + 1));
}

QModelIndex TSenderFramesModel::parent(const QModelIndex& Child) const {
  if (!Child.isValid() || Child.internalId() == 0) return {};
  return createIndex(static_cast<int>(Child.internalId()) - 1, 0, quintptr{0});
}

int TSenderFramesModel::rowCount(const QModelIndex& Parent) const {
  if (!Parent.isValid()) return 4;
  if (Parent.column() != 0 || Parent.internalId() != 0) return 0;
  // With no record bound the list is nullptr, and the four section rows remain without children.
  const TOkvSenderFrames* frames = frame_->GetSectionFrames(Parent.row());
  return frames ? static_cast<int>(frames->size()) : 0;
}

int TSenderFramesModel::columnCount(const QModelIndex&) const { return sender_cell::kColumns; }

QVariant TSenderFramesModel::data(const QModelIndex& Index, int Role) const {
  int section, frame;
  NodeOf(Index, section, frame);
  if (section < 0) return {};
  const TOkvSenderFrames* frames = frame_->GetSectionFrames(section);
  // If a list was shortened and the tree not yet rebuilt, an old index can point past its end;
  // this test keeps the element access below in range.
  if (frame >= 0 && (!frames || frame >= static_cast<int>(frames->size()))) return {};
  if (frame >= 0 && frame_->SenderData && (Role == Qt::ForegroundRole || Role == Qt::FontRole)) {
    // Marks are worked out from the record at each request and not stored, so a repaint shows its
    // current state.
    const TSenderFrameMark mark = SenderFrameMark(*frame_->SenderData, section, frame);
    if (Role == Qt::ForegroundRole && mark.InCycle) return QBrush(Qt::blue);
    if (Role == Qt::FontRole && mark.DataFrame) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    return {};
  }
  // A frame's bytes run to any length: the column shows what fits, the tooltip all.
  if (Role == Qt::ToolTipRole && frame >= 0 &&
      (Index.column() == sender_cell::Request || Index.column() == sender_cell::Answer))
    Role = Qt::DisplayRole;
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  if (frame < 0) return Index.column() == 0 ? QString::fromLatin1(kSenderSectionNames[section]) : QVariant();
  if (Index.column() == sender_cell::Section) return frame + 1;
  return QString::fromStdString(SenderFrameCellText((*frames)[static_cast<size_t>(frame)], Index.column()));
}

bool TSenderFramesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  int section, frame;
  NodeOf(Index, section, frame);
  TOkvSenderFrames* frames = frame_->GetSectionFrames(section);
  // An invalid index arrives with both numbers at -1 and a section row with frame -1; both stop
  // here, before the list is indexed.
  if (Role != Qt::EditRole || frame < 0 || !frames || frame >= static_cast<int>(frames->size())) return false;
  TOkvSenderFrame& f = (*frames)[static_cast<size_t>(frame)];
  const std::string text = Value.toString().toStdString();
  if (text == SenderFrameCellText(f, Index.column())) return true;  // unchanged: nothing written
  if (SetSenderFrameCell(f, Index.column(), text) == TCellEntry::Refused) {
    QApplication::beep();
    return false;
  }
  // Announces the whole row, not just the edited cell. The signal also makes the view widen its
  // fitted columns to the new text.
  emit dataChanged(Index.siblingAtColumn(0), Index.siblingAtColumn(sender_cell::kColumns - 1));
  return true;
}

Qt::ItemFlags TSenderFramesModel::flags(const QModelIndex& Index) const {
  int section, frame;
  NodeOf(Index, section, frame);
  return FrameTreeFlags(section >= 0, frame >= 0, Index.column() >= sender_cell::Timeout);
}

QVariant TSenderFramesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return ColumnCaption(kHeaders, sender_cell::kColumns, Section, Orientation, Role);
}

// ---------------------------------------------------------------- frame

TFramesTreeFrame::TFramesTreeFrame(QWidget* Parent)
    : QWidget(Parent),
      tree_(new TFramesView(this)),
      model_(new TSenderFramesModel(this)),
      delegate_(new TVTEditDelegate(tree_)),
      editor_(new TVSTEditor(tree_)),
      combo_(new TQZComboEdit(tree_)),
      popup_(new QMenu(this)) {
  // The widths go in column order. Fitting 7 of the 9 columns leaves out Request and Answer, whose
  // bytes can run to any length. SetUp has to precede RebuildTree below, so that its reset already
  // triggers the widening.
  tree_->SetUp(this, model_, delegate_, {100, 60, 52, 60, 60, 60, 48, 200, 160}, 7);
  tree_->setAccessibleName(QStringLiteral("Фреймы"));

  combo_->hide();
  for (const char* item : kFrameIntervalItems) combo_->addItem(QString::fromLatin1(item));
  editor_->SetComboEditor(combo_);
  delegate_->OnCreateEditor = [this](const QModelIndex& i) -> std::shared_ptr<IVTEditLink> {
    if (i.column() != sender_cell::Interval) return nullptr;
    std::shared_ptr<IVTEditLink> link;
    editor_->CreateComboLink(link, model_->data(i, Qt::DisplayRole).toString());
    return link;
  };
  delegate_->OnEditing = [this](bool on) { editing_ = on; };
  delegate_->OnRefusal = [](const QModelIndex& i, const QString& text) {
    return SenderFrameCellRefusal(i.column(), text.toStdString());
  };
  tree_->CanDrag = [](const QModelIndex& i) {
    int s, f;
    TSenderFramesModel::NodeOf(i, s, f);
    return f >= 0;
  };
  tree_->OnDrop = [this](const QModelIndex& s, const QModelIndex& t, bool copy) { FramesVSTreeDragDrop(s, t, copy); };

  add_ = popup_->addAction(QStringLiteral("Добавить"), this, &TFramesTreeFrame::AddFrameItemClick);
  del_ = popup_->addAction(QStringLiteral("Удалить"), this, &TFramesTreeFrame::DelFrameItemClick);
  OnPopup = [this] { FramesPopupMenuPopup(); };
  // OnPopup is looked up at each opening, so an owner's replacement works without reconnecting; an
  // empty one leaves the actions enabled or disabled as they were.
  connect(popup_, &QMenu::aboutToShow, this, [this] {
    if (OnPopup) OnPopup();
  });
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // No menu while a cell editor is open: adding or deleting a frame would reset the model under
    // it.
    if (!editing_) popup_->popup(tree_->viewport()->mapToGlobal(at));
  });
  RebuildTree();
}

TFramesTreeFrame::~TFramesTreeFrame() = default;

TOkvSenderFrames* TFramesTreeFrame::GetSectionFrames(int Section) const {
  return SenderData ? ::GetSectionFrames(*SenderData, Section) : nullptr;
}

void TFramesTreeFrame::RebuildTree() {
  model_->Rebuild();
  // The reset cleared the view's expansion, spans and current row. The first two are restored
  // here; callers that want a current row set it with Select afterwards.
  tree_->expandAll();
  for (int s = 0; s < 4; ++s) tree_->setFirstColumnSpanned(s, QModelIndex(), true);
}

QString TFramesTreeFrame::GetColumnWidths() const { return SaveColumnWidths(tree_); }
void TFramesTreeFrame::SetColumnWidths(const QString& AText) { RestoreColumnWidths(tree_, AText); }

void TFramesTreeFrame::Select(int Section, int Frame) {
  tree_->setCurrentIndex(Frame >= 0 ? model_->FrameIndex(Section, Frame) : model_->SectionIndex(Section));
}

void TFramesTreeFrame::FramesPopupMenuPopup() {
  const bool focused = tree_->currentIndex().isValid();
  add_->setEnabled(focused);
  del_->setEnabled(focused);
}

void TFramesTreeFrame::AddFrameItemClick() {
  int section, frame;
  TSenderFramesModel::NodeOf(tree_->currentIndex(), section, frame);
  if (section < 0 || !SenderData) return;
  // On a section row the position passed is 0. Section and frame were read beforehand because
  // RebuildTree invalidates the current index.
  const int at = AddSenderFrame(*SenderData, section, frame < 0 ? 0 : frame);
  RebuildTree();
  Select(section, at);
}

void TFramesTreeFrame::DelFrameItemClick() {
  int section, frame;
  TSenderFramesModel::NodeOf(tree_->currentIndex(), section, frame);
  if (frame < 0 || !SenderData) return;
  // The result is the frame to select next; a negative one makes Select choose the section row.
  const int next = DeleteSenderFrame(*SenderData, section, frame);
  RebuildTree();
  Select(section, next);
}

void TFramesTreeFrame::FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy) {
  int ss, sf, ts, tf;
  TSenderFramesModel::NodeOf(Source, ss, sf);
  TSenderFramesModel::NodeOf(Target, ts, tf);
  if (sf < 0 || ts < 0 || !SenderData || (ss == ts && sf == tf)) return;
  // A drop on a section row aims at its first position: section 2 itself becomes {2, 0}. The
  // selection then follows the place returned, not the one asked for.
  const TSenderFramePlace placed = DropSenderFrame(*SenderData, {ss, sf}, {ts, tf < 0 ? 0 : tf}, Copy);
  RebuildTree();
  Select(placed.Section, placed.Index);
}
