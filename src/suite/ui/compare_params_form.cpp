/*
 * Lists two adapters' parameters side by side and marks where the choice of parameters differs.
 * Execute calls Fill and then runs the window modally, while Fill alone leaves the same flags and
 * rows without showing anything. The window keeps plain pointers to the adapters it was last
 * filled with, so both must outlive any use of those pointers. Placement is restored at the end of
 * construction and saved on destruction through one storage object.
 */
#include "suite/ui/compare_params_form.h"

#include <QEvent>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "controller/ui/dialog_frame.h"
#include "suite/ui/param_texts.h"

TCompareParamsForm::TCompareParamsForm(TAppContext& Context, QWidget* Owner) : QDialog(Owner) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("CompareParamsForm"));
  setWindowTitle(QStringLiteral("Сравнение параметров"));
  ParamsTree = new QTreeWidget(this);
  ParamsTree->setObjectName(QStringLiteral("ParamsTree"));
  ParamsTree->setAccessibleName(QStringLiteral("Параметры"));
  ParamsTree->setColumnCount(2);
  ParamsTree->setHeaderLabels({QStringLiteral("новые параметры"), QStringLiteral("старые параметры")});
  ParamsTree->setRootIsDecorated(false);
  ParamsTree->header()->setStretchLastSection(true);
  // The columns share the viewport's width, which also changes when a scroll bar comes or goes, so
  // the filter sits there and not on the tree itself.
  ParamsTree->viewport()->installEventFilter(this);
  auto* close = new QPushButton(QStringLiteral("OK"), this);
  close->setDefault(true);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ParamsTree, 1);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(520, 420);
  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "CompareParamsForm");
  storage_->RestoreFormPlacement();
}

TCompareParamsForm::~TCompareParamsForm() { storage_->SaveFormPlacement(); }

void TCompareParamsForm::Fill(const TCustomAdapter& New, const TCustomAdapter& Old) {
  NewAdapter = &New;
  OldAdapter = &Old;
  const TParametersAdapter* n = ParametersOf(New);
  const TParametersAdapter* o = ParametersOf(Old);
  const int newCount = ParameterCountOf(n);
  const int oldCount = ParameterCountOf(o);
  // The loop runs over the whole fixed array, so a refill leaves no flag behind from a longer
  // adapter: with 3 new parameters, entries 3 and up become false. The count is tested before the
  // pointer is used.
  for (int i = 0; i < kMaxAdapterParameters; ++i) {
    NewSelected[static_cast<size_t>(i)] = i < newCount && n->Parameters[static_cast<size_t>(i)].Selected != 0;
    OldSelected[static_cast<size_t>(i)] = i < oldCount && o->Parameters[static_cast<size_t>(i)].Selected != 0;
  }
  ParamsTree->clear();
  // Rows pair parameters by position, not by name. A new parameter past the old count gets an
  // empty second cell and counts as not chosen on the old side.
  for (int i = 0; i < newCount; ++i) {
    const size_t k = static_cast<size_t>(i);
    auto* row = new QTreeWidgetItem(ParamsTree);
    row->setText(0, QString::fromStdString(n->Parameters[k].Name));
    row->setText(1, i < oldCount ? QString::fromStdString(o->Parameters[k].Name) : QString());
    row->setIcon(0, ParameterStateIcon(NewSelected[k]));
    row->setIcon(1, ParameterStateIcon(OldSelected[k]));
    if (NewSelected[k] != OldSelected[k]) {
      QFont bold = row->font(0);
      bold.setBold(true);
      row->setFont(0, bold);
      row->setFont(1, bold);
    }
  }
}

int TCompareParamsForm::Execute(const TCustomAdapter& New, const TCustomAdapter& Old) {
  Fill(New, Old);
  return exec();
}

bool TCompareParamsForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == ParamsTree->viewport() && Event->type() == QEvent::Resize)
    ParamsTree->setColumnWidth(0, ParamsTree->viewport()->width() / 2);
  return QDialog::eventFilter(Watched, Event);
}
