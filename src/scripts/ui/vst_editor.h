#pragma once
// In-place editing of tree cells with the program's edit controls.
//
// A tree's delegate (TVTEditDelegate) asks its owner for an edit link per
// cell (OnCreateEditor); without one the tree's own line editor is used. A
// link puts one control over the cell and runs Prepare -> Begin -> End or
// Cancel; it is released when the edit ends.
// TVSTEditor holds the shared controls and hands out links (TVSTEditorLink)
// that borrow one of them; TComboBoxEditLink brings a combo box of its own and
// writes the chosen item into the first three columns of the row.
#include <QModelIndex>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QComboBox;
class QTreeView;
class TQZButtonEdit;
class TQZComboEdit;
class TQZDateTimeEdit;
class TQZEdit;
class TQZNumEdit;

class IVTEditLink {
 public:
  virtual ~IVTEditLink() = default;
  virtual bool PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column) = 0;
  virtual bool BeginEdit() = 0;
  virtual bool EndEdit() = 0;
  virtual bool CancelEdit() = 0;
  virtual QRect GetBounds() const = 0;
  virtual void SetBounds(const QRect& R) = 0;
  // The control over the cell.
  virtual QWidget* Control() const = 0;
  // Events of the control, seen first (keys, focus loss); true when taken.
  virtual bool ProcessMessage(QEvent* Event) = 0;
  // Set by the delegate: ends the tree's edit (Commit false: cancels it).
  std::function<void(bool Commit)> EndTreeEdit;
};

class TVSTEditorLink;

class TVSTEditor : public QObject {
  Q_OBJECT
 public:
  explicit TVSTEditor(QObject* Owner = nullptr);
  ~TVSTEditor() override;

  TQZEdit* Editor() const { return editor_; }
  void SetEditor(TQZEdit* E);
  TQZButtonEdit* ButtonEditor() const { return button_editor_; }
  void SetButtonEditor(TQZButtonEdit* E);
  TQZComboEdit* ComboEditor() const { return combo_editor_; }
  void SetComboEditor(TQZComboEdit* E);
  TQZNumEdit* NumEditor() const { return num_editor_; }
  void SetNumEditor(TQZNumEdit* E);
  TQZDateTimeEdit* DateTimeEditor() const { return date_time_editor_; }
  void SetDateTimeEditor(TQZDateTimeEdit* E);

  // A link of the combo editor, its item AText selected (none when a fixed
  // list lacks it; the text itself for an editable combo box).
  void CreateComboLink(std::shared_ptr<IVTEditLink>& AEditLink, const QString& AText);
  // A link of the numeric editor, its value AValue.
  void CreateNumLink(std::shared_ptr<IVTEditLink>& AEditLink, double AValue);
  // Makes ALink the active link (nullptr: none); the control of the link
  // that was active goes back to its home parent.
  void SetLink(TVSTEditorLink* ALink);
  TVSTEditorLink* ActiveLink() const { return link_; }

 private:
  friend class TVSTEditorLink;
  QWidget* EditorOfKind(int Kind) const;
  void TakeHomeParents();

  QPointer<TQZEdit> editor_;
  QPointer<TQZButtonEdit> button_editor_;
  QPointer<TQZComboEdit> combo_editor_;
  QPointer<TQZNumEdit> num_editor_;
  QPointer<TQZDateTimeEdit> date_time_editor_;
  std::map<QWidget*, QPointer<QWidget>> home_;
  TVSTEditorLink* link_ = nullptr;
};

class TVSTEditorLink : public QObject, public IVTEditLink {
  Q_OBJECT
 public:
  enum Kind { kEdit = 1, kButtonEdit = 2, kComboBox = 3, kNumeric = 4, kDateTime = 6 };
  TVSTEditorLink(TVSTEditor* Editor, int Kind);
  ~TVSTEditorLink() override;

  bool PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column) override;
  bool BeginEdit() override;
  bool EndEdit() override;
  bool CancelEdit() override;
  QRect GetBounds() const override;
  void SetBounds(const QRect& R) override;
  QWidget* Control() const override { return control_; }
  bool ProcessMessage(QEvent* Event) override;

  int LinkKind() const { return kind_; }
  bool Modified() const { return modified_; }
  bool Stopped() const { return stopped_; }

 private:
  // True while the control's own drop-down part is in use.
  bool DropDownInUse() const;
  QString ControlValue() const;

  QPointer<TVSTEditor> editor_;
  int kind_;
  QPointer<QWidget> control_;
  QPointer<QTreeView> tree_;
  QPersistentModelIndex node_;
  int column_ = -1;
  bool modified_ = false;
  bool stopped_ = false;
  bool begun_ = false;
  std::vector<QMetaObject::Connection> hooks_;
  std::function<void()> saved_on_change_;  // the numeric editor's own, given back at the end
};

class TComboBoxEditLink : public IVTEditLink {
 public:
  TComboBoxEditLink();
  ~TComboBoxEditLink() override;
  QComboBox* ComboBox() const { return combo_; }

  bool PrepareEdit(QTreeView* Tree, const QModelIndex& Node, int Column) override;
  bool BeginEdit() override;
  bool EndEdit() override;
  bool CancelEdit() override;
  QRect GetBounds() const override;
  void SetBounds(const QRect& R) override;
  QWidget* Control() const override;
  bool ProcessMessage(QEvent* Event) override;

 private:
  QComboBox* combo_;
  bool editing_ = false;
  QPointer<QTreeView> tree_;
  QPersistentModelIndex node_;
  int column_ = -1;
  QRect cell_;
};

// The delegate of a frames tree: links from OnCreateEditor, the tree's own
// line editor otherwise.
class TVTEditDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  TVTEditDelegate(QTreeView* Tree);
  // The link for a cell, or nullptr for the tree's own line editor.
  std::function<std::shared_ptr<IVTEditLink>(const QModelIndex& Index)> OnCreateEditor;
  // Fired when an edit starts and when it ends (the pop-up menu is detached meanwhile).
  std::function<void(bool Editing)> OnEditing;
  // Why a text typed into the tree's own line editor cannot be stored in its
  // cell ("" when it can). Enter then says why and keeps the editor open with
  // the text for correction; leaving the editor stores nothing, says why and
  // opens the cell again with the text as typed.
  std::function<std::string(const QModelIndex& Index, const QString& Text)> OnRefusal;

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override;
  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override;
  void setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const override;
  void updateEditorGeometry(QWidget* Editor, const QStyleOptionViewItem& Option,
                            const QModelIndex& Index) const override;
  void destroyEditor(QWidget* Editor, const QModelIndex& Index) const override;

 protected:
  bool eventFilter(QObject* Object, QEvent* Event) override;

 private:
  // True when the line editor's Enter is taken for a text OnRefusal refuses.
  bool RefusedText(QWidget* Editor, QEvent* Event);

  QTreeView* tree_;
  mutable std::map<QWidget*, std::shared_ptr<IVTEditLink>> links_;
  mutable std::map<QWidget*, QPersistentModelIndex> lineEditors_;  // the tree's own, by cell
  bool saying_ = false;  // a refusal's message is up: the editor's focus goes to it
  // The cell opened again after a refused text was left, and that text.
  QPersistentModelIndex reopenCell_;
  QString reopenText_;
};

// The widths of a tree's columns as "80;48;32;" and back (an item that is not
// a number keeps its column's width).
QString SaveColumnWidths(const QTreeView* Tree);
void RestoreColumnWidths(QTreeView* Tree, const QString& Text);
