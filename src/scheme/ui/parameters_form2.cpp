/*
 * Lets the user tick which parameters of one adapter are selected and shows the byte count those
 * ticks give. Init takes a private copy of the image and fills the list from it, so the source
 * image is never edited. While the dialog is open the ticks live only in the list, and each change
 * recounts the bytes from there. Closing writes them back into the copy, where Adapter() exposes
 * them. List row r stands for Parameters[r] throughout, so the rows must keep their order.
 */
#include "scheme/ui/parameters_form2.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "adapters/custom_adapter.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_values.h"

TParametersForm2::TParametersForm2(QWidget* Parent) : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("ParametersForm2"));
  setWindowTitle(QStringLiteral("Параметры в базе данных"));
  setMinimumSize(265, 220);

  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName(QStringLiteral("CheckListBox1"));
  CheckListBox1->setAccessibleName(QStringLiteral("Параметры в базе данных"));
  // itemChanged also fires for changes made by code, so filling_ mutes it during bulk updates,
  // which recount once at the end.
  connect(CheckListBox1, &QListWidget::itemChanged, this, [this] {
    if (!filling_) CheckListBox1ClickCheck();
  });
  auto* countCaption = new QLabel(QStringLiteral("Необходимое количество байт в записи:"), this);
  ByteCountLabel = new QLabel(QStringLiteral("0"), this);
  ByteCountLabel->setObjectName(QStringLiteral("ByteCountLabel"));
  ByteCountLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  CheckAllButton = new QPushButton(QStringLiteral("Выбрать все"), this);
  CheckAllButton->setObjectName(QStringLiteral("CheckAllButton"));
  CheckAllButton->setAutoDefault(false);
  connect(CheckAllButton, &QPushButton::clicked, this, [this] { CheckAllButtonClick(true); });
  UncheckAllButton = new QPushButton(QStringLiteral("Отменить все"), this);
  UncheckAllButton->setObjectName(QStringLiteral("UncheckAllButton"));
  UncheckAllButton->setAutoDefault(false);
  connect(UncheckAllButton, &QPushButton::clicked, this, [this] { CheckAllButtonClick(false); });
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* count = new QHBoxLayout;
  count->addWidget(countCaption, 1);
  count->addWidget(ByteCountLabel);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(CheckAllButton);
  buttons->addWidget(UncheckAllButton);
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckListBox1, 1);
  layout->addLayout(count);
  layout->addLayout(buttons);
  resize(380, 440);
  // Needs the final size, so it follows resize(): at 380 x 440 the window's own centre is (189,
  // 219), and a screen centre of (959, 519) puts its corner at (770, 300).
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  AskBeforeFieldsDrop(*this);
}

// Defined here because unique_ptr needs the complete image type, which the header only
// forward-declares.
TParametersForm2::~TParametersForm2() = default;

// Each call replaces the copy, so a pointer taken earlier from Adapter() no longer holds.
void TParametersForm2::Init(const TOkv33042LKXEprom& Image, int Number) {
  image_ = std::make_unique<TOkv33042LKXEprom>();
  image_->Assign(Image);
  number_ = Number;
  filling_ = true;
  CheckListBox1->clear();
  // A null adapter or one of another kind fails the cast and leaves the list empty.
  if (const auto* adapter = dynamic_cast<const TParametersAdapter*>(Adapter())) {
    const int fixed = FixedParameterLine(*adapter);
    const int rows = std::clamp(adapter->ParamCount, 0, kMaxAdapterParameters);
    for (int r = 0; r < rows; ++r) {
      const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(r)];
      auto* item = new QListWidgetItem(QString::fromStdString(parameter.Name), CheckListBox1);
      Qt::ItemFlags flags = Qt::ItemIsUserCheckable | Qt::ItemIsSelectable;
      // The fixed row stays disabled: the user cannot toggle it, and CheckAllButtonClick skips it
      // by this same flag.
      if (r != fixed) flags |= Qt::ItemIsEnabled;
      item->setFlags(flags);
      item->setCheckState(parameter.Selected != 0 ? Qt::Checked : Qt::Unchecked);
    }
  }
  filling_ = false;
  CheckListBox1ClickCheck();
}

TCustomAdapter* TParametersForm2::Adapter() const { return image_ ? image_->GetAdapter(number_) : nullptr; }

void TParametersForm2::CheckListBox1ClickCheck() {
  const TCustomAdapter* adapter = Adapter();
  // Taken from the list because the Selected flags stay stale until done().
  std::vector<bool> ticked;
  for (int r = 0; r < CheckListBox1->count(); ++r) ticked.push_back(CheckListBox1->item(r)->checkState() == Qt::Checked);
  ByteCountLabel->setText(QString::number(adapter != nullptr ? SelectedByteCount(*adapter, ticked) : 0));
}

void TParametersForm2::CheckAllButtonClick(bool Tick) {
  filling_ = true;
  for (int r = 0; r < CheckListBox1->count(); ++r) {
    QListWidgetItem* item = CheckListBox1->item(r);
    if (item->flags().testFlag(Qt::ItemIsEnabled)) item->setCheckState(Tick ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
  CheckListBox1ClickCheck();
}

void TParametersForm2::done(int Result) {
  // However the dialog closes, the copy's flags follow the ticks.
  if (auto* adapter = dynamic_cast<TParametersAdapter*>(Adapter()))
    for (int r = 0; r < CheckListBox1->count() && r < kMaxAdapterParameters; ++r)
      adapter->Parameters[static_cast<size_t>(r)].Selected = CheckListBox1->item(r)->checkState() == Qt::Checked;
  // Comes after the write-back because it emits finished, whose handlers may read the flags.
  QDialog::done(Result);
}
