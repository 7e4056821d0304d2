#include "scripts/ui/route_edit_frame.h"

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QScrollBar>

#include "app/ui/service_dialogs.h"
#include "controller/route_description.h"
#include "controller/user_interface.h"
#include "scripts/frame_cells.h"
#include "scripts/route_editor.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/vst_editor.h"

namespace {

constexpr quintptr kSectionTag = quintptr{1} << 30;
constexpr quintptr kFrameTag = quintptr{2} << 30;
constexpr quintptr kTagMask = quintptr{3} << 30;

const char* const kHeaders[route_cell::kColumns] = {"Секция",   "Формат", "Скорость", "Таймаут",  "Интервал", "Пауза",
                                                    "Повторы",  "Огранич.", "Break",  "Передача", "Прием",    "Комментарий"};

QString Q(const std::string& s) { return QString::fromStdString(s); }

bool StartsFramed(const std::string& a, const std::string& b, const char* prefix) {
  auto starts = [prefix](const std::string& s) {
    return s.size() >= 2 && QString::fromStdString(s.substr(0, 2)).compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0;
  };
  return starts(a) && starts(b);
}

}  // namespace

// ---------------------------------------------------------------- model

TRouteFramesModel::TRouteFramesModel(TRouteEditFrame* Frame) : QAbstractItemModel(Frame), frame_(Frame) {}

TRouteFramesModel::Node TRouteFramesModel::NodeOf(const QModelIndex& Index) {
  Node n;
  if (!Index.isValid()) return n;
  const quintptr id = Index.internalId();
  switch (id & kTagMask) {
    case 0:
      n.Level = 0;
      n.Variant = Index.row();
      break;
    case kSectionTag:
      n.Level = 1;
      n.Variant = static_cast<int>(id & ~kTagMask);
      n.Section = Index.row();
      break;
    default:
      n.Level = 2;
      n.Variant = static_cast<int>((id & ~kTagMask) >> 2);
      n.Section = static_cast<int>(id & 3);
      n.Index = Index.row();
      break;
  }
  return n;
}

QModelIndex TRouteFramesModel::VariantIndex(int Variant) const { return index(Variant, 0); }

QModelIndex TRouteFramesModel::SectionIndex(int Variant, int Section) const {
  return index(Section, 0, VariantIndex(Variant));
}

QModelIndex TRouteFramesModel::FrameIndex(const TRouteFramePlace& Place, int Column) const {
  return index(Place.Index, Column, SectionIndex(Place.Variant, Place.Section));
}

void TRouteFramesModel::Rebuild() {
  beginResetModel();
  endResetModel();
}

QModelIndex TRouteFramesModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Row < 0 || Column < 0 || Column >= route_cell::kColumns || Row >= rowCount(Parent)) return {};
  if (!Parent.isValid()) return createIndex(Row, Column, quintptr{0});
  const Node p = NodeOf(Parent);
  if (p.Level == 0) return createIndex(Row, Column, kSectionTag | static_cast<quintptr>(p.Variant));
  if (p.Level == 1)
    return createIndex(Row, Column, kFrameTag | (static_cast<quintptr>(p.Variant) << 2) | static_cast<quintptr>(p.Section));
  return {};
}

QModelIndex TRouteFramesModel::parent(const QModelIndex& Child) const {
  const Node n = NodeOf(Child);
  if (n.Level == 1) return createIndex(n.Variant, 0, quintptr{0});
  if (n.Level == 2) return createIndex(n.Section, 0, kSectionTag | static_cast<quintptr>(n.Variant));
  return {};
}

int TRouteFramesModel::rowCount(const QModelIndex& Parent) const {
  const TOkvRouteArray& variants = frame_->Variants;
  if (!Parent.isValid()) return static_cast<int>(variants.size());
  if (Parent.column() != 0) return 0;
  const Node p = NodeOf(Parent);
  if (p.Level == 0) return 3;
  if (p.Level == 1 && p.Variant < static_cast<int>(variants.size()))
    return static_cast<int>(RouteSectionList(variants[static_cast<size_t>(p.Variant)], p.Section).size());
  return 0;
}

int TRouteFramesModel::columnCount(const QModelIndex&) const { return route_cell::kColumns; }

QVariant TRouteFramesModel::data(const QModelIndex& Index, int Role) const {
  const Node n = NodeOf(Index);
  if (n.Level < 0) return {};
  if (Role == Qt::FontRole && n.Level < 2) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  // A frame's bytes run to any length: the column shows what fits, the tooltip all.
  if (Role == Qt::ToolTipRole && n.Level == 2 &&
      (Index.column() == route_cell::Request || Index.column() == route_cell::Answer))
    Role = Qt::DisplayRole;
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  const int column = Index.column();
  if (n.Level == 0) return column == 0 ? QStringLiteral("Вариант %1").arg(n.Variant + 1) : QVariant();
  if (n.Level == 1) return column == 0 ? QString::fromLatin1(kRouteSectionNames[n.Section]) : QVariant();
  const TRouteFramePlace place{n.Variant, n.Section, n.Index};
  if (column == route_cell::Number) return RouteFrameNumber(frame_->Variants, place) + 1;
  if (!IsRouteFramePlace(frame_->Variants, place)) return {};
  const TFrameStore* store = frame_->frames_->GetFrame(
      RouteSectionList(frame_->Variants[static_cast<size_t>(n.Variant)], n.Section)[static_cast<size_t>(n.Index)]);
  if (!store) return {};
  if (column == route_cell::Comment)
    return n.Section == rsConnect ? Q(DescribeFrame(*store, -1)) : QString();
  return Q(RouteFrameCellText(*store, column, frame_->hex_mode_));
}

bool TRouteFramesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  const Node n = NodeOf(Index);
  if (Role != Qt::EditRole || n.Level != 2) return false;
  const TRouteFramePlace place{n.Variant, n.Section, n.Index};
  if (!IsRouteFramePlace(frame_->Variants, place)) return false;
  TFrameStore* store = frame_->frames_->GetFrame(
      RouteSectionList(frame_->Variants[static_cast<size_t>(n.Variant)], n.Section)[static_cast<size_t>(n.Index)]);
  if (!store) return false;
  const std::string text = Value.toString().toStdString();
  if (text == RouteFrameCellText(*store, Index.column(), frame_->hex_mode_)) return true;  // unchanged: nothing written
  if (SetRouteFrameCell(*store, Index.column(), text, frame_->hex_mode_) == TCellEntry::Refused) {
    QApplication::beep();
    return false;
  }
  emit dataChanged(Index.siblingAtColumn(0), Index.siblingAtColumn(route_cell::kColumns - 1));
  return true;
}

Qt::ItemFlags TRouteFramesModel::flags(const QModelIndex& Index) const {
  const Node n = NodeOf(Index);
  return FrameTreeFlags(n.Level >= 0, n.Level == 2,
                        Index.column() >= route_cell::Format && Index.column() <= route_cell::Answer);
}

QVariant TRouteFramesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return ColumnCaption(kHeaders, route_cell::kColumns, Section, Orientation, Role);
}

// ---------------------------------------------------------------- frame

TRouteEditFrame::TRouteEditFrame(QWidget* Parent)
    : QWidget(Parent),
      tree_(new TFramesView(this)),
      model_(new TRouteFramesModel(this)),
      delegate_(new TVTEditDelegate(tree_)),
      editor_(new TVSTEditor(tree_)),
      popup_(new QMenu(this)) {
  frames_ = std::make_unique<TOkvRouteFrameList>();
  tree_->SetUp(this, model_, delegate_, {110, 50, 64, 60, 64, 56, 60, 60, 48, 150, 150, 200}, 9);
  tree_->setAccessibleName(QStringLiteral("Фреймы маршрута"));
  delegate_->OnCreateEditor = [this](const QModelIndex& i) { return CreateEditor(i); };
  delegate_->OnEditing = [this](bool on) { editing_ = on; };
  delegate_->OnRefusal = [this](const QModelIndex& i, const QString& text) {
    return RouteFrameCellRefusal(i.column(), text.toStdString(), hex_mode_);
  };
  tree_->CanDrag = [](const QModelIndex& i) { return TRouteFramesModel::NodeOf(i).Level == 2; };
  tree_->OnDrop = [this](const QModelIndex& s, const QModelIndex& t, bool copy) { FramesVSTreeDragDrop(s, t, copy); };

  add_ = popup_->addAction(QStringLiteral("Добавить"), this, &TRouteEditFrame::AddItemClick);
  add_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Insert));
  del_ = popup_->addAction(QStringLiteral("Удалить"), this, &TRouteEditFrame::DelItemClick);
  del_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
  address_ = popup_->addAction(QStringLiteral("Изменить адрес"), this, &TRouteEditFrame::ChangeAddressItemClick);
  for (QAction* a : {add_, del_}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tree_->addAction(a);
  }
  connect(popup_, &QMenu::aboutToShow, this, &TRouteEditFrame::FramesPopupMenuPopup);
  connect(tree_, &QWidget::customContextMenuRequested, this, &TRouteEditFrame::ShowPopup);
  AskAddress = [this](QString& value) {
    return InputQuery(this, QStringLiteral("Изменение сетевого адреса"), QStringLiteral("Введите новое значение (dec): "),
                      value);
  };
}

TRouteEditFrame::~TRouteEditFrame() = default;

void TRouteEditFrame::SetRoute(const TOkvRouteArray& AVariants, const TOkvRouteFrameList& AFrames) {
  Variants = AVariants;
  if (!frames_) frames_ = std::make_unique<TOkvRouteFrameList>();
  frames_->Assign(AFrames);
  Rebuilt(nullptr);
}

void TRouteEditFrame::SetHexMode(bool On) {
  hex_mode_ = On;
  tree_->viewport()->update();
}

QString TRouteEditFrame::GetColumnWidths() const { return SaveColumnWidths(tree_); }
void TRouteEditFrame::SetColumnWidths(const QString& AText) { RestoreColumnWidths(tree_, AText); }

void TRouteEditFrame::ShowFromLeftEdge() {
  FitColumnsToView(*tree_, {route_cell::Request, route_cell::Answer});
  tree_->horizontalScrollBar()->setValue(0);
}

void TRouteEditFrame::Rebuilt(const TRouteFramePlace* Select) {
  model_->Rebuild();
  tree_->expandAll();
  // Variant and section rows have only their name: it may run across the row.
  for (int v = 0; v < model_->rowCount(); ++v) {
    tree_->setFirstColumnSpanned(v, QModelIndex(), true);
    for (int s = 0; s < 3; ++s) tree_->setFirstColumnSpanned(s, model_->VariantIndex(v), true);
  }
  if (Select) tree_->setCurrentIndex(model_->FrameIndex(*Select));
}

std::shared_ptr<IVTEditLink> TRouteEditFrame::CreateEditor(const QModelIndex& Index) {
  const int column = Index.column();
  if (!IsRouteListColumn(column)) return nullptr;
  const size_t slot = column == route_cell::Format ? 0 : column == route_cell::Speed ? 1 : 2;
  if (!combos_[slot]) {
    auto* combo = new TQZComboEdit(tree_);
    combo->hide();
    if (slot == 0)
      for (const char* item : kFrameFormatItems) combo->addItem(QString::fromLatin1(item));
    else if (slot == 1)
      for (const std::string& item : FrameSpeedItems()) combo->addItem(Q(item));
    else
      for (const char* item : kFrameIntervalItems) combo->addItem(QString::fromLatin1(item));
    combos_[slot] = combo;
  }
  editor_->SetComboEditor(combos_[slot]);
  std::shared_ptr<IVTEditLink> link;
  editor_->CreateComboLink(link, model_->data(Index, Qt::DisplayRole).toString());
  return link;
}

bool TRouteEditFrame::SelectedFrame(TRouteFramePlace& Place) const {
  const QModelIndexList rows = tree_->selectionModel() ? tree_->selectionModel()->selectedRows() : QModelIndexList();
  const QModelIndex row = rows.isEmpty() ? QModelIndex() : rows.first();
  const TRouteFramesModel::Node n = TRouteFramesModel::NodeOf(row);
  if (n.Level != 2) return false;
  Place = {n.Variant, n.Section, n.Index};
  return IsRouteFramePlace(Variants, Place);
}

void TRouteEditFrame::FramesPopupMenuPopup() {
  TRouteFramePlace place;
  const bool frame = SelectedFrame(place);
  del_->setEnabled(frame);
  bool framed = false;
  if (frame) {
    const TFrameStore* s = frames_->GetFrame(RouteSectionList(Variants[static_cast<size_t>(place.Variant)],
                                                              place.Section)[static_cast<size_t>(place.Index)]);
    framed = s && s->Request.size() > 2 && s->Answer.size() > 2 &&
             (StartsFramed(s->Request, s->Answer, "1B") || StartsFramed(s->Request, s->Answer, "2F"));
  }
  address_->setEnabled(framed);
}

void TRouteEditFrame::ShowPopup(const QPoint& At) {
  if (editing_) return;  // the menu is detached while an editor is open
  popup_->popup(tree_->viewport()->mapToGlobal(At));
}

void TRouteEditFrame::AddItemClick() {
  if (editing_) return;
  const TRouteFramesModel::Node n = TRouteFramesModel::NodeOf(tree_->currentIndex());
  if (n.Level < 0) return;
  const int section = n.Level == 0 ? rsConnect : n.Section;
  if (const std::string refusal = RouteReferencesRefusal(Variants, 1); !refusal.empty()) {
    UserInterface().MessageBox(refusal, "", mb::Ok | mb::IconWarning);
    return;
  }
  const TRouteFramePlace place = AddRouteFrame(Variants, *frames_, n.Variant, section);
  Rebuilt(&place);
}

void TRouteEditFrame::DelItemClick() {
  if (editing_) return;
  TRouteFramePlace place;
  if (!SelectedFrame(place)) return;
  DeleteRouteFrame(Variants, *frames_, place);
  Rebuilt(nullptr);
}

// The rule of the route editor: 16-bit addresses in the frames it takes for
// 16-bit ones, up to that bound.
void TRouteEditFrame::ChangeAddressItemClick() {
  TRouteFramePlace place;
  if (!SelectedFrame(place)) return;
  TFrameStore* s = frames_->GetFrame(
      RouteSectionList(Variants[static_cast<size_t>(place.Variant)], place.Section)[static_cast<size_t>(place.Index)]);
  if (!s) return;
  const int bound = FrameAddressBound(*s);
  std::string text = address_text_.toStdString();
  const std::optional<int> value = AskFramesAddress(
      bound, text,
      [this](std::string& t) {
        QString typed = Q(t);
        const bool ok = AskAddress && AskAddress(typed);
        t = typed.toStdString();
        return ok;
      },
      [](const std::string& message) { UserInterface().MessageBox(message, "", mb::Ok | mb::IconWarning); });
  address_text_ = Q(text);
  if (!value || !SetFramesAddress({s}, *value, bound == 65535)) return;
  emit model_->dataChanged(model_->FrameIndex(place, 0), model_->FrameIndex(place, route_cell::kColumns - 1));
}

void TRouteEditFrame::FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy) {
  const TRouteFramesModel::Node s = TRouteFramesModel::NodeOf(Source);
  const TRouteFramesModel::Node t = TRouteFramesModel::NodeOf(Target);
  if (s.Level != 2 || t.Level < 0 || Source.siblingAtColumn(0) == Target.siblingAtColumn(0)) return;
  if (Copy)
    if (const std::string refusal = RouteReferencesRefusal(Variants, 1); !refusal.empty()) {
      UserInterface().MessageBox(refusal, "", mb::Ok | mb::IconWarning);
      return;
    }
  TRouteFramePlace target{t.Variant, t.Level == 0 ? rsConnect : t.Section, t.Level == 2 ? t.Index + 1 : 0};
  const TRouteFramePlace placed = DropRouteFrame(Variants, *frames_, {s.Variant, s.Section, s.Index}, target, Copy);
  Rebuilt(&placed);
}
