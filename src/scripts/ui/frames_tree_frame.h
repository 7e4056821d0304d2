#pragma once
// The sender's four frame sections as a tree grid (Connect, Send, Disconnect,
// Break): every frame field edited in place, frames added, deleted and
// dragged, the sending cycle's Send frames drawn blue and the data frame bold.
// The owner binds a sender record and rebuilds the tree after changing its
// lists from outside.
#include <QAbstractItemModel>
#include <QWidget>
#include <functional>
#include <memory>

#include "controller/sender.h"

class QAction;
class QMenu;
class TFramesTreeFrame;
class TFramesView;
class TQZComboEdit;
class TVSTEditor;
class TVTEditDelegate;

class TSenderFramesModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TSenderFramesModel(TFramesTreeFrame* Frame);
  // Section of a row (-1 none) and the frame index (-1 for a section row).
  static void NodeOf(const QModelIndex& Index, int& Section, int& Frame);
  QModelIndex SectionIndex(int Section) const;
  QModelIndex FrameIndex(int Section, int Frame, int Column = 0) const;
  void Rebuild();

  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;

 private:
  TFramesTreeFrame* frame_;
};

class TFramesTreeFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TFramesTreeFrame(QWidget* Parent = nullptr);
  ~TFramesTreeFrame() override;

  // The record shown; never owned. Set it, then RebuildTree.
  TOkvSender* SenderData = nullptr;
  void RebuildTree();
  // The frames of section 0..3, nullptr for other numbers.
  TOkvSenderFrames* GetSectionFrames(int Section) const;
  QString GetColumnWidths() const;
  void SetColumnWidths(const QString& AText);

  TVSTEditor* Editor() const { return editor_; }
  TQZComboEdit* ComboEditor() const { return combo_; }
  TFramesView* FramesVSTree() const { return tree_; }
  TSenderFramesModel* Model() const { return model_; }
  QMenu* FramesPopupMenu() const { return popup_; }
  QAction* AddFrameItem() const { return add_; }
  QAction* DelFrameItem() const { return del_; }
  // Runs when the pop-up menu opens; an owner may replace it.
  std::function<void()> OnPopup;

  void AddFrameItemClick();
  void DelFrameItemClick();
  void FramesPopupMenuPopup();
  void FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy);

 private:
  void Select(int Section, int Frame);

  TFramesView* tree_;
  TSenderFramesModel* model_;
  TVTEditDelegate* delegate_;
  TVSTEditor* editor_;
  TQZComboEdit* combo_;
  QMenu* popup_;
  QAction* add_;
  QAction* del_;
  bool editing_ = false;
};
