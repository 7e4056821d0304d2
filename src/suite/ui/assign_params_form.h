#pragma once
// "Связывание параметров": which old parameter of a replaced adapter each new
// parameter continues, and the scale each new parameter gets. The left tree
// holds the new parameters with their bindings, the right one the old
// parameters still free; "<", ">", double clicks and drag and drop move
// parameters between them, "Авто" binds by template or by equal names.
#include <QDialog>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "suite/suite_edition.h"

class QAction;
class QMenu;
class QPushButton;
class QSplitter;
class TAppContext;
class TAssignParamsForm;
class TFormStorage;
class TParametersAdapter;

// Column 1 of the new-parameter tree: a scale typed as text, kept within the
// scale limits; text that is no number gives 1.
class TScaleDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
  // The view is done with the editor (it committed and closed it, say when
  // a click elsewhere took the focus): it is no longer the one EndEditing
  // ends, though it lives until the event loop's next turn.
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;
  // Commits and closes the editor that is open, if any.
  void EndEditing();

 private:
  mutable QPointer<QWidget> current_;
};

// The model of either tree: what may be dragged and where it may be dropped.
// On the new side only the binding column drags (bound nodes) or takes drops
// (unbound nodes); the old side drags any row and takes any drag.
class TParamsModel : public QStandardItemModel {
  Q_OBJECT
 public:
  TParamsModel(TAssignParamsForm& Form, bool NewSide);
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& Indexes) const override;
  bool canDropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                       const QModelIndex& Parent) const override;
  bool dropMimeData(const QMimeData* Data, Qt::DropAction Action, int Row, int Column,
                    const QModelIndex& Parent) override;
  Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
  Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

 private:
  TAssignParamsForm& form_;
  bool new_;
};

// The new-parameter tree: a drag starts only from the binding column of a
// bound current node.
class TParamTreeView : public QTreeView {
  Q_OBJECT
 public:
  TParamTreeView(TAssignParamsForm& Form, QWidget* Parent);

 protected:
  void startDrag(Qt::DropActions Actions) override;

 private:
  TAssignParamsForm& form_;
};

class TAssignParamsForm : public QDialog {
  Q_OBJECT

 public:
  // Columns of the new-parameter tree.
  enum { kNameColumn = 0, kScaleColumn = 1, kDetailsColumn = 2, kOldColumn = 3 };
  // The scale of a node, as a double, in column 1.
  static constexpr int kScaleRole = Qt::UserRole + 1;

  TAssignParamsForm(TAppContext& Context, QWidget* Owner);
  ~TAssignParamsForm() override;

  // Fills both trees from the adapters and shows the window modally. Fresh:
  // nothing bound and the new adapter's own scales; otherwise Binding and
  // Coefficients as the caller loaded them. On OK, Binding holds the nodes'
  // bindings. The adapters must outlive the call.
  int Execute(const TCustomAdapter& New, const TCustomAdapter& Old, bool Fresh);

  int GetNodeBinding(int Node) const;
  void SetNodeBinding(int Node, int Value);
  // Binds Node to the current old parameter, which leaves the free list.
  void BindNode(int Node);
  // The old parameter of Node goes back to the free list, in index order.
  void UnbindNode(int Node);
  void ShowBindings();
  void AddButtonClick();
  void RemButtonClick();
  void AutoButtonClick();
  void CopyCoefficient();
  void CopyAllCoefficients();
  int FocusedNode() const;
  // The free old parameter shown at Entry becomes the current one.
  void FocusOldEntry(int Entry);
  // Starts editing Node's scale.
  void EditScale(int Node);

  const TParametersAdapter* NewAdapter = nullptr;
  const TParametersAdapter* OldAdapter = nullptr;
  TBindingTable Binding{};
  std::vector<double> Coefficients;
  std::vector<std::pair<std::string, int>> OldParams;  // name, old index; ascending index
  int DragNode = -1;

  TParamTreeView* ParameterTreeView = nullptr;
  TParamsModel* NewModel = nullptr;
  QTreeView* oldParamsVST = nullptr;
  TParamsModel* OldModel = nullptr;
  TScaleDelegate* Editor = nullptr;
  QWidget* Panel1 = nullptr;
  QSplitter* Splitter = nullptr;
  QPushButton* AddButton = nullptr;  // "<"
  QPushButton* RemButton = nullptr;  // ">"
  QPushButton* AutoButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QMenu* ParamsMenu = nullptr;
  QAction* CopyCoefAction = nullptr;
  QAction* CopyAllCoefsAction = nullptr;

 protected:
  void done(int Result) override;
  // Laid out now: the texts are fitted into the trees as they stand.
  void showEvent(QShowEvent* Event) override;

 private:
  void FillOldTree();
  // Widens every column of both lists to its texts and the window until
  // each list shows all its columns whole: the lists side by side where the
  // screen holds them so, else the old parameters below the new ones.
  void ShowTextsWhole();
  void RepaintNode(int Node);
  void UpdateRemButton();
  void ScaleEdited(QStandardItem* Item);
  void OKButtonClick();

  // The height a window with its lists stacked takes where the screen has it.
  static constexpr int kStackedHeight = 700;

  std::unique_ptr<TFormStorage> storage_;
  bool painting_ = false;
  int panelWidth_ = 300;  // the panel's width beside the new list
};
