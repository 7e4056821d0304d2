/*
 * Builds a question made of a caption and two buttons, whose answer is the dialog's result:
 * accepted from the write button, rejected from the cancel button, Escape or the close box.
 */
#include "app/ui/set_scheme_form.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <algorithm>

#include "controller/ui/dialog_frame.h"
#include "controller/ui/qt_user_interface.h"

TSetSchemeForm::TSetSchemeForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Запись схемы на регистратор"));
  OKButton = new QPushButton(QStringLiteral("Записать"), this);
  // Enter confirms the write when the focus is not on the other button.
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отмена"), this);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  auto* layout = new QHBoxLayout(this);
  // Equal stretches on both sides keep the buttons centred.
  layout->addStretch(1);
  layout->addWidget(OKButton);
  layout->addWidget(CancelButton);
  layout->addStretch(1);
  layout->setContentsMargins(24, 20, 24, 20);
  // Wide enough for the window manager to show the whole caption.
  setMinimumWidth(std::max(320, TitleBarWidth(font(), windowTitle())));
}
