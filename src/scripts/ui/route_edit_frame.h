#pragma once
// The route frames tree of the debugging window: every variant of a route
// with its Connect, Disconnect and Break frames, editable in place, with
// frames added, deleted, dragged and their network address changed. The
// route emulator runs the very variant array and frame list edited here.
#include <QAbstractItemModel>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "controller/routes.h"
#include "scripts/frame_trees.h"

class QAction;
class QMenu;
class TFramesView;
class TQZComboEdit;
class TRouteEditFrame;
class TVSTEditor;
class TVTEditDelegate;

// Rows: level 0 variants ("Вариант N"), level 1 their three sections, level 2 frames.
class TRouteFramesModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TRouteFramesModel(TRouteEditFrame* Frame);

  struct Node {
    int Level = -1;  // -1 none, 0 variant, 1 section, 2 frame
    int Variant = 0;
    int Section = 0;
    int Index = 0;
  };
  static Node NodeOf(const QModelIndex& Index);
  QModelIndex VariantIndex(int Variant) const;
  QModelIndex SectionIndex(int Variant, int Section) const;
  QModelIndex FrameIndex(const TRouteFramePlace& Place, int Column = 0) const;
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
  TRouteEditFrame* frame_;
};

class TRouteEditFrame : public QWidget {
  Q_OBJECT
 public:
  explicit TRouteEditFrame(QWidget* Parent = nullptr);
  ~TRouteEditFrame() override;

  // The tree's own copies; the route emulator runs them as they are edited.
  TOkvRouteArray Variants;
  TOkvRouteFrameList* Frames() const { return frames_.get(); }

  // Copies the variants and the frame list and rebuilds the tree.
  void SetRoute(const TOkvRouteArray& AVariants, const TOkvRouteFrameList& AFrames);
  // Передача and Прием as raw hex text.
  bool HexMode() const { return hex_mode_; }
  void SetHexMode(bool On);
  QString GetColumnWidths() const;
  void SetColumnWidths(const QString& AText);
  // At the window's opening: the columns within the view, from its left edge.
  void ShowFromLeftEdge();

  TFramesView* FramesVSTree() const { return tree_; }
  TRouteFramesModel* Model() const { return model_; }
  QMenu* FramesPopupMenu() const { return popup_; }
  QAction* AddItem() const { return add_; }
  QAction* DelItem() const { return del_; }
  QAction* ChangeAddressItem() const { return address_; }
  QString RememberedAddress() const { return address_text_; }

  // The address prompt; the program's input box unless a test sets it.
  std::function<bool(QString& Value)> AskAddress;

  void FramesPopupMenuPopup();
  void AddItemClick();
  void DelItemClick();
  void ChangeAddressItemClick();
  // The drop of the frame row Source on the row Target; Copy with Ctrl.
  void FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy);

 private:
  friend class TRouteFramesModel;
  std::shared_ptr<class IVTEditLink> CreateEditor(const QModelIndex& Index);
  // The place of the selected frame, if a frame row is selected.
  bool SelectedFrame(TRouteFramePlace& Place) const;
  void Rebuilt(const TRouteFramePlace* Select);
  void ShowPopup(const QPoint& At);

  std::unique_ptr<TOkvRouteFrameList> frames_;
  bool hex_mode_ = false;
  bool editing_ = false;
  QString address_text_;
  TFramesView* tree_;
  TRouteFramesModel* model_;
  TVTEditDelegate* delegate_;
  TVSTEditor* editor_;
  std::array<TQZComboEdit*, 3> combos_{};  // format, speed, interval: made on first use
  QMenu* popup_;
  QAction* add_;
  QAction* del_;
  QAction* address_;
};
