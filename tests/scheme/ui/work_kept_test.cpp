// Escape and the close box under a window manager, with real key events
// against the simulated controller, in the windows that keep more than a
// field's work: they lose none of it. (The window manager asked to minimise
// every window: no_window_minimised_test.cpp.)
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "bases/ui/db_conf_form.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/scheme_test_support.h"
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

int SpinValue(QAbstractSpinBox* Field) {
  if (auto* number = qobject_cast<QSpinBox*>(Field)) return number->value();
  if (auto* real = qobject_cast<QDoubleSpinBox*>(Field)) return static_cast<int>(real->value());
  return -1;
}

// What a number or text field shows.
QString Shows(QWidget* Field) {
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(Field)) return spin->text();
  if (auto* line = qobject_cast<QLineEdit*>(Field)) return line->text();
  return {};
}

// Keys typed over the value of a field of the window in front, then Escape:
// the field shows what it showed before the keys, and nothing asks.
void EscapeGivesTypingBack(TScript& Script, const QString& What, const std::function<QWidget*()>& Field,
                           const QString& Keys, const std::function<bool()>& Kept) {
  auto before = std::make_shared<QString>();
  ClickAndType(Script, What,
               [Field, before] {
                 *before = Shows(Field());
                 return Field();
               },
               Keys, [Field, before] { return Shows(Field()) != *before; });
  Press(Script, What + QStringLiteral(": Escape gives back what was typed"), QStringLiteral("Escape"),
        [&Script, Field, before, Kept] {
          QWidget* field = Field();
          if (field == nullptr || !field->isVisible()) {
            Script.Failure = QStringLiteral("the window closed, its edits gone");
            return true;
          }
          if (Question() != nullptr)
            Script.Failure = QStringLiteral("it asks at once, the field showing «%1»").arg(Shows(field));
          else if (Shows(field) != *before)
            return false;
          else if (!Kept())
            Script.Failure = QStringLiteral("the window or the edit is gone");
          return true;
        });
}

// The window manager's close box on Window's title bar, at its right end.
QPoint CloseBoxOf(QWidget* Window) {
  const QRect frame = Desktop->FrameRect(Window->winId());
  const int inside = Desktop->RootPosition(Window->winId()).y();
  return {frame.right() - 10, (frame.top() + inside) / 2};
}

// Steps that open an editing window and note it in Shown once it is the
// modal window in front.
using TOpenWindow = void (*)(TScript&, TMainForm*, const std::shared_ptr<QPointer<QWidget>>&);

void Opened(TScript& Script, const std::shared_ptr<QPointer<QWidget>>& Shown) {
  Script.Add(QStringLiteral("the window in front"), [Shown] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || QApplication::activeWindow() != modal || modal->windowHandle() == nullptr ||
        !modal->windowHandle()->isExposed())
      return false;
    *Shown = modal;
    return true;
  });
}

// The menu item Caption chosen, once Prepare has set the image up for it.
void FromMenu(TScript& Script, TMainForm* Form, const QString& Caption, std::function<void(TOkv33042LKXEprom&)> Prepare,
              const std::shared_ptr<QPointer<QWidget>>& Shown) {
  Script.Add(Caption + QStringLiteral(": chosen"), [&Script, Form, Caption, Prepare] {
    if (Prepare) Prepare(*Form->Okv33042LKX().Eprom());
    QAction* command = MenuItem(Form->menuBar(), Caption);
    if (command == nullptr || !command->isEnabled())
      Script.Failure = QStringLiteral("no such item, or disabled");
    else
      QTimer::singleShot(0, command, &QAction::trigger);
    return true;
  });
  Opened(Script, Shown);
}

struct TEditingWindow {
  const char* Name;
  TOpenWindow Open;
  const char* Edited;   // the field edited
  const char* Keys;     // typed into it
  int Value;            // what it then holds
  const char* Cleared;  // the field cleared to be typed again
  const char* Retyped;  // a number field given another valid number
  const char* Digits;   // typed into it over its value
  const char* Line;     // a text field retyped (none: nullptr)
  const char* Text;     // typed into it over its text
};

const TEditingWindow kEditingWindows[] = {
    {"scheme editor",
     [](TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<QWidget>>& Shown) {
       MainKeys(Script, Form, QStringLiteral("Return"), [] { return Editor() != nullptr; });
       Opened(Script, Shown);
     },
     "TimeOutSpinEdit", "Ctrl+A 3 0 0 0", 3000, "IntSpinEdit", "IntSpinEdit", "Ctrl+A 1 1", nullptr, nullptr},
    {"route editor",
     [](TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<QWidget>>& Shown) {
       Script.Add(QStringLiteral("a route of the PLC-II kind opened"), [Form] {
         TOkv33042LKXEprom& image = *Form->Okv33042LKX().Eprom();
         const int route = scheme_test::AddRoute(image, 0);
         TOkvRoute& variant = image.Routes->Routes[static_cast<size_t>(route)].Variants.front();
         variant.Extended = true;
         variant.ExtKind = 0;
         QTimer::singleShot(0, Form, [Form, route] {
           Form->ScriptWindows.EditRoute(*Form->Okv33042LKX().Eprom()->Routes, route);
         });
         return true;
       });
       Opened(Script, Shown);
     },
     "PLCMeterSE", "Ctrl+A 4 2", 42, "PLCConcSE", "PLCConcSE", "Ctrl+A 7 7", nullptr, nullptr},
    {"base settings",
     [](TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<QWidget>>& Shown) {
       FromMenu(Script, Form, QStringLiteral("Настройка баз данных"),
                [](TOkv33042LKXEprom& Image) { scheme_test::UsePeriodicBase(Image, 0); },
                Shown);
     },
     "MaxRecordsSpinEdit", "Ctrl+A 2 0 0", 200, "PeriodSpinEdit", "BufferAddrRxSpinEdit", "Ctrl+A 7", nullptr,
     nullptr},
    {"controller parameters",
     [](TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<QWidget>>& Shown) {
       FromMenu(Script, Form, QStringLiteral("Параметры регистратора"), nullptr, Shown);
     },
     "WatchDogSpinEdit", "Ctrl+A 1 2 0", 120, "ComplexCommandPauseSE", "ComplexCommandPauseSE", "Ctrl+A 7", "NetEdit",
     "Ctrl+A 9 9"},
    {"sender",
     [](TScript& Script, TMainForm* Form, const std::shared_ptr<QPointer<QWidget>>& Shown) {
       FromMenu(Script, Form, QStringLiteral("Рассылка"), [](TOkv33042LKXEprom& Image) { Image.Sender.PeriodCount = 1; },
                Shown);
     },
     "BlockLenSpinEdit", "Ctrl+A 1 0", 10, "PauseAfterFailSE", "PauseAfterFailSE", "Ctrl+A 7", nullptr, nullptr},
};

using TShown = std::shared_ptr<QPointer<QWidget>>;

// Field Name of the window in Shown (none while the window is gone).
template <class T>
std::function<T*()> FieldOf(const TShown& Shown, const char* Name) {
  return [Shown, Name] { return Shown->isNull() ? nullptr : (*Shown)->findChild<T*>(QString::fromLatin1(Name)); };
}

// A fresh program after a read, window W opened and in front (Shown), its
// edit typed: Steps go on from there, Kept saying whether the window is still
// up with the edit.
int AfterAnEdit(const TEditingWindow& W,
                const std::function<void(TScript&, TMainForm*, const TShown&, const std::function<bool()>&)>& Steps,
                QString& Failure) {
  return RunAfterRead(
      [&](TScript& Script, TMainForm* Form) {
        auto shown = std::make_shared<QPointer<QWidget>>();
        W.Open(Script, Form, shown);
        const auto edited = FieldOf<QAbstractSpinBox>(shown, W.Edited);
        const int value = W.Value;
        ClickAndType(Script, QStringLiteral("an edit"), [edited] { return static_cast<QWidget*>(edited()); },
                     QString::fromLatin1(W.Keys), [edited, value] { return SpinValue(edited()) == value; });
        Steps(Script, Form, shown, [shown, edited, value] {
          return !shown->isNull() && (*shown)->isVisible() && SpinValue(edited()) == value;
        });
      },
      Failure);
}

// Done once the question is gone and the window in Shown takes the keys
// again, with the edit Kept.
std::function<bool()> BackFromTheQuestion(TScript& Script, const TShown& Shown, const std::function<bool()>& Kept) {
  return [&Script, Shown, Kept] {
    if (Question() != nullptr) return false;
    if (!Kept() || QApplication::activeModalWidget() != *Shown) {
      Script.Failure = QStringLiteral("the window or the edit is gone");
      return true;
    }
    if (TakesKeys(*Shown)) return true;
    const QWidget* active = QApplication::activeWindow();
    Script.Why = QStringLiteral("Qt's active window: «%1»; %2")
                     .arg(active != nullptr ? active->windowTitle() : QString(), Desktop->FocusState((*Shown)->winId()));
    return false;
  };
}

// «Нет» to the question, by its Escape: the window stays in front with the edit.
void NoKeepsTheWork(TScript& Script, const TShown& Shown, const std::function<bool()>& Kept) {
  Press(Script, QStringLiteral("«Нет» (Escape) keeps the window and the edit"), QStringLiteral("Escape"),
        BackFromTheQuestion(Script, Shown, Kept));
}

// «Нет» to the question, clicked.
void NoClicked(TScript& Script, const TShown& Shown, const std::function<bool()>& Kept) {
  Script.Add(QStringLiteral("«Нет» clicked"), [pause = std::make_shared<int>(0)] {
    if (Question() == nullptr) return true;
    if (QPushButton* no = ButtonOf(Question(), QStringLiteral("&Нет")); Reachable(no) && --*pause <= 0) {
      if (Desktop->Click(MiddleOf(no))) *pause = 10;
    }
    return false;
  });
  Script.Add(QStringLiteral("«Нет» keeps the window and the edit"), BackFromTheQuestion(Script, Shown, Kept));
}

// The question asked, the edit Kept while it asks; How failed when the
// window closed instead.
std::function<bool()> Asks(TScript& Script, const TShown& Shown, const std::function<bool()>& Kept, const QString& How) {
  return [&Script, Shown, Kept, How] {
    if (Question() != nullptr) {
      if (!Kept()) Script.Failure = QStringLiteral("the edit is gone while it asks");
      return true;
    }
    if (Shown->isNull() || !(*Shown)->isVisible()) {
      Script.Failure = How + QStringLiteral(" closed the window without a question, its edit gone");
      return true;
    }
    return false;
  };
}

// The close box of the window in Shown clicked once: it asks.
void CloseBoxAsks(TScript& Script, const TShown& Shown, const std::function<bool()>& Kept) {
  Script.Add(QStringLiteral("the close box asks"), [Shown, clicked = std::make_shared<bool>(false),
                                                    answer = Asks(Script, Shown, Kept, QStringLiteral("the close box"))] {
    if (!*clicked && !Shown->isNull()) *clicked = Desktop->ClickInto((*Shown)->winId(), CloseBoxOf(*Shown));
    return *clicked && answer();
  });
}

// Keys pressed once the window in Shown takes them.
void PressIn(TScript& Script, const TShown& Shown, const QString& What, const QString& Keys, std::function<bool()> Done) {
  Script.Add(What + QStringLiteral(": the window takes the keys"), [&Script, Shown] {
    if (!Shown->isNull() && TakesKeys(*Shown)) return true;
    Script.Why = KeysWent();
    return false;
  });
  Press(Script, What, Keys, std::move(Done));
}

// The window in Shown gives the typing in Field back at Escape: it shows
// Before again, and nothing asks.
void EscapeGivesBack(TScript& Script, const QString& What, const TShown& Shown, const std::function<QWidget*()>& Field,
                     const std::shared_ptr<QString>& Before) {
  PressIn(Script, Shown, What + QStringLiteral(": Escape gives back the typing"), QStringLiteral("Escape"),
          [&Script, Shown, Field, Before] {
            if (Shown->isNull() || !(*Shown)->isVisible()) {
              Script.Failure = QStringLiteral("the window closed, its edits gone");
              return true;
            }
            if (Question() != nullptr) {
              Script.Failure = QStringLiteral("it asks at once, the field showing «%1»").arg(Shows(Field()));
              return true;
            }
            return Shows(Field()) == *Before;
          });
}

// The number fields of the base page, each with what is typed over base 1's
// value and what the field then holds.
struct TBaseField {
  const char* Name;
  QSpinBox* TDBConfForm::*Field;
  const char* Keys;
  int Value;
};

const TBaseField kBaseFields[] = {
    {"Начальный адрес", &TDBConfForm::BaseAddrRxSpinEdit, "Ctrl+A 3 1 0 0", 0x3100},
    {"Адрес буфера", &TDBConfForm::BufferAddrRxSpinEdit, "Ctrl+A 1 6 0 0", 0x1600},
    {"Размер записи", &TDBConfForm::RecordSizeSpinEdit, "Ctrl+A 4 0", 40},
    {"Количество записей", &TDBConfForm::MaxRecordsSpinEdit, "Ctrl+A 7 5", 75},
    {"Длина операнда", &TDBConfForm::OperandSpinEdit, "Ctrl+A 5", 5},
    {"число опросов", &TDBConfForm::PeriodSpinEdit, "Ctrl+A 7", 7},
};

// Bases 1 and 2 in use, each showing a value of its own in every number
// field of the page: alarm bases in RAM, polled periodically.
void TwoAlarmBases(TOkv33042LKXEprom& Image) {
  for (int b : {0, 1}) {
    TDatabaseDesc& d = basestest::UseBase(Image, b, kBaseAlarm, kMemRam, b == 0 ? 100 : 10);
    basestest::SetMask(d, {b + 1});
    d.MaxAdapters = b + 2;
    d.OperandLength = b == 0 ? 2 : 4;
    d.PeriodUnit = 3;
    d.PeriodCode = b == 0 ? 3 : 5;
    d.BufferAddress = b == 0 ? 0x1400 : 0x1500;
    d.StartAddress = b == 0 ? 0x3000 : 0x5000;
    d.RecordLength = Image.GetBaseMinRecordSize(b) + (b == 0 ? 4 : 8);
  }
}

// The controller's image, or the working copy of the base settings, as text.
std::string TextOf(const TOkv33042LKEprom& Image) {
  const auto* lkx = dynamic_cast<const TOkv33042LKXEprom*>(&Image);
  return lkx != nullptr ? scheme_test::ImageText(*lkx) : std::string();
}

// «Да» clicked in the question: the window in Shown closes.
void YesCloses(TScript& Script, const TShown& Shown) {
  Script.Add(QStringLiteral("«Да» closes the window"), [Shown, pause = std::make_shared<int>(0)] {
    if (Question() == nullptr) return Shown->isNull() || !(*Shown)->isVisible();
    if (QPushButton* yes = ButtonOf(Question(), QStringLiteral("&Да")); Reachable(yes) && --*pause <= 0) {
      if (Desktop->Click(MiddleOf(yes))) *pause = 10;
    }
    return false;
  });
}

// «Да» chosen in the question from the keyboard (the focus back from «Нет»,
// the default, then Space), as a user who closed the window with a key
// answers: the window in Shown closes.
void YesByKeysCloses(TScript& Script, const TShown& Shown) {
  Press(Script, QStringLiteral("Shift+Tab onto «Да»"), QStringLiteral("Shift+Tab"), [] {
    return Question() != nullptr && ButtonOf(Question(), QStringLiteral("&Да")) != nullptr &&
           ButtonOf(Question(), QStringLiteral("&Да"))->hasFocus();
  });
  Press(Script, QStringLiteral("Space: «Да» closes the window"), QStringLiteral("space"),
        [Shown] { return Question() == nullptr && (Shown->isNull() || !(*Shown)->isVisible()); });
}

// How an editing window is closed: its edit dropped, or confirmed by its own button.
enum class TCloseWay { EscapeYes, CloseBoxYes, AltF4Yes, Confirmed };

}  // namespace

class WorkKeptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // A read, Return on a row, "Таймаут (мс)" 3000 and "Число попыток" 5
  // typed (and left with Tab: Escape in the field would give back what was
  // typed in it), Escape: the editor stays with both edits and asks; "Нет" keeps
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
                       QStringLiteral("Ctrl+A 5 Tab"), [] {
                         return Editor()->IntSpinEdit->value() == 5 && !Editor()->IntSpinEdit->hasFocus();
                       });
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
                [editor, kept] { return Question() == nullptr && Editor() == *editor && kept() && TakesKeys(*editor); });
          Press(script, QStringLiteral("Escape asks again"), QStringLiteral("Escape"), [] { return Question() != nullptr; });
          script.Add(QStringLiteral("\"Да\" drops the edits"), [pause = std::make_shared<int>(0)] {
            if (Question() == nullptr) return QApplication::activeModalWidget() == nullptr;
            if (QPushButton* yes = ButtonOf(Question(), QStringLiteral("&Да")); Reachable(yes) && --*pause <= 0) {
              if (Desktop->Click(MiddleOf(yes))) *pause = 10;
            }
            return false;
          });
          script.Add(QStringLiteral("the controller's image as it was"), [&script, form, editor, first, before] {
            if (!editor->isNull()) script.Failure = QStringLiteral("the editor is still there");
            else if (Held(form, *first) != *before)
              script.Failure = QStringLiteral("the dropped edits reached the image");
            return true;
          });
          // "Подтвердить" on another row's adapter: that row stays the current
          // one, so the next Enter opens the adapter just edited. Enter in the
          // field confirms the field only.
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
          Press(script, QStringLiteral("Enter confirms the field"), QStringLiteral("Return"),
                [] { return Editor() != nullptr && Editor()->IntSpinEdit->value() == 7; });
          script.Add(QStringLiteral("«Подтвердить» confirms"), [pause = std::make_shared<int>(0)] {
            if (Editor() == nullptr) return QApplication::activeModalWidget() == nullptr;
            if (QPushButton* ok = ButtonOf(Editor(), QStringLiteral("Подтвердить")); Reachable(ok) && --*pause <= 0) {
              if (Desktop->Click(MiddleOf(ok))) *pause = 10;
            }
            return false;
          });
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

  // Each window that keeps more than a field's work and has no cancel button
  // of its own, after a read, with real keys: an edit, then a field cleared to
  // be typed again, a valid number typed over a field's value and (where the
  // window has one) a text field retyped, each followed by Escape: the field
  // has its value back, the window and the edit stay, and nothing asks; Escape
  // again asks, the edit kept while it asks; «Нет» (the question's Escape)
  // keeps the window and the edit.
  void escapeKeepsTheWorkOfEveryEditingWindow_data() {
    QTest::addColumn<int>("window");
    for (int i = 0; i < static_cast<int>(std::size(kEditingWindows)); ++i)
      QTest::newRow(kEditingWindows[i].Name) << i;
  }

  void escapeKeepsTheWorkOfEveryEditingWindow() {
    QFETCH(int, window);
    const TEditingWindow& w = kEditingWindows[window];
    TRealBoxes boxes;
    QString failure;
    const int code = AfterAnEdit(
        w, [&](TScript& script, TMainForm*, const TShown& shown, const std::function<bool()>& kept) {
          const auto cleared = FieldOf<QAbstractSpinBox>(shown, w.Cleared);
          auto before = std::make_shared<QString>();
          ClickAndType(script, QStringLiteral("a field cleared to be typed again"),
                       [cleared, before] {
                         *before = cleared()->text();
                         return static_cast<QWidget*>(cleared());
                       },
                       QStringLiteral("Ctrl+A BackSpace"), [cleared] { return !cleared()->hasAcceptableInput(); });
          Press(script, QStringLiteral("Escape in the cleared field gives it its value back"), QStringLiteral("Escape"),
                [&script, cleared, before, kept] {
                  if (cleared() == nullptr || !cleared()->isVisible()) {
                    script.Failure = QStringLiteral("the window closed, its edits gone");
                    return true;
                  }
                  if (Question() != nullptr) script.Failure = QStringLiteral("it asks at once");
                  else if (!cleared()->hasAcceptableInput()) return false;
                  else if (!kept()) script.Failure = QStringLiteral("the window or the edit is gone");
                  else if (cleared()->text() != *before)
                    script.Failure = QStringLiteral("the field shows «%1», not «%2»").arg(cleared()->text(), *before);
                  return true;
                });
          // A valid number typed over a field's value, a text field retyped:
          // the first Escape takes back what was typed since the field took
          // the focus, as it does for a field typed in part.
          EscapeGivesTypingBack(script, QStringLiteral("a number typed over a field's value"),
                                FieldOf<QWidget>(shown, w.Retyped), QString::fromLatin1(w.Digits), kept);
          if (w.Line != nullptr)
            EscapeGivesTypingBack(script, QStringLiteral("a text field retyped"), FieldOf<QWidget>(shown, w.Line),
                                  QString::fromLatin1(w.Text), kept);
          Press(script, QStringLiteral("Escape again asks"), QStringLiteral("Escape"), [&script, kept] {
            if (Question() == nullptr) return false;
            if (!kept()) script.Failure = QStringLiteral("the edit is gone while it asks");
            return true;
          });
          NoKeepsTheWork(script, shown, kept);
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // «Настройки баз данных» on two bases after a read, with the pointer and
  // the keys: a click into a number field on «База 1», a value typed there
  // (no Return) or not, the tab «База 2» clicked (the focus stays in the
  // field, which now shows base 2's value), Escape: the field keeps base 2's
  // value; with nothing typed the window closes unasked, else it asks and
  // «Нет», «Подтвердить» bring into the controller's image every base as the
  // user typed it, and nothing else.
  void escapeAfterAnotherBaseShownStoresNothing_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<bool>("typed");
    for (int i = 0; i < static_cast<int>(std::size(kBaseFields)); ++i) {
      const QString name = QString::fromUtf8(kBaseFields[i].Name);
      QTest::newRow(qPrintable(QStringLiteral("«%1», the tab «База 2»").arg(name))) << i << false;
      QTest::newRow(qPrintable(QStringLiteral("«%1» typed, the tab «База 2»").arg(name))) << i << true;
    }
  }

  void escapeAfterAnotherBaseShownStoresNothing() {
    QFETCH(int, field);
    QFETCH(bool, typed);
    const TBaseField& f = kBaseFields[field];
    TRealBoxes boxes;
    QString failure;
    const int code = RunAfterRead(
        [&](TScript& script, TMainForm* form) {
          auto shown = std::make_shared<QPointer<QWidget>>();
          auto before = std::make_shared<std::string>();
          auto expected = std::make_shared<std::string>();
          auto other = std::make_shared<QString>();
          FromMenu(script, form, QStringLiteral("Настройка баз данных"),
                   [before](TOkv33042LKXEprom& Image) {
                     TwoAlarmBases(Image);
                     *before = scheme_test::ImageText(Image);
                   },
                   shown);
          const auto dialog = [shown] { return shown->isNull() ? nullptr : dynamic_cast<TDBConfForm*>(shown->data()); };
          const auto spin = [dialog, member = f.Field]() -> QWidget* {
            TDBConfForm* d = dialog();
            return d != nullptr ? d->*member : nullptr;
          };
          script.Add(QStringLiteral("the field in front"), [spin] { return Reachable(spin()); });
          script.Add(QStringLiteral("the field takes the click"), [spin, clicked = std::make_shared<bool>(false)] {
            if (!*clicked) *clicked = Desktop->Click(MiddleOf(spin()));
            return *clicked && QApplication::focusWidget() == spin() && QApplication::activeWindow() == spin()->window();
          });
          if (typed)
            Press(script, QStringLiteral("a value typed"), QString::fromLatin1(f.Keys),
                  [spin, value = f.Value] { return SpinValue(static_cast<QAbstractSpinBox*>(spin())) == value; });
          script.Add(QStringLiteral("what the user typed noted"), [dialog, before, expected, typed] {
            *expected = typed ? TextOf(dialog()->Eprom()) : *before;
            return true;
          });
          script.Add(QStringLiteral("the tab «База 2» clicked"),
                     [&script, dialog, spin, other, clicked = std::make_shared<bool>(false)] {
                       QTabBar* tabs = dialog()->TabControl1;
                       if (!*clicked) *clicked = Desktop->Click(tabs->mapToGlobal(tabs->tabRect(1).center()));
                       if (!*clicked || tabs->currentIndex() != 1) return false;
                       if (QApplication::focusWidget() != spin())
                         script.Failure = QStringLiteral("the field gave up the focus");
                       *other = Shows(spin());
                       return true;
                     });
          PressIn(script, shown, QStringLiteral("Escape"), QStringLiteral("Escape"), [&script, shown, spin, other, typed] {
            if (Question() != nullptr) {
              if (!typed) script.Failure = QStringLiteral("it asks, nothing typed");
              return true;
            }
            if (shown->isNull() || !(*shown)->isVisible()) {
              if (typed) script.Failure = QStringLiteral("the window closed unasked, the typed value gone");
              return true;
            }
            if (Shows(spin()) == *other) return false;
            script.Failure = QStringLiteral("base 2's field shows «%1», not its own «%2»").arg(Shows(spin()), *other);
            return true;
          });
          if (typed) NoKeepsTheWork(script, shown, [shown] { return !shown->isNull() && (*shown)->isVisible(); });
          script.Add(QStringLiteral("«Подтвердить» clicked"),
                     [&script, shown, dialog, pause = std::make_shared<int>(0)] {
                       if (shown->isNull() || !(*shown)->isVisible()) return true;
                       if (auto* box = ModalShown<QMessageBox>()) {
                         script.Failure = QStringLiteral("«Подтвердить» says «%1»").arg(box->text());
                         return true;
                       }
                       if (QPushButton* ok = dialog()->OKButton; Reachable(ok) && --*pause <= 0) {
                         if (Desktop->Click(MiddleOf(ok))) *pause = 10;
                       }
                       return false;
                     });
          script.Add(QStringLiteral("every base as the user typed it"), [&script, form, expected] {
            if (TextOf(*form->Okv33042LKX().Eprom()) != *expected)
              script.Failure = QStringLiteral("the controller's image is not what the user typed");
            return true;
          });
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // Each of those windows after an edit, a valid number typed over a field's
  // value (no Return), the question asked and answered «Нет» three ways: the
  // close box and «Нет» clicked, Alt+F4 and the question's Escape, Escape
  // itself asking (once the field is given back) and «Нет» clicked before
  // the typing. The focus back in the field starts nothing: the first Escape
  // gives back the field's value from before the typing, and asks nothing.
  void escapeAfterAQuestionGivesBackTheTyping_data() { escapeKeepsTheWorkOfEveryEditingWindow_data(); }

  void escapeAfterAQuestionGivesBackTheTyping() {
    QFETCH(int, window);
    const TEditingWindow& w = kEditingWindows[window];
    TRealBoxes boxes;
    QString failure;
    const int code = AfterAnEdit(
        w, [&](TScript& script, TMainForm*, const TShown& shown, const std::function<bool()>& kept) {
          const auto field = FieldOf<QWidget>(shown, w.Retyped);
          auto before = std::make_shared<QString>();
          const auto typeOver = [&script, field, before, keys = QString::fromLatin1(w.Digits)](const QString& What) {
            ClickAndType(script, What,
                         [field, before] {
                           *before = Shows(field());
                           return field();
                         },
                         keys, [field, before] { return Shows(field()) != *before; });
          };
          typeOver(QStringLiteral("a number typed"));
          CloseBoxAsks(script, shown, kept);
          NoClicked(script, shown, kept);
          EscapeGivesBack(script, QStringLiteral("after the close box's «Нет»"), shown, field, before);
          typeOver(QStringLiteral("a number typed again"));
          PressIn(script, shown, QStringLiteral("Alt+F4 asks"), QStringLiteral("Alt+F4"),
                  Asks(script, shown, kept, QStringLiteral("Alt+F4")));
          NoKeepsTheWork(script, shown, kept);
          EscapeGivesBack(script, QStringLiteral("after Alt+F4 and the question's Escape"), shown, field, before);
          PressIn(script, shown, QStringLiteral("Escape asks"), QStringLiteral("Escape"),
                  Asks(script, shown, kept, QStringLiteral("Escape")));
          NoClicked(script, shown, kept);
          typeOver(QStringLiteral("a number typed after the Escape question"));
          EscapeGivesBack(script, QStringLiteral("after the Escape question's «Нет»"), shown, field, before);
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // Each of those windows after an edit, closed by the window manager (its
  // close box, then Alt+F4): it asks as Escape does, the edit kept while it
  // asks; «Нет» keeps the window and the edit, «Да» closes it and the
  // controller's image is as it was before the window opened.
  void theCloseBoxAsksAsEscapeDoes_data() { escapeKeepsTheWorkOfEveryEditingWindow_data(); }

  void theCloseBoxAsksAsEscapeDoes() {
    QFETCH(int, window);
    const TEditingWindow& w = kEditingWindows[window];
    TRealBoxes boxes;
    QString failure;
    const int code = AfterAnEdit(
        w, [&](TScript& script, TMainForm* form, const TShown& shown, const std::function<bool()>& kept) {
          // The edit is the window's own until it is confirmed.
          auto before = std::make_shared<std::string>();
          script.Add(QStringLiteral("the controller's image noted"), [form, before] {
            *before = scheme_test::ImageText(*form->Okv33042LKX().Eprom());
            return true;
          });
          CloseBoxAsks(script, shown, kept);
          NoKeepsTheWork(script, shown, kept);
          PressIn(script, shown, QStringLiteral("Alt+F4 asks"), QStringLiteral("Alt+F4"),
                  Asks(script, shown, kept, QStringLiteral("Alt+F4")));
          YesCloses(script, shown);
          script.Add(QStringLiteral("the controller's image as it was"), [&script, form, before] {
            if (scheme_test::ImageText(*form->Okv33042LKX().Eprom()) != *before)
              script.Failure = QStringLiteral("the dropped edit reached the image");
            return true;
          });
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }

  // Each of those windows after an edit, closed with its edit dropped
  // (Tab out of the field, Escape, then «Да» from the keyboard), the sender window
  // closed the window manager's ways too (its close box or Alt+F4, and «Да»),
  // and the scheme editor's edit confirmed («Подтвердить»):
  // the main window is the active one again and takes the next keys without
  // a click: Ctrl+S brings up the file dialog of "Запись на диск".
  void theMainWindowTakesKeysOnceAWindowCloses_data() {
    QTest::addColumn<int>("window");
    QTest::addColumn<int>("way");
    const auto named = [](const char* Name) {
      for (int i = 0; i < static_cast<int>(std::size(kEditingWindows)); ++i)
        if (QLatin1String(kEditingWindows[i].Name) == QLatin1String(Name)) return i;
      return -1;
    };
    for (int i = 0; i < static_cast<int>(std::size(kEditingWindows)); ++i)
      QTest::addRow("%s: Escape, «Да»", kEditingWindows[i].Name) << i << static_cast<int>(TCloseWay::EscapeYes);
    QTest::newRow("sender: close box, «Да»") << named("sender") << static_cast<int>(TCloseWay::CloseBoxYes);
    QTest::newRow("sender: Alt+F4, «Да»") << named("sender") << static_cast<int>(TCloseWay::AltF4Yes);
    QTest::newRow("scheme editor: «Подтвердить»") << named("scheme editor") << static_cast<int>(TCloseWay::Confirmed);
  }

  void theMainWindowTakesKeysOnceAWindowCloses() {
    QFETCH(int, window);
    QFETCH(int, way);
    TRealBoxes boxes;
    QString failure;
    const int code = AfterAnEdit(
        kEditingWindows[window],
        [&](TScript& script, TMainForm* form, const TShown& shown, const std::function<bool()>&) {
          const auto asked = [] { return Question() != nullptr; };
          switch (static_cast<TCloseWay>(way)) {
            case TCloseWay::EscapeYes: {
              // Left with Tab: Escape in the field would give back what was typed in it.
              const auto edited = FieldOf<QAbstractSpinBox>(shown, kEditingWindows[window].Edited);
              Press(script, QStringLiteral("Tab leaves the edited field"), QStringLiteral("Tab"),
                    [edited] { return edited() != nullptr && !edited()->hasFocus(); });
              Press(script, QStringLiteral("Escape asks"), QStringLiteral("Escape"), asked);
              break;
            }
            case TCloseWay::CloseBoxYes:
              script.Add(QStringLiteral("the close box asks"), [shown, asked, clicked = std::make_shared<bool>(false)] {
                if (!*clicked && !shown->isNull()) *clicked = Desktop->ClickInto((*shown)->winId(), CloseBoxOf(*shown));
                return *clicked && asked();
              });
              break;
            case TCloseWay::AltF4Yes:
              Press(script, QStringLiteral("Alt+F4 asks"), QStringLiteral("Alt+F4"), asked);
              break;
            case TCloseWay::Confirmed:
              // Return confirms the field only; the window is confirmed by its button.
              Press(script, QStringLiteral("Return confirms the field"), QStringLiteral("Return"),
                    [shown] { return !shown->isNull() && (*shown)->isVisible(); });
              script.Add(QStringLiteral("«Подтвердить» confirms"), [shown, pause = std::make_shared<int>(0)] {
                if (shown->isNull() || !(*shown)->isVisible()) return true;
                if (QPushButton* ok = ButtonOf(*shown, QStringLiteral("Подтвердить")); Reachable(ok) && --*pause <= 0) {
                  if (Desktop->Click(MiddleOf(ok))) *pause = 10;
                }
                return false;
              });
              break;
          }
          if (static_cast<TCloseWay>(way) != TCloseWay::Confirmed) YesByKeysCloses(script, shown);
          script.Add(QStringLiteral("the main window active again"), [&script, form] {
            if (QApplication::activeWindow() == form) return true;
            script.Why = Desktop->FocusState(form->winId());
            return false;
          });
          Press(script, QStringLiteral("Ctrl+S reaches the main window"), QStringLiteral("Ctrl+S"),
                [] { return ModalShown<QFileDialog>() != nullptr; });
        },
        failure);
    QCOMPARE(code, 0);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
  }
};

TD_X_DESKTOP_MAIN(WorkKeptTest, xscript::Desktop)

#include "work_kept_test.moc"
