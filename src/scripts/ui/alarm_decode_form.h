#pragma once
// "Коды событий": the 256 alarm event codes, each with four variants (by the
// event bits "С" and "О") of a text and a display format, edited on the
// window's own copy until "Подтвердить".
#include <QAbstractItemModel>
#include <QDialog>

#include "controller/sender.h"

class QPushButton;
class QTreeView;
class TAlarmDecodeForm;

class TAlarmDecodeModel : public QAbstractItemModel {
  Q_OBJECT
 public:
  explicit TAlarmDecodeModel(TAlarmDecodeForm* Form);
  QModelIndex index(int Row, int Column, const QModelIndex& Parent = {}) const override;
  QModelIndex parent(const QModelIndex& Child) const override;
  int rowCount(const QModelIndex& Parent = {}) const override;
  int columnCount(const QModelIndex& Parent = {}) const override;
  bool hasChildren(const QModelIndex& Parent = {}) const override;
  QVariant data(const QModelIndex& Index, int Role) const override;
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override;
  Qt::ItemFlags flags(const QModelIndex& Index) const override;
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override;
  void Rebuild();

 private:
  TAlarmDecodeForm* form_;
};

class TAlarmDecodeForm : public QDialog {
  Q_OBJECT
 public:
  explicit TAlarmDecodeForm(QWidget* Parent = nullptr);

  // Copies the records and expands exactly the codes in use.
  void SetRecords(const TAlarmDecodeRecords& Records);
  // The window's copy, for the owner after OK.
  const TAlarmDecodeRecords& Records() const { return records_; }

  QTreeView* BaseVSTree() const { return tree_; }
  TAlarmDecodeModel* Model() const { return model_; }
  QPushButton* ConfirmButton() const { return confirm_; }

 private:
  friend class TAlarmDecodeModel;
  TAlarmDecodeRecords records_{};
  QTreeView* tree_;
  TAlarmDecodeModel* model_;
  QPushButton* confirm_;
};
