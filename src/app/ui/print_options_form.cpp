/*
 * Lets the user choose what the configuration report prints and which scheme file it uses. The
 * constructor shows the current choices from the shared context, and OkButtonClick writes them
 * back and saves them. The scheme file goes another way: SelectButtonClick puts it into the
 * context as soon as it is chosen.
 */
#include "app/ui/print_options_form.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"

TPrintOptionsForm::TPrintOptionsForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Параметры печати"));
  // Wide enough for the caption, which the window frame would otherwise cut.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
  auto* layout = new QVBoxLayout(this);
  SchemeCheck = new QCheckBox(QStringLiteral("Схема"), this);
  BaseCheck = new QCheckBox(QStringLiteral("Параметры регистратора"), this);
  DBParamsCheckBox = new QCheckBox(QStringLiteral("Параметры в базе данных"), this);
  layout->addWidget(SchemeCheck);
  layout->addWidget(BaseCheck);
  layout->addWidget(DBParamsCheckBox);
  FileGroup = new QGroupBox(QStringLiteral("Файл схемы"), this);
  auto* fileLayout = new QHBoxLayout(FileGroup);
  FileEdit = new QLineEdit(FileGroup);
  FileEdit->setReadOnly(true);
  SelectButton = new QPushButton(QStringLiteral("Выбрать"), FileGroup);
  // Push buttons in a dialog are auto-default: with the focus on one, Enter would press it. Turned
  // off here, Enter stays with OkButton.
  SelectButton->setAutoDefault(false);
  fileLayout->addWidget(FileEdit);
  fileLayout->addWidget(SelectButton);
  layout->addWidget(FileGroup);
  FileGroup->hide();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CancelButton->setAutoDefault(false);
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);

  SchemeCheck->setChecked(context_.AppConfig.PrintScheme);
  BaseCheck->setChecked(context_.AppConfig.PrintBaseConfig);
  DBParamsCheckBox->setChecked(context_.AppConfig.PrintDBParams);
  // The field shows the bare file name; the full path stays in the context.
  FileEdit->setText(QFileInfo(QString::fromStdString(context_.SchemeFileName)).fileName());
  // The boxes were set before the connections below exist, so the first enabled state is set by
  // hand.
  SchemeCheckClick();
  connect(SchemeCheck, &QCheckBox::toggled, this, [this] { SchemeCheckClick(); });
  connect(SelectButton, &QPushButton::clicked, this, [this] { SelectButtonClick(); });
  connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  AskBeforeFieldsDrop(*this);
}

void TPrintOptionsForm::SchemeCheckClick() {
  FileEdit->setEnabled(SchemeCheck->isChecked());
  SelectButton->setEnabled(SchemeCheck->isChecked());
}

void TPrintOptionsForm::SelectButtonClick() {
  std::string path;
  // Without a chooser installed, or when it returns false, the path and the field stay as they
  // were.
  if (!ChooseSchemeFile || !ChooseSchemeFile(path)) return;
  context_.SchemeFileName = path;
  FileEdit->setText(QFileInfo(QString::fromStdString(path)).fileName());
}

// The three choices must be in AppConfig before the save. The dialog then closes without looking
// at the outcome of saving.
void TPrintOptionsForm::OkButtonClick() {
  context_.AppConfig.PrintScheme = SchemeCheck->isChecked();
  context_.AppConfig.PrintBaseConfig = BaseCheck->isChecked();
  context_.AppConfig.PrintDBParams = DBParamsCheckBox->isChecked();
  context_.SaveSettingsOrTell();
  accept();
}
