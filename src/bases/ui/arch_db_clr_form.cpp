/*
 * Shows the adapters that belong to one base as a list of check boxes and returns which of them
 * the user picked. Execute refills the list, runs the dialog modally and turns its result code
 * into the answer; the bit mask is written only when OK was pressed. The list rows and adapters_
 * are filled in step, so a row's position leads back to the adapter index. The column width
 * follows the longest text and is worked out again after each fill and resize.
 */
#include "bases/ui/arch_db_clr_form.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "adapters/custom_adapter.h"
#include "bases/archive_test.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "editions/okv33042_lk_eprom.h"

TArchDBClrForm::TArchDBClrForm(QWidget* Parent) : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Удаление записей для устройств"));
  CheckListBox1 = new QListWidget(this);
  CheckListBox1->setObjectName("CheckListBox1");
  CheckListBox1->setAccessibleName(QStringLiteral("Базы данных"));
  // Items run down a column and then on to the next one.
  CheckListBox1->setFlow(QListView::TopToBottom);
  CheckListBox1->setWrapping(true);
  CheckListBox1->setResizeMode(QListView::Adjust);
  Label1 = new QLabel(QStringLiteral("выборочне обнуление доступно с версии ХХ.16G"), this);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setObjectName("OKButton");
  AllButton = new QPushButton(QStringLiteral("Для всех"), this);
  AllButton->setObjectName("AllButton");
  connect(OKButton, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
  // 2 differs from QDialog's own codes, Rejected (0) and Accepted (1), so Execute can tell this
  // button from OK and from closing the window.
  connect(AllButton, &QPushButton::clicked, this, [this] { done(2); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(Label1, 1);
  buttons->addWidget(OKButton);
  buttons->addWidget(AllButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(CheckListBox1, 1);
  layout->addLayout(buttons);
  resize(560, 360);
  AskBeforeFieldsDrop(*this);
}

TAdapterChoice TArchDBClrForm::Execute(const TOkv33042LKEprom& Image, int B, std::string& Mask) {
  CheckListBox1->clear();
  // Cleared together with the list, or the rows of a second call would point at adapters of the
  // first.
  adapters_.clear();
  const int count = Image.TAdaptersEprom::AdapterCount();
  for (int a = 0; a < count; ++a) {
    if (!Image.IsAdapterInBase(a, B)) continue;
    const TCustomAdapter* adapter = Image.GetAdapter(a);
    const std::string name = adapter ? adapter->Caption() : std::string();
    // The number is the adapter's place in the image, not the row, so the list may show 1 and then
    // 4. An adapter that yields no object is still listed, with its number alone.
    auto* item = new QListWidgetItem(QString::number(a + 1) + ". " + QString::fromStdString(name), CheckListBox1);
    // Rows can be ticked but not selected, as the flag for selection is left out.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    adapters_.push_back(a);
  }
  LayoutColumns();
  const int answer = exec();
  // Mask keeps the caller's value on this path and on cancelling, so it means something only
  // together with Chosen.
  if (answer == 2) return TAdapterChoice::All;
  if (answer != QDialog::Accepted) return TAdapterChoice::Cancelled;
  std::vector<int> chosen;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    if (CheckListBox1->item(i)->checkState() == Qt::Checked) chosen.push_back(adapters_[static_cast<size_t>(i)]);
  // The mask is built for the image's full adapter count, not for the rows shown. With nothing
  // ticked the answer is still Chosen.
  Mask = SelectionBitString(count, chosen);
  return TAdapterChoice::Chosen;
}

void TArchDBClrForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  LayoutColumns();
}

void TArchDBClrForm::LayoutColumns() {
  // The list is empty until Execute fills it, and stays so for a base without adapters; there is
  // no text to measure then.
  if (CheckListBox1 == nullptr || CheckListBox1->count() == 0) return;
  // The widest item's text + 10 pixels (and the check box) is the column width.
  const QFontMetrics metrics(CheckListBox1->font());
  int widest = 0;
  for (int i = 0; i < CheckListBox1->count(); ++i)
    widest = std::max(widest, metrics.horizontalAdvance(CheckListBox1->item(i)->text()));
  const int check = CheckListBox1->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
  // One cell size serves every item, which keeps the columns aligned. With a widest text of 120
  // pixels and an indicator of 16, a cell is 120 + 10 + 22 = 152 pixels wide.
  CheckListBox1->setGridSize(QSize(widest + 10 + check, metrics.height() + 6));
}
