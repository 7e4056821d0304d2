/*
 * Shows the faults found in an image and turns the user's choice of repair into the dialog's
 * result code. It opens none of the repair dialogs itself; that is left to the caller that gets
 * the result.
 */
#include "app/ui/eprom_error_form.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/config_read.h"
#include "controller/ui/dialog_frame.h"

TEPROMErrorForm::TEPROMErrorForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Результаты анализа EPROM"));
  RepMemo = new QPlainTextEdit(this);
  RepMemo->setReadOnly(true);
  RepMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);

  // Each button ends the dialog through done() with its own TReportChoice value. Esc ends it with
  // QDialog::Rejected, which is 0, so it reads as a cancel only while TReportChoice::Cancel is 0
  // too.
  const auto button = [this](const QString& caption, TReportChoice result) {
    auto* b = new QPushButton(caption, this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, result] { done(static_cast<int>(result)); });
    return b;
  };
  EditAdaptersButton = button(QStringLiteral("Список адаптеров"), TReportChoice::EditAdapters);
  EditDBButton = button(QStringLiteral("Базы данных"), TReportChoice::EditDatabases);
  PASButton = button(QStringLiteral("ПАС"), TReportChoice::EditPAAS);
  SenderButton = button(QStringLiteral("Рассылка"), TReportChoice::EditSender);
  CanselButton = button(QStringLiteral("Отмена"), TReportChoice::Cancel);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(EditAdaptersButton);
  buttons->addWidget(EditDBButton);
  buttons->addWidget(PASButton);
  buttons->addWidget(SenderButton);
  buttons->addStretch(1);
  buttons->addWidget(CanselButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(RepMemo, 1);
  layout->addLayout(buttons);
  resize(640, 320);
}

void TEPROMErrorForm::SetMessages(const std::vector<std::string>& Messages) {
  // Replaces the earlier text in one go; an empty list leaves the memo empty.
  QStringList lines;
  for (const std::string& m : Messages) lines << QString::fromStdString(m);
  // Plain text: the messages carry captions and names from the image.
  RepMemo->setPlainText(lines.join(QLatin1Char('\n')));
}

// Sets both states each time, so a button disabled for one image comes back for the next.
void TEPROMErrorForm::UpdateButtons(bool HasAnalysisProgram, bool HasSender) {
  PASButton->setEnabled(HasAnalysisProgram);
  SenderButton->setEnabled(HasSender);
}
