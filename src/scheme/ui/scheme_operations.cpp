/*
 * Implements the editing operations of the scheme window: adding, deleting, retyping, moving to
 * another channel, sorting and cloning adapters. The constructor hooks handlers into the form's
 * actions, callbacks and sort button, so control arrives from the form. Handlers read the form's
 * selection and change its WorkImage through the adapter functions. They then bring
 * CurrentAdapter, the tree or the page back in line with the image, because a changed image leaves
 * the shown tree stale.
 */
#include "scheme/ui/scheme_operations.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QPushButton>

#include <algorithm>
#include <unordered_set>

#include "adapters/series_adapter.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_ops.h"
#include "scheme/link_settings.h"
#include "scheme/scheme_tree.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_tree_model.h"
#include "scheme/ui/value_hold.h"

namespace {
// The deletion prompt forms the plural by appending "ы", so a word added here must take that
// ending: "маршрут" gives "маршруты". Kinds without a case of their own fall to "прибор".
QString NodeWord(SchemeNodeKind Kind) {
  switch (Kind) {
    case SchemeNodeKind::Channel:
      return QStringLiteral("канал");
    case SchemeNodeKind::Gateway:
      return QStringLiteral("шлюз");
    case SchemeNodeKind::Route:
      return QStringLiteral("маршрут");
    default:
      return QStringLiteral("прибор");
  }
}
}  // namespace

// The start address is a free text field, so nothing is checked here; the caller validates
// StartText() after the dialog is accepted.
TCloneAdaptForm::TCloneAdaptForm(const QString& Caption, int64_t StartAddress, int FreePlaces, QWidget* Parent)
    : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("CloneAdaptForm"));
  setWindowTitle(QStringLiteral("Дублирование"));
  auto* root = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto* type = new QLabel(Caption, this);
  QFont bold = type->font();
  bold.setBold(true);
  type->setFont(bold);
  StartEdit = new QLineEdit(QString::number(StartAddress), this);
  Beep = [] { QApplication::beep(); };
  auto* count = new TSpinEdit(this);
  // Beep is looked up when the event fires, so replacing or clearing it after construction takes
  // effect.
  count->OnLowered = [this] {
    if (Beep) Beep();
  };
  CountSpinEdit = count;
  // The lower bound of 1 keeps the range valid even for FreePlaces of 0, where the maximum would
  // otherwise fall below the minimum.
  CountSpinEdit->setRange(1, std::max(FreePlaces, 1));
  CountSpinEdit->setValue(1);
  form->addRow(QStringLiteral("Тип адаптера :"), type);
  form->addRow(QStringLiteral("Начальный адрес :"), StartEdit);
  form->addRow(QStringLiteral("Количество :"), CountSpinEdit);
  form->addRow(QStringLiteral("Не более :"), new QLabel(QString::number(FreePlaces), this));
  root->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("Подтвердить"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  root->addWidget(buttons);
  AskBeforeFieldsDrop(*this);
}

std::string TCloneAdaptForm::StartText() const { return StartEdit->text().toStdString(); }

// The form is the QObject parent and so owns this object; the handlers capture this and rely on
// that. The form's actions, type list and sort button must already exist.
TSchemeOperations::TSchemeOperations(TSchemeForm& Form) : QObject(&Form), form_(Form) {
  // The program's own box: "OK" first and the default, and as wide as its title needs.
  Confirm = [](const QString& Text) {
    return UserInterface().MessageBox(Text.toStdString(), "Подтверждение", mb::OkCancel | mb::IconQuestion) == mb::IdOk;
  };
  form_.InstallAction(form_.AddAction, [this] { AddActionExecute(); });
  form_.InstallAction(form_.DelAction, [this] { DelActionExecute(); });
  RunCloneDialog = [](TCloneAdaptForm& Dialog) { return Dialog.exec() == QDialog::Accepted; };
  form_.InstallAction(form_.CopyAction, [this] { CloneButtonClick(); });
  form_.OnTypeChange = [this](int Code) { TypeComboBoxChange(Code); };
  form_.OnChannelChange = [this](int Code) { ChannelComboBoxChange(Code); };
  form_.SortButton->setEnabled(true);
  connect(form_.SortButton, &QPushButton::clicked, this, &TSchemeOperations::SortAdaptersButtonClick);
}

void TSchemeOperations::AddActionExecute() {
  const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
  const int type = form_.TypeComboBox->currentData().toInt();
  // A list with no current item yields an invalid QVariant, which toInt() turns into 0, so the
  // type check also covers an empty choice.
  if (nodes.empty() || !form_.WorkImage || type <= 0) return;
  const int n = AddAdapter(*form_.WorkImage, type, *nodes.front());
  if (n < 0) return;
  form_.CurrentAdapter = n;
  // The rebuild is posted, unlike in the other operations here, so it runs after the current event
  // has returned.
  form_.PostRebuildTree(n, SchemeNodeKind::Adapter);
}

// Works in a fixed order: confirm, choose the node to show next, collect the numbers, delete,
// rebuild. The node pointers belong to the tree as it stands, so they are used only before the
// rebuild.
void TSchemeOperations::DelActionExecute() {
  const std::vector<TSchemeNode*> nodes = form_.SelectedNodes();
  if (nodes.empty() || !form_.WorkImage) return;
  const QString word = NodeWord(nodes.front()->Data.Kind);
  const QString text = nodes.size() == 1 ? QStringLiteral("Удалить ") + word + QStringLiteral("?")
                                         : QStringLiteral("Удалить выбранные ") + word + QStringLiteral("ы?");
  if (!Confirm(text)) return;
  const std::unordered_set<const TSchemeNode*> selected(nodes.begin(), nodes.end());
  // The successor is sought while the tree still holds the doomed nodes; the predicate marks them
  // as selected.
  const SchemeNodeData after = NodeAfterDeletion(form_.tree_, *nodes.front(), [&](const TSchemeNode& Node) {
    return selected.count(&Node) > 0;
  });
  std::vector<int> adapters;
  std::vector<int> routes;
  // Only adapters and routes are collected; a selected channel or gateway node adds nothing to
  // either list.
  for (const TSchemeNode* node : nodes) {
    if (node->Is(SchemeNodeKind::Adapter)) adapters.push_back(node->Data.Index);
    if (node->Is(SchemeNodeKind::Route)) routes.push_back(node->Data.Index);
  }
  const SchemeNodeData keep = DeleteSelection(*form_.WorkImage, adapters, routes, after);
  // When the kept node is not an adapter, its index means something else, so CurrentAdapter
  // becomes -1.
  form_.CurrentAdapter = keep.Kind == SchemeNodeKind::Adapter ? keep.Index : -1;
  form_.RebuildTree(keep.Index, keep.Kind);
}

// Applies the type to the whole selection, skipping adapters that already have it. Picking the
// same type again therefore only refills the page.
void TSchemeOperations::TypeComboBoxChange(int Code) {
  if (!form_.WorkImage || form_.SelectedAdapters.empty() || Code <= 0) return;
  bool rebuild = false;
  bool retyped = false;
  for (int n : form_.SelectedAdapters) {
    const TOkv33042SeriesAdapter* a = form_.WorkImage->GetSeriesAdapter(n);
    if (!a || a->TypeCode() == Code) continue;
    // RetypeAdapter stands left of the || on purpose: with the operands swapped, short-circuiting
    // would skip the remaining adapters once one had asked for a rebuild.
    rebuild = RetypeAdapter(*form_.WorkImage, n, Code) || rebuild;
    retyped = true;
  }
  // The shown tree learns of it once, however many were retyped.
  if (rebuild) {
    form_.RebuildTree(-1, SchemeNodeKind::None);
    return;
  }
  if (retyped) form_.TreeModel->RefreshAll();
  form_.FillAdapterPage(form_.SelectedAdapters.front());
}

void TSchemeOperations::ChannelComboBoxChange(int Code) {
  if (!form_.WorkImage || form_.SelectedAdapters.empty()) return;
  // An empty string means the channel was accepted; otherwise it holds the message to show.
  if (const std::string refusal = SetAdaptersChannel(*form_.WorkImage, form_.SelectedAdapters, Code);
      !refusal.empty()) {
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
    // The list shows the channel the adapters kept.
    if (const TOkv33042SeriesAdapter* shown = form_.Current())
      form_.channelHold_->ShowStored(ChannelItemIndex(shown->Channel));
    return;
  }
  form_.RebuildTree(-1, SchemeNodeKind::None);
}

void TSchemeOperations::SortAdaptersButtonClick() {
  if (!form_.WorkImage) return;
  // Sorting can change the current adapter's number, so the returned one replaces it before the
  // rebuild selects by it.
  const int current = SortAdapters(*form_.WorkImage, form_.tree_, form_.CurrentAdapter);
  form_.CurrentAdapter = current;
  form_.RebuildTree(current, SchemeNodeKind::Adapter);
}

void TSchemeOperations::CloneButtonClick() {
  if (!form_.WorkImage) return;
  const TOkv33042SeriesAdapter* current = form_.WorkImage->GetSeriesAdapter(form_.CurrentAdapter);
  const int free = FreeAdapterPlaces(*form_.WorkImage);
  if (!current || free <= 0) return;
  // The proposed start is one past the current adapter's: if CloneStartAddress gives 5, the field
  // opens with 6. The dialog is built outside the loop so that its entries survive a refusal.
  TCloneAdaptForm dialog(QString::fromStdString(current->Caption()), CloneStartAddress(*current) + 1, free, &form_);
  // Addresses past the type's field would wrap onto others: the dialog comes
  // back, as the user left it, until they fit or the user cancels.
  for (;;) {
    if (!RunCloneDialog(dialog)) return;
    // The count is checked together with the start, since the last clone's address depends on
    // both.
    const std::string refusal = CloneStartRefusal(*form_.WorkImage, form_.CurrentAdapter, dialog.StartText(),
                                                  dialog.CountSpinEdit->value());
    if (refusal.empty()) break;
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
  }
  const std::optional<int64_t> start = ParseCloneStart(dialog.StartText());
  if (!start) return;
  const int last = CloneAdapter(*form_.WorkImage, form_.CurrentAdapter, *start, dialog.CountSpinEdit->value());
  // A negative result leaves the selection and tree as they were; otherwise the last clone becomes
  // current.
  if (last < 0) return;
  form_.CurrentAdapter = last;
  form_.RebuildTree(last, SchemeNodeKind::Adapter);
}
