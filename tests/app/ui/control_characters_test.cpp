// The characters a paste can bring that a line may not hold (a tab, an
// escape, a vertical tab, DEL, NEL, a C1 character, the Unicode separators,
// the invisible format and direction characters) in every one-line field of
// the connection and the user: typed, they never go in; pasted, each becomes
// a blank and the field says so; the address that results is refused by name
// and neither the settings nor the address history keep it.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QLabel>
#include <QtTest>

#include <functional>
#include <string>

#include "app/ui/access_form.h"
#include "app/ui/config_form.h"
#include "app/ui/dial_form.h"
#include "app/ui/one_line_edit.h"
#include "app/ui/port_config_form.h"
#include "common/code_page.h"
#include "dialog_test_support.h"
#include "link/socket_port.h"
#include "plain_line_characters.h"

using dialogtest::TDialogContext;
using dialogtest::TRecordingUi;

namespace {

struct TChar {
  QString Name;
  QString Text;
};

const QList<TChar> kChars = [] {
  QList<TChar> chars;
  for (const auto& c : plainline::kForbiddenCharacters)
    // After a letter: at the start of a text, UTF-8 decoding takes U+FEFF for a byte order mark and drops it.
    chars.push_back({QString::fromUtf8(c.Name.data(), static_cast<qsizetype>(c.Name.size())),
                     QString::fromUtf8("a" + std::string(c.Utf8)).mid(1)});
  return chars;
}();

// Pastes Text into Edit as the user's Ctrl+V does.
void Paste(QLineEdit& Edit, const QString& Text) {
  QGuiApplication::clipboard()->setText(Text);
  Edit.setFocus();
  Edit.selectAll();
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
}

// The edit took no control character in and, where one came, said so.
QString CheckKept(QLineEdit& Edit, const QString& Came, const QString& Expected) {
  QString problem;
  if (!IsPlainText(Edit.text().toStdString())) problem += QStringLiteral("the edit holds «%1»; ").arg(Edit.text());
  if (Edit.text() != Expected) problem += QStringLiteral("«%1» where «%2» was due; ").arg(Edit.text(), Expected);
  const bool came = !IsPlainText(Came.toStdString());
  const auto* notice = qobject_cast<const QLabel*>(OneLineNotice(Edit));
  if (came && (notice == nullptr || notice->text() != kControlCharactersReplaced)) problem += QStringLiteral("not said; ");
  // Said above the edit or beside its window, never over the edit nor the
  // fields below it.
  const QWidget* window = Edit.window();
  const QPoint top = Edit.mapToGlobal(QPoint(0, 0));
  const QRect below(window->mapToGlobal(QPoint(0, 0)).x(), top.y(), window->width(),
                    window->mapToGlobal(QPoint(0, window->height())).y() - top.y());
  if (notice != nullptr && notice->geometry().intersects(below))
    problem += QStringLiteral("the notice covers the edit or what lies below it; ");
  if (auto* shown = Edit.findChild<QLabel*>(QStringLiteral("OneLineNotice"))) shown->hide();
  return problem;
}

}  // namespace

class TControlCharactersTest : public QObject {
  Q_OBJECT

 private slots:
  // "Параметры связи": the address typed and pasted, the port pasted; the
  // history of an older file with such an address offers it no more.
  void theConnectionSettingsKeepNone() {
    for (const TChar& c : kChars) {
      TRecordingUi ui;
      TDialogContext dc;
      TSocketPort port;
      const QString pasted = QStringLiteral("127.0.0.1:47702") + c.Text + QStringLiteral("x");
      dc.context.AppConfig.Hosts = "plant.example:5000,127.0.0.1:47702" + c.Text.toStdString() + "y";
      QString problem;
      dialogtest::AnswerModal<TPortConfigForm>([&](TPortConfigForm* form) {
        const auto close = qScopeGuard([form] {
          if (form->isVisible()) form->reject();
        });
        for (int i = 0; i < form->SocketAddressCB->count(); ++i)
          if (!IsPlainText(form->SocketAddressCB->itemText(i).toStdString()))
            problem += QStringLiteral("the history offers «%1»; ").arg(form->SocketAddressCB->itemText(i));
        form->ChannelSocket->setChecked(true);
        form->PortActivityCB->setChecked(false);
        QLineEdit* address = form->SocketAddressCB->lineEdit();
        // Typed (a key that gives the character as its text), it never goes
        // in: the edit drops it, or puts it in as a blank and says so.
        address->setFocus();
        address->selectAll();
        QTest::keyClicks(address, QStringLiteral("127.0.0.1:1"));
        QTest::sendKeyEvent(QTest::Click, address, Qt::Key_unknown, c.Text, Qt::NoModifier);
        if (address->text() != QStringLiteral("127.0.0.1:1"))
          problem += CheckKept(*address, c.Text, QStringLiteral("127.0.0.1:1 "));
        problem += CheckKept(*address, {}, address->text());
        Paste(*address, pasted);
        problem += CheckKept(*address, pasted, QStringLiteral("127.0.0.1:47702 x"));
        form->Button1->click();
        if (!form->isVisible()) problem += QStringLiteral("the address was taken; ");
        if (ui.Shown.size() != 1 || !ui.Shown[0].Text.starts_with("Адрес сокета «127.0.0.1:47702 x» не принят"))
          problem += QStringLiteral("the refusal does not name the address; ");
        // The port, serial channel.
        form->ChannelSerial->setChecked(true);
        Paste(*form->PortComboBox->lineEdit(), QStringLiteral("/dev/tty") + c.Text + QStringLiteral("S1"));
        problem += CheckKept(*form->PortComboBox->lineEdit(), c.Text, QStringLiteral("/dev/tty S1"));
        form->ChannelSocket->setChecked(true);
        address->selectAll();
        QTest::keyClicks(address, QStringLiteral("127.0.0.1:47702"));
        form->Button1->click();
      });
      QVERIFY(EditPortSettings(dc.context, port, nullptr, nullptr, nullptr));
      QVERIFY2(problem.isEmpty(), qPrintable(c.Name + ": " + problem));
      const TConfig saved = dc.Saved();
      QCOMPARE(saved.SocketAddr, std::string("127.0.0.1:47702"));
      QCOMPARE(saved.Hosts, std::string("127.0.0.1:47702,plant.example:5000"));
      QVERIFY(IsPlainText(saved.Port));
    }
  }

  // The number dialled, the user's name in "Доступ" and in "Настройка
  // конфигуратора": pasted, each control character becomes a blank, said.
  void theNumberAndTheUsersNameKeepNone() {
    for (const TChar& c : kChars) {
      const QString came = QStringLiteral("Иван") + c.Text + QStringLiteral("ов");
      const QString kept = QStringLiteral("Иван ов");
      TDialogContext dc;
      TDialForm1 dial;
      dial.show();
      Paste(*dial.NumberComboBox->lineEdit(), QStringLiteral("8900") + c.Text + QStringLiteral("123"));
      QString problem = CheckKept(*dial.NumberComboBox->lineEdit(), c.Text, QStringLiteral("8900 123"));
      TAccessForm access(dc.context);
      access.show();
      Paste(*access.NameEdit, came);
      problem += CheckKept(*access.NameEdit, came, kept);
      TConfigForm settings(dc.context);
      settings.show();
      Paste(*settings.PersonEdit, came);
      problem += CheckKept(*settings.PersonEdit, came, kept);
      QVERIFY2(problem.isEmpty(), qPrintable(c.Name + ": " + problem));
    }
  }
};

QTEST_MAIN(TControlCharactersTest)
#include "control_characters_test.moc"
