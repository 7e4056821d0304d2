/*
 * Builds the about box once, in its constructor, as a single column of labels above an OK button.
 * Two local helpers make the labels: one shows text literally, the other turns an address into a
 * link that the desktop opens. The box keeps no state beyond its widgets, which Qt frees with it.
 */
#include "app/ui/about_form.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

#include "controller/ui/dialog_frame.h"

// Constants at namespace scope are local to their file by default; the extern declarations in the
// included header make these two visible elsewhere.
const char* const kMakerWebAddress = "https://tunedesk.example";
const char* const kMakerMailAddress = "support@tunedesk.example";

namespace {

// A label that looks like a link and opens its target with the desktop's handler.
QLabel* LinkLabel(const QString& text, const QUrl& target, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::RichText);
  // Both values go in with one arg call, so a percent sequence in the encoded address, such as
  // %1A, is not mistaken for a placeholder.
  label->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toString(QUrl::FullyEncoded), text.toHtmlEscaped()));
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  // Must stay off: when on, QLabel opens the link itself and does not emit linkActivated, which
  // the handler below relies on.
  label->setOpenExternalLinks(false);
  QObject::connect(label, &QLabel::linkActivated, label,
                   [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
  return label;
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  // Stops Qt from guessing the format, so text that resembles markup is shown as typed.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

}  // namespace

TAboutForm::TAboutForm(QWidget* parent) : QDialog(parent, kFixedDialogFlags) {
  AskCloseBoxOnly(*this);
  setWindowTitle(QStringLiteral("О программе"));
  auto* layout = new QVBoxLayout(this);
  QLabel* product = PlainLabel(QStringLiteral("Программа настройки регистраторов ОКВ 3304.2LKX"), this);
  QFont bold = product->font();
  bold.setBold(true);
  product->setFont(bold);
  layout->addWidget(product, 0, Qt::AlignHCenter);
  QLabel* title = PlainLabel(QStringLiteral("Конфигуратор"), this);
  // Starts from the bold font, so the title is bold and larger: 10 points become 14.
  QFont big = bold;
  big.setPointSizeF(bold.pointSizeF() * 1.4);
  title->setFont(big);
  layout->addWidget(title, 0, Qt::AlignHCenter);
  // Read once here, so the application version must be set before the box is created.
  const QString version = QApplication::applicationVersion();
  VersionLabel = PlainLabel(QStringLiteral("Версия : ") + version, this);
  layout->addWidget(VersionLabel, 0, Qt::AlignHCenter);
  layout->addSpacing(8);
  layout->addWidget(PlainLabel(QStringLiteral("ООО «Тюндеск»"), this));
  layout->addWidget(PlainLabel(QStringLiteral("Россия, 000000, г. Энск, ул. Примерная, д. 1"), this));
  layout->addWidget(PlainLabel(QStringLiteral("Тел.: +7 (000) 000-00-00, +7 (000) 000-00-01"), this));
  WebLabel = LinkLabel(QString::fromLatin1(kMakerWebAddress), QUrl(QString::fromLatin1(kMakerWebAddress)), this);
  EMailLabel = LinkLabel(QString::fromLatin1(kMakerMailAddress),
                         QUrl(QStringLiteral("mailto:") + QString::fromLatin1(kMakerMailAddress)), this);
  layout->addWidget(WebLabel);
  layout->addWidget(EMailLabel);
  OkButton = new QPushButton(QStringLiteral("OK"), this);
  OkButton->setDefault(true);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(OkButton, 0, Qt::AlignHCenter);
  // Ties the window to the size its contents ask for, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}
