// Which window stands in front, as a user sees it under a window manager,
// with the terminal, the radio explorer and the adapter test kept usable
// beside modal windows: the window opened last stands in front, a message box
// in front of the window that raised it, a click brings the window clicked
// forward, and one communication settings dialog is open at a time. Kept
// windows beside a modal window leave the window manager alone: it is told of
// them once per showing, never in answer to what it does itself, and the
// program ends when asked once the modal window is gone.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/port_config_form.h"
#include "bases/ui/db_conf_form.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/qt_user_interface.h"
#include "plant_program.h"
#include "scheme/ui/okv_config_form.h"
#include "scripts/ui/term_form.h"
#include "service/ui/ad_test_form.h"
#include "service/ui/ztk_explorer_form.h"
// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

// Changes of a kept window's WM_TRANSIENT_FOR while a modal window opens,
// stays open and closes, and another opens and closes: none is needed, one
// or two are borne.
constexpr int kTransientForChanges = 2;

template <class T>
T* Active() {
  auto* window = qobject_cast<T*>(QApplication::activeWindow());
  return window != nullptr && window->isVisible() ? window : nullptr;
}

// Window() in front of every other window wherever it lies, and active.
void InFrontAndActive(TScript& Script, const QString& What, std::function<QWidget*()> Window) {
  Script.Add(What + QStringLiteral(" in front and active"), [&Script, Window = std::move(Window)] {
    QWidget* w = Window();
    Script.Why = InFront(w);
    if (Script.Why.isEmpty() && QApplication::activeWindow() != w) Script.Why = QStringLiteral("not active");
    return Script.Why.isEmpty();
  });
}

// "Параметры связи" in front, taking a click into "Таймаут, с" and the keys typed there.
void PortSettingsTakeInput(TScript& Script, const QString& What) {
  InFrontAndActive(Script, What, [] { return Shown<TPortConfigForm>(); });
  ClickAndType(Script, What, [] { return static_cast<QWidget*>(Shown<TPortConfigForm>()->TimeOutSpinEdit); },
               QStringLiteral("Ctrl+A 7"), [] { return Shown<TPortConfigForm>()->TimeOutSpinEdit->text() == "7"; });
}

// A click on a part of Window() that takes no focus, until it is active.
void Clicked(TScript& Script, const QString& What, std::function<QWidget*()> Window) {
  ClickOn(Script, What + QStringLiteral(" clicked"), std::move(Window));
}

TTermForm* Terminal() { return Shown<TTermForm>(); }

// The terminal of "term", placed over the main window's right part.
void TerminalBeside(TScript& Script, TMainForm* Form) {
  Script.Add(QStringLiteral("the terminal of \"term\" shown and placed beside"), [Form] {
    TTermForm* term = Terminal();
    if (term == nullptr || QApplication::activeWindow() != term) return false;
    PlaceBeside(term, Form);
    return OnTop(term);
  });
}

// A topology of one line of 65,537 modems: a cell more than the explorer takes.
QString WideTopologyFile;

struct TRow {
  std::vector<std::string> Arguments;  // on the command line
  std::function<void(TScript&, TMainForm*)> Steps;
};

// (kept window, what opens next) → the window in front and taking input.
std::map<QString, TRow> Rows() {
  std::map<QString, TRow> rows;
  for (const auto& [name, key, isOpen] : {
           std::tuple<QString, QString, std::function<bool()>>{
               QStringLiteral("the link test, then Ctrl+O"), QStringLiteral("Ctrl+Alt+A"),
               [] { return Active<TAdTestForm>() != nullptr; }},
           {QStringLiteral("the explorer, then Ctrl+O"), QStringLiteral("Ctrl+Alt+Z"),
            [] { return Active<TZTKExplorerForm>() != nullptr; }}}) {
    rows[name] = {{}, [keys = key, opened = isOpen](TScript& Script, TMainForm* Form) {
      Read(Script, Form);
      MainKeys(Script, Form, keys, opened);
      MainKeys(Script, Form, QStringLiteral("Ctrl+O"), [] { return ModalShown<TPortConfigForm>() != nullptr; });
      PortSettingsTakeInput(Script, QStringLiteral("«Параметры связи»"));
    }};
  }
  rows[QStringLiteral("the terminal over a modal window, then its \"Порт\"")] = {
      {"term"}, [](TScript& Script, TMainForm* Form) {
        TerminalBeside(Script, Form);
        MainKeys(Script, Form, QStringLiteral("Ctrl+E"), [] { return ModalShown<TOkvConfigForm>() != nullptr; });
        InFrontAndActive(Script, QStringLiteral("\"Параметры регистратора\", opened last,"),
                         [] { return ModalShown<TOkvConfigForm>(); });
        Clicked(Script, QStringLiteral("the terminal"), [] { return Terminal(); });
        InFrontAndActive(Script, QStringLiteral("the terminal, clicked,"), [] { return Terminal(); });
        Script.Add(QStringLiteral("the terminal's \"Порт\" pressed"), [pause = std::make_shared<int>(0)] {
          if (Shown<TPortConfigForm>() != nullptr) return true;
          if (QPushButton* port = ButtonOf(Terminal(), QStringLiteral("Порт")); Reachable(port) && --*pause <= 0) {
            if (Desktop->Click(MiddleOf(port))) *pause = 10;
          }
          return false;
        });
        PortSettingsTakeInput(Script, QStringLiteral("the terminal's \"Порт\""));
      }};
  rows[QStringLiteral("the terminal beside «Параметры связи», then its \"Порт\"")] = {
      {"term"}, [](TScript& Script, TMainForm* Form) {
        TerminalBeside(Script, Form);
        MainKeys(Script, Form, QStringLiteral("Ctrl+O"), [] { return ModalShown<TPortConfigForm>() != nullptr; });
        Clicked(Script, QStringLiteral("the terminal"), [] { return Terminal(); });
        auto first = std::make_shared<QPointer<TPortConfigForm>>();
        Script.Add(QStringLiteral("the terminal's \"Порт\" pressed"), [first, clicked = std::make_shared<bool>(false)] {
          if (first->isNull()) *first = Shown<TPortConfigForm>();
          QPushButton* port = ButtonOf(Terminal(), QStringLiteral("Порт"));
          if (!*clicked && Reachable(port)) *clicked = Desktop->Click(MiddleOf(port));
          return *clicked;
        });
        // One settings dialog at a time: the one open comes forward.
        Script.Add(QStringLiteral("the «Параметры связи» open in front, and no second one"), [&Script, first] {
          int shown = 0;
          for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<TPortConfigForm*>(w) != nullptr && w->isVisible()) ++shown;
          if (shown > 1) {
            Script.Failure = QStringLiteral("%1 of them open").arg(shown);
            return true;
          }
          Script.Why = InFront(*first);
          return Script.Why.isEmpty() && QApplication::activeWindow() == *first;
        });
        PortSettingsTakeInput(Script, QStringLiteral("«Параметры связи»"));
      }};
  rows[QStringLiteral("the explorer, then its own refusal")] = {
      {}, [](TScript& Script, TMainForm* Form) {
        MainKeys(Script, Form, QStringLiteral("Ctrl+Alt+Z"), [] { return Active<TZTKExplorerForm>() != nullptr; });
        Script.Add(QStringLiteral("the topology's menu"), [pause = std::make_shared<int>(0)] {
          TZTKExplorerForm* explorer = Active<TZTKExplorerForm>();
          if (explorer == nullptr) return false;
          for (QMenu* menu : explorer->findChildren<QMenu*>())
            if (menu->isVisible() && menu->windowHandle() != nullptr && menu->windowHandle()->isExposed())
              for (QAction* item : menu->actions())
                if (item->text() == QStringLiteral("Проверить все пути")) {
                  for (QAction* load : menu->actions())
                    if (load->text() == QStringLiteral("Загрузить"))
                      return Desktop->ClickInto(menu->winId(), menu->mapToGlobal(menu->actionGeometry(load).center()));
                  return false;
                }
          if (--*pause <= 0) {
            if (Desktop->Click(MiddleOf(explorer->TopologyStringGrid->viewport()), 3)) *pause = 10;
          }
          return false;
        });
        Script.Add(QStringLiteral("the topology file chosen"), [] {
          auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
          if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
          auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
          if (name == nullptr) return false;
          name->setText(WideTopologyFile);
          return Desktop->Keys(QStringLiteral("Return"));
        });
        const auto box = [] { return Shown<QMessageBox>(); };
        Script.Add(QStringLiteral("the refusal shown"), [box] { return box() != nullptr; });
        InFrontAndActive(Script, QStringLiteral("the refusal"), box);
        Press(Script, QStringLiteral("the refusal takes Return"), QStringLiteral("Return"), [box] { return box() == nullptr; });
      }};
  rows[QStringLiteral("a modal window beside the terminal, clicked")] = {
      {"term"}, [](TScript& Script, TMainForm* Form) {
        TerminalBeside(Script, Form);
        MainKeys(Script, Form, QStringLiteral("Ctrl+D"), [] { return ModalShown<TDBConfForm>() != nullptr; });
        Clicked(Script, QStringLiteral("the terminal"), [] { return Terminal(); });
        InFrontAndActive(Script, QStringLiteral("the terminal, clicked,"), [] { return Terminal(); });
        Clicked(Script, QStringLiteral("\"Настройки баз данных\""), [] { return ModalShown<TDBConfForm>(); });
        InFrontAndActive(Script, QStringLiteral("\"Настройки баз данных\", clicked,"), [] { return ModalShown<TDBConfForm>(); });
      }};
  return rows;
}

QString WriteWideTopology(const QString& Folder) {
  const QString name = Folder + QStringLiteral("/wide.txt");
  QFile file(name);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray line;
  for (int i = 0; i < 65537; ++i) line += i == 0 ? QByteArray("1") : QByteArray(";1");
  file.write(line + "\r\n");
  return name;
}

}  // namespace

class WindowsInFrontTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // A read, the link test, the explorer and the terminal, each over the main
  // window and over each other, then "Параметры регистратора" for 2 s; then
  // Escape, "Параметры связи" and Escape, and "Выход" ends the program.
  void keptWindowsBesideAModalWindowLeaveTheWindowManagerAlone() {
    for (int run = 1; run <= Runs(); ++run) {
      QString failure;
      const int code = RunScript(
          {}, [&](TScript& script, TMainForm* form) {
            auto kept = std::make_shared<std::vector<QPointer<QWidget>>>();
            script.Add(QStringLiteral("the main window active"), [form] { return QApplication::activeWindow() == form; });
            Read(script, form);
            const auto open = [&](const QString& Keys, std::function<QWidget*()> Window) {
              MainKeys(script, form, Keys, [Window] { return Window() != nullptr; });
              script.Add(Keys + QStringLiteral(": its window placed"), [form, kept, Window] {
                QWidget* w = Window();
                // Over the main window and over the windows before it, each a little further on.
                const int n = static_cast<int>(kept->size());
                w->move(form->frameGeometry().left() + 120 + 140 * n, form->frameGeometry().top() + 60 + 50 * n);
                kept->push_back(w);
                return true;
              });
            };
            open(QStringLiteral("Ctrl+Alt+A"), [] { return static_cast<QWidget*>(Active<TAdTestForm>()); });
            open(QStringLiteral("Ctrl+Alt+Z"), [] { return static_cast<QWidget*>(Active<TZTKExplorerForm>()); });
            open(QStringLiteral("Ctrl+Alt+J"), [] { return static_cast<QWidget*>(Active<TTermForm>()); });
            script.Add(QStringLiteral("the kept windows watched"), [kept] {
              for (const QPointer<QWidget>& w : *kept) Desktop->WatchProperty(w->winId(), "WM_TRANSIENT_FOR");
              return true;
            });
            MainKeys(script, form, QStringLiteral("Ctrl+E"), [] { return ModalShown<TOkvConfigForm>() != nullptr; });
            const auto counted = [&script, kept](const QString& When) {
              return [&script, kept, When] {
                QStringList over;
                for (const QPointer<QWidget>& w : *kept) {
                  const int changes = Desktop->PropertyChanges(w->winId(), "WM_TRANSIENT_FOR");
                  qInfo().noquote() << When << w->windowTitle() << "WM_TRANSIENT_FOR changes:" << changes;
                  if (changes > kTransientForChanges) over << QStringLiteral("%1 %2 times").arg(w->windowTitle()).arg(changes);
                }
                if (!over.isEmpty()) script.Failure = over.join(QStringLiteral(", "));
                return true;
              };
            };
            script.Add(QStringLiteral("2 s beside \"Параметры регистратора\""), [since = std::make_shared<QElapsedTimer>()] {
              if (!since->isValid()) since->start();
              return since->elapsed() >= 2000;
            });
            script.Add(QStringLiteral("the window manager told"), counted(QStringLiteral("beside the modal window:")));
            Press(script, QStringLiteral("Escape closes \"Параметры регистратора\""), QStringLiteral("Escape"),
                  [] { return QApplication::activeModalWidget() == nullptr; });
            MainKeys(script, form, QStringLiteral("Ctrl+O"), [] { return ModalShown<TPortConfigForm>() != nullptr; });
            Press(script, QStringLiteral("Escape closes «Параметры связи»"), QStringLiteral("Escape"),
                  [] { return QApplication::activeModalWidget() == nullptr; });
            script.Add(QStringLiteral("the window manager told after"), counted(QStringLiteral("after it:")));
            MainKeys(script, form, QStringLiteral("Alt+X"), [form] { return !form->isVisible(); });
          },
          failure);
      QCOMPARE(code, 0);
      QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(failure)));
    }
  }

  void theWindowOpenedLastStandsInFront_data() {
    QTest::addColumn<QString>("row");
    for (const auto& [name, row] : Rows()) QTest::newRow(qPrintable(name)) << name;
  }

  void theWindowOpenedLastStandsInFront() {
    QFETCH(QString, row);
    const TRow steps = Rows().at(row);
    dialogtest::TTempDir dir;
    WideTopologyFile = WriteWideTopology(QString::fromStdString(dir.Path));
    TRealBoxes boxes;
    for (int run = 1; run <= Runs(); ++run) {
      QString failure;
      QCOMPARE(RunScript(steps.Arguments, steps.Steps, failure), 0);
      QVERIFY2(failure.isEmpty(), qPrintable(QStringLiteral("run %1: %2").arg(run).arg(failure)));
    }
  }
};

TD_X_DESKTOP_MAIN(WindowsInFrontTest, xscript::Desktop)

#include "windows_in_front_test.moc"
