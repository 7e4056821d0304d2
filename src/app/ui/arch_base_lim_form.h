#pragma once
// "Ограничение архивных баз": the archive adapters of the image against the
// 8 bases. A tick in the column of an archive base marks the adapter whose
// records in that base are to be limited; confirming sends the limit, in
// technological mode and with the start of the base reading when asked.
// Kept for the program's life; each Execute fills it from the current image.
#include <QAbstractTableModel>
#include <QDialog>
#include <QIcon>

#include "app/base_service.h"

class QCheckBox;
class QPushButton;
class QSpinBox;
class QTreeView;
class TAppContext;

// The grid's rows: adapter, its number, then one cell per base.
class TArchBaseLimModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kAdapterColumn = 0;
  static constexpr int kNumberColumn = 1;
  static constexpr int kFirstBaseColumn = 2;

  explicit TArchBaseLimModel(TArchBaseLimits& Limits, QObject* parent = nullptr);
  // After the limits were filled anew.
  void Reload(const TOkv33042LKEprom* Eprom);
  // The adapter of a row.
  int AdapterAt(int Row) const;
  // Repaints a row, or the whole grid.
  void RowChanged(int Row);
  void AllChanged();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  TArchBaseLimits& limits_;
  const TOkv33042LKEprom* eprom_ = nullptr;
  QIcon check_;
};

class TArchBaseLimForm : public QDialog {
  Q_OBJECT

 public:
  explicit TArchBaseLimForm(TAppContext& Context, QWidget* parent = nullptr);

  // Fills the grid from the current image and shows the window modally; on
  // "Подтвердить" applies the limits. The result code of that, or -1 when
  // nothing was sent.
  int Execute();

  // A click on a cell, and on a column header.
  void AdapterTreeViewClick(const QModelIndex& Index);
  void AdapterTreeViewHeaderClick(int Section);

  QSpinBox* RecordsSE = nullptr;
  QCheckBox* TehnoModeCB = nullptr;
  QCheckBox* InitBaseReadCB = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;
  QTreeView* AdapterTreeView = nullptr;
  TArchBaseLimModel* Model = nullptr;
  TArchBaseLimits Limits;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TAppContext& context_;
};
