// Two everyday gestures under a window manager, with real key events against
// the simulated controller: Escape in the scheme editor after edits, and the
// window manager asked to minimise a modal window opened from the menus.
// Neither loses the user's work nor leaves the program without a window on
// the screen.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "editions/okv33042_lkx_eprom.h"
#include "scheme/ui/scheme_form.h"
// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

TSchemeForm* Editor() { return ModalShown<TSchemeForm>(); }
QMessageBox* Question() { return ModalShown<QMessageBox>(); }

// What the main window's image holds of adapter N: its time-out (50 ms
// steps) and its retries.
std::pair<int, int> Held(TMainForm* Form, int N) {
  const TOkv33042SeriesAdapter* a = Form->Okv33042LKX().Eprom()->GetSeriesAdapter(N);
  return a != nullptr ? std::pair<int, int>(a->Timeout, a->Retries) : std::pair<int, int>(-1, -1);
}

// The adapter of the main window's current row; -1 when none.
int ListAdapter(TMainForm* Form) {
  const QModelIndex at = Form->AdListView()->currentIndex();
  const TAdapterListModel* model = Form->AdListModel();
  return at.isValid() && at.row() < static_cast<int>(model->Rows().size())
             ? model->Rows()[static_cast<size_t>(at.row())].Index
             : -1;
}

// Return on the main window's adapter row opens it in the scheme editor.
void OpenEditor(TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<TSchemeForm>>& Opened) {
  MainKeys(Script, Form, QStringLiteral("Return"), [Opened] {
    if (Editor() == nullptr || QApplication::activeWindow() != Editor()) return false;
    *Opened = Editor();
    return true;
  });
}

// The item of the main window's menus (its submenus too) called Caption.
QAction* MenuItem(QWidget* Menu, const QString& Caption) {
  for (QAction* item : Menu->actions()) {
    if (item->menu() != nullptr) {
      if (QAction* inner = MenuItem(item->menu(), Caption)) return inner;
    } else if (item->isVisible() && item->text().remove(QLatin1Char('&')) == Caption) {
      return item;
    }
  }
  return nullptr;
}

// The window manager's leave to minimise, as it states it on the window.
bool OffersMinimise(QWidget* Window) {
  return Desktop->AtomNames(Window->winId(), "_NET_WM_ALLOWED_ACTIONS").contains(QStringLiteral("_NET_WM_ACTION_MINIMIZE"));
}

}  // namespace

class WorkKeptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // A read, Return on a row, "Таймаут (мс)" 3000 and "Число попыток" 5
  // typed, Escape: the editor stays with both edits and asks; "Нет" keeps
  // them, "Да" drops them and the controller's image is as it was. Escape
  // with nothing changed closes the editor at once.
  void escapeInTheSchemeEditorAsksBeforeItDropsEdits() {
    TRealBoxes boxes;
    QString failure;
    const int code = RunScript(
        {}, [&](TScript& script, TMainForm* form) {
          auto editor = std::make_shared<QPointer<TSchemeForm>>();
          auto first = std::make_shared<int>(-1);
          auto before = std::make_shared<std::pair<int, int>>();
          script.Add(QStringLiteral("the main window active"), [form] { return QApplication::activeWindow() == form; });
          Read(script, form);
          OpenEditor(script, form, editor);
          Press(script, QStringLiteral("Escape with nothing changed closes the editor at once"), QStringLiteral("Escape"),
                [] { return QApplication::activeModalWidget() == nullptr; });
          OpenEditor(script, form, editor);
          script.Add(QStringLiteral("the adapter's values noted"), [form, first, before] {
            *first = ListAdapter(form);
            *before = Held(form, *first);
            return true;
          });
          ClickAndType(script, QStringLiteral("\"Таймаут (мс)\""), [] { return static_cast<QWidget*>(Editor()->TimeOutSpinEdit); },
                       QStringLiteral("Ctrl+A 3 0 0 0"), [] { return Editor()->TimeOutSpinEdit->value() == 3000; });
          ClickAndType(script, QStringLiteral("\"Число попыток\""), [] { return static_cast<QWidget*>(Editor()->IntSpinEdit); },
                       QStringLiteral("Ctrl+A 5"), [] { return Editor()->IntSpinEdit->value() == 5; });
          const auto kept = [editor] {
            return !editor->isNull() && (*editor)->isVisible() && (*editor)->TimeOutSpinEdit->value() == 3000 &&
                   (*editor)->IntSpinEdit->value() == 5;
          };
          Press(script, QStringLiteral("Escape after two edits asks"), QStringLiteral("Escape"), [&script, kept] {
            if (Question() == nullptr) return false;
            if (!kept()) script.Failure = QStringLiteral("the edits are gone while it asks");
            return true;
          });
          Press(script, QStringLiteral("\"Нет\" (Escape) keeps the editor and its edits"), QStringLiteral("Escape"),
                [editor, kept] { return Question() == nullptr && Editor() == *editor && kept(); });
          Press(script, QStringLiteral("Escape asks again"), QStringLiteral("Escape"), [] { return Question() != nullptr; });
          script.Add(QStringLiteral("\"Да\" drops the edits"), [pause = std::make_shared<int>(0)] {
            if (Question() == nullptr) return QApplication::activeModalWidget() == nullptr;
            if (QPushButton* yes = ButtonOf(Question(), QStringLiteral("&Да")); Reachable(yes) && --*pause <= 0) {
              Desktop->Click(MiddleOf(yes));
              *pause = 10;
            }
            return false;
          });
          script.Add(QStringLiteral("the controller's image as it was"), [&script, form, editor, first, before] {
            if (!editor->isNull()) script.Failure = QStringLiteral("the editor is still there");
            else if (Held(form, *first) != *before)
              script.Failure = QStringLiteral("the dropped edits reached the image");
            return true;
          });
          // "Подтвердить" (Enter) on another row's adapter: that row stays the
          // current one, so the next Enter opens the adapter just edited.
          auto edited = std::make_shared<int>(-1);
          Press(script, QStringLiteral("Down Down on the list"), QStringLiteral("Down Down"),
                [form] { return form->AdListView()->currentIndex().row() == 2; });
          OpenEditor(script, form, editor);
          ClickAndType(script, QStringLiteral("\"Число попыток\" of the third row"),
                       [] { return static_cast<QWidget*>(Editor()->IntSpinEdit); }, QStringLiteral("Ctrl+A 7"),
                       [edited] {
                         *edited = Editor()->CurrentAdapter;
                         return Editor()->IntSpinEdit->value() == 7;
                       });
          Press(script, QStringLiteral("Enter confirms"), QStringLiteral("Return"),
                [] { return QApplication::activeModalWidget() == nullptr; });
          script.Add(QStringLiteral("the edited row still the current one"), [&script, form, edited] {
            if (ListAdapter(form) != *edited)
              script.Failure = QStringLiteral("the list's current adapter is %1, the edited one %2").arg(ListAdapter(form)).arg(*edited);
            else if (Held(form, *edited).second != 7)
              script.Failure = QStringLiteral("the confirmed edit is not in the image");
            return true;
          });
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // Each modal window the menus open, after a read: the window manager
  // offers no minimise on it, and asked to minimise it all the same (as a
  // panel or another program asks), leaves it and the main window on the screen.
  void noModalWindowOfTheMenusCanBeMinimised() {
    TRealBoxes boxes;
    QString failure;
    const QStringList items = {
        QStringLiteral("Параметры связи"), QStringLiteral("Настройки программы"),
        QStringLiteral("Печать"), QStringLiteral("Открыть проект"),
        QStringLiteral("Навигатор"), QStringLiteral("Чтение с диска"),
        QStringLiteral("Параметры регистратора"), QStringLiteral("Подключенные устройства"),
        QStringLiteral("Настройка баз данных"), QStringLiteral("Настройка инициализации модема"),
        QStringLiteral("Рассылка"), QStringLiteral("ПАС"),
        QStringLiteral("Часы"), QStringLiteral("Обновить ПО"),
        QStringLiteral("Сформировать записи в базах данных"), QStringLiteral("Установить ограничение архивных баз"),
        QStringLiteral("Список горячих клавиш"), QStringLiteral("О программе")};
    const int code = RunScript(
        {}, [&](TScript& script, TMainForm* form) {
          script.Add(QStringLiteral("the main window active"), [form] { return QApplication::activeWindow() == form; });
          Read(script, form);
          for (const QString& item : items) {
            auto shown = std::make_shared<QPointer<QWidget>>();
            auto at = std::make_shared<QPoint>();
            script.Add(item + QStringLiteral(": chosen"), [&script, form, item] {
              QAction* command = MenuItem(form->menuBar(), item);
              if (command == nullptr || !command->isEnabled())
                script.Failure = QStringLiteral("no such item, or disabled");
              else
                QTimer::singleShot(0, command, &QAction::trigger);
              return true;
            });
            script.Add(item + QStringLiteral(": its modal window framed"), [&script, shown] {
              QWidget* w = QApplication::activeModalWidget();
              if (w == nullptr || !w->isVisible() || w->windowHandle() == nullptr || !w->windowHandle()->isExposed() ||
                  Desktop->AtomNames(w->winId(), "_NET_WM_ALLOWED_ACTIONS").isEmpty())
                return false;
              *shown = w;
              if (OffersMinimise(w)) script.Failure = QStringLiteral("«%1» offers minimise").arg(w->windowTitle());
              return true;
            });
            script.Add(item + QStringLiteral(": the window manager asked to minimise it"), [shown, at] {
              *at = Desktop->RootPosition((*shown)->winId());
              Desktop->AskMinimise((*shown)->winId());
              Desktop->AskMoveBy((*shown)->winId(), 8);
              return true;
            });
            script.Add(item + QStringLiteral(": the requests handled"),
                       [shown, at] { return shown->isNull() || Desktop->RootPosition((*shown)->winId()) != *at; });
            script.Add(item + QStringLiteral(": still on the screen"), [&script, form, shown] {
              if (shown->isNull() || !Desktop->Viewable((*shown)->winId()))
                script.Failure = QStringLiteral("the modal window is gone from the screen");
              else if (!Desktop->Viewable(form->winId()))
                script.Failure = QStringLiteral("the main window is gone from the screen");
              return true;
            });
            script.Add(item + QStringLiteral(": closed"), [] {
              CloseModalWindows();
              return QApplication::activeModalWidget() == nullptr;
            });
          }
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }
};

TD_X_DESKTOP_MAIN(WorkKeptTest, xscript::Desktop)

#include "work_kept_test.moc"
