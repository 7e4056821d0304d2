#pragma once
// The adapter tree of the scheme editor as a Qt model over the core's nodes.
// Columns: "Прибор", "Коммент", "№" and the membership in bases 1..8.
#include <QAbstractItemModel>

#include <functional>

#include "scheme/scheme_tree.h"

class TOkv33042LKEprom;

inline constexpr int kSchemeTreeColumns = 11;
inline constexpr int kSchemeCommentColumn = 1;

class TSchemeTreeModel : public QAbstractItemModel {
  Q_OBJECT

 public:
  TSchemeTreeModel(TSchemeTree& Tree, QObject* parent = nullptr);

  void SetImage(const TOkv33042LKEprom* Image) { image_ = Image; }
  // Rebuilds the tree from the image inside one model reset.
  void Rebuild();

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& child) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Drag and drop: the dragged nodes are the view's selection; a drop onto a
  // node that takes drops hands it to OnDrop, and never moves rows itself (the
  // image is changed and the tree rebuilt); a drop between rows does nothing.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;
  std::function<bool(const TSchemeNode& Target)> CanDrop;
  std::function<void(const TSchemeNode& Target)> OnDrop;

  TSchemeNode* Node(const QModelIndex& Index) const;
  QModelIndex IndexOf(const TSchemeNode* Node, int Column = 0) const;
  // Repaints a node's row.
  void Refresh(const TSchemeNode* Node);
  // Every node's texts and pictures anew, in one change: the rows, their
  // selection and what is expanded stay.
  void RefreshAll();

 private:
  TSchemeTree& tree_;
  const TOkv33042LKEprom* image_ = nullptr;
};
