/*
 * Presents the nodes of the scheme tree to Qt views as an item model and accepts drops onto them.
 * An index carries its node's address, so Node and IndexOf convert between the two, and the model
 * walks the tree through Children and Parent. Rebuild renews the nodes inside a model reset, which
 * makes earlier indexes void. Texts and pictures are read from the image on demand, so a change
 * that leaves the nodes alone needs just Refresh or RefreshAll. SetImage has to come first:
 * without an image the cells are empty and Rebuild does not touch the tree.
 */
#include "scheme/ui/scheme_tree_model.h"

#include <QMimeData>

#include <array>
#include <exception>

#include "adapters/adapter_registry.h"
#include "app/ui/adapter_images.h"
#include "editions/okv33042_lk_eprom.h"

namespace {
const char* const kMime = "application/x-tunedesk-scheme-nodes";

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TSchemeTreeModel::TSchemeTreeModel(TSchemeTree& Tree, QObject* parent) : QAbstractItemModel(parent), tree_(Tree) {}

void TSchemeTreeModel::Rebuild() {
  // The nodes may be replaced only between these two calls; outside them a view could still hold
  // indexes that point to old nodes.
  beginResetModel();
  if (image_) tree_.Rebuild(*image_);
  endResetModel();
}

TSchemeNode* TSchemeTreeModel::Node(const QModelIndex& Index) const {
  return Index.isValid() ? static_cast<TSchemeNode*>(Index.internalPointer()) : nullptr;
}

QModelIndex TSchemeTreeModel::IndexOf(const TSchemeNode* Node, int Column) const {
  // Row must equal the node's place among its siblings, because index() finds the same node by
  // that position.
  return Node ? createIndex(Node->Row, Column, const_cast<TSchemeNode*>(Node)) : QModelIndex();
}

QModelIndex TSchemeTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kSchemeTreeColumns) return {};
  // An invalid parent stands for the invisible root, whose children are the tree's roots.
  const auto& list = parent.isValid() ? Node(parent)->Children : tree_.Roots();
  if (row >= static_cast<int>(list.size())) return {};
  return createIndex(row, column, list[static_cast<size_t>(row)].get());
}

QModelIndex TSchemeTreeModel::parent(const QModelIndex& child) const {
  const TSchemeNode* node = Node(child);
  return node && node->Parent ? IndexOf(node->Parent) : QModelIndex();
}

int TSchemeTreeModel::rowCount(const QModelIndex& parent) const {
  // Children hang on column 0 alone, the column parent() returns; otherwise the other cells of a
  // row would claim the same subtree.
  if (parent.column() > 0) return 0;
  return static_cast<int>(parent.isValid() ? Node(parent)->Children.size() : tree_.Roots().size());
}

int TSchemeTreeModel::columnCount(const QModelIndex&) const { return kSchemeTreeColumns; }

QVariant TSchemeTreeModel::data(const QModelIndex& index, int role) const {
  const TSchemeNode* node = Node(index);
  if (!node || !image_) return {};
  const bool adapter = node->Is(SchemeNodeKind::Adapter);
  const int column = index.column();
  if (role == Qt::DisplayRole) {
    // An exception must not escape into the view that asks for the text, so its message is shown
    // in the cell instead.
    try {
      if (column == 0) return Q(SchemeNodeText(*node, *image_));
      if (!adapter) return {};
      if (column == kSchemeCommentColumn) return Q(image_->GetAdapterComment(node->Data.Index));
      // Adapters are counted from 0 in the image and from 1 on the screen: index 0 shows 1.
      if (column == 2) return node->Data.Index + 1;
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
    return {};
  }
  if (role == Qt::DecorationRole) {
    if (column == 0 && node->Is(SchemeNodeKind::Gateway)) return AdapterImage(kGatewayImage);
    if (column == 0 && adapter)
      if (const TCustomAdapter* a = image_->GetAdapter(node->Data.Index))
        return AdapterImage(AdapterTypeImageIndex(a->TypeCode()));
    if (column >= 3 && adapter) {
      // Columns 3 to 10 stand for bases 0 to 7, so column 5 reads Bases[2], and Bases must hold at
      // least eight entries.
      const TDatabaseDesc& base = image_->Bases[static_cast<size_t>(column - 3)];
      const int type = base.DatabaseType;
      // For database types other than these three the cell stays empty, without asking about
      // membership.
      if ((type == 1 || type == 4 || type == 5) && image_->IsAdapterInBase(node->Data.Index, column - 3))
        return AdapterImage(kBaseMemberImage);
    }
  }
  return {};
}

QVariant TSchemeTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0:
      return QStringLiteral("Прибор");
    case 1:
      return QStringLiteral("Коммент");
    case 2:
      return QStringLiteral("№");
    default:
      // Bases are numbered from 1 in the header: column 3 is headed 1 and column 10 is headed 8.
      return QString::number(section - 2);
  }
}

Qt::ItemFlags TSchemeTreeModel::flags(const QModelIndex& index) const {
  const TSchemeNode* node = Node(index);
  if (!node) return Qt::NoItemFlags;
  // An adapter can be dragged but takes no drop, a channel takes drops but cannot be dragged, and
  // other kinds do both. Whether a target suits the dragged nodes is left to CanDrop.
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (!node->Is(SchemeNodeKind::Channel)) f |= Qt::ItemIsDragEnabled;
  if (!node->Is(SchemeNodeKind::Adapter)) f |= Qt::ItemIsDropEnabled;
  return f;
}

QStringList TSchemeTreeModel::mimeTypes() const { return {QString::fromLatin1(kMime)}; }

QMimeData* TSchemeTreeModel::mimeData(const QModelIndexList&) const {
  auto* data = new QMimeData;
  // The content is never read: canDropMimeData checks only that the format is present. The caller
  // owns the returned object.
  data->setData(QString::fromLatin1(kMime), QByteArray());
  return data;
}

bool TSchemeTreeModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int column,
                                       const QModelIndex& parent) const {
  // Only a drop onto a node (no row or column of its own) has a target: the
  // view turns a drop on a node that takes none into one between the rows
  // of its parent, which is not where the user aimed.
  if (row != -1 || column != -1) return false;
  // A drop on the empty area has an invalid parent and so no target. While CanDrop is unset, drops
  // are refused too.
  const TSchemeNode* target = Node(parent);
  return data && data->hasFormat(QString::fromLatin1(kMime)) && target && CanDrop && CanDrop(*target);
}

bool TSchemeTreeModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                    const QModelIndex& parent) {
  if (!canDropMimeData(data, action, row, column, parent)) return false;
  // The handler may rebuild the tree, so neither the target node nor its index may be used after
  // this call.
  if (OnDrop) OnDrop(*Node(parent));
  return false;  // the rows are not moved here: the tree is rebuilt from the image
}

void TSchemeTreeModel::Refresh(const TSchemeNode* Node) {
  if (!Node) return;
  emit dataChanged(IndexOf(Node, 0), IndexOf(Node, kSchemeTreeColumns - 1));
}

// Fits a change of contents only: added, removed or moved nodes need Rebuild, because the views
// keep their indexes here.
void TSchemeTreeModel::RefreshAll() {
  // The changed rows lie under many parents: one change of the layout (no
  // row moves) tells the view, and whoever follows it, once.
  emit layoutAboutToBeChanged({}, QAbstractItemModel::NoLayoutChangeHint);
  emit layoutChanged({}, QAbstractItemModel::NoLayoutChangeHint);
}
