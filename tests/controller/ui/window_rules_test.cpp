// The rules every window of the program follows, on small windows of the
// test's own: Tab leaves a table at its last cell (and the window check finds
// a table it cannot leave), and Escape in a window that keeps more than a
// field's work gives back what was typed in the field, then asks before it
// drops the edits, «Нет» the default, as the close box does; a window whose
// edits are its fields asks after a change of any of them, and only then.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/window_check.h"
#include "controller/ui/escape_key.h"
#include "controller/ui/held_edits.h"
#include "controller/ui/table_tab.h"
#include "controller/user_interface.h"

namespace {

// A window as the sender's settings keep their bases: a table whose last rows
// are of unused bases (no cell of them takes the cursor), then the buttons.
struct TTableWindow {
  QDialog Window;
  QTableWidget* Table = new QTableWidget(8, 4, &Window);
  QPushButton* Import = new QPushButton(QStringLiteral("Импорт"), &Window);
  QPushButton* Apply = new QPushButton(QStringLiteral("Применить"), &Window);

  explicit TTableWindow(int UnusedRows) {
    auto* layout = new QVBoxLayout(&Window);
    layout->addWidget(Table);
    layout->addWidget(Import);
    layout->addWidget(Apply);
    for (int r = 0; r < Table->rowCount(); ++r)
      for (int c = 0; c < Table->columnCount(); ++c) {
        auto* item = new QTableWidgetItem(QString::number(r * 10 + c));
        if (r >= Table->rowCount() - UnusedRows) item->setFlags(Qt::ItemFlags());
        Table->setItem(r, c, item);
      }
    Table->setAccessibleName(QStringLiteral("Базы"));
    Window.resize(500, 400);
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
  }
};

// The answers of the questions asked, and the questions.
struct TAnswers : TUserInterface {
  TAnswers() { SetUserInterface(this); }
  ~TAnswers() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& Text, const std::string&, unsigned Flags) override {
    Asked.push_back(Text);
    AskedFlags.push_back(Flags);
    if (TakesFocus) {
      // As a real box does: it takes the focus, and the window gets it back.
      QWidget* back = QApplication::activeWindow();
      QWidget box;
      box.show();
      box.activateWindow();
      static_cast<void>(QTest::qWaitForWindowActive(&box));
      box.hide();
      if (back != nullptr) {
        back->activateWindow();
        static_cast<void>(QTest::qWaitForWindowActive(back));
      }
    }
    return Answer;
  }
  int Answer = mb::IdNo;
  bool TakesFocus = false;
  std::vector<std::string> Asked;
  std::vector<unsigned> AskedFlags;
};

// A window whose one set of fields shows one of several records at a time,
// as the base settings show a base per tab: what the user types goes into
// the shown record, what the window puts in to show a record goes nowhere.
struct TRecordsWindow {
  QDialog Window;
  QTabBar* Tabs = new QTabBar(&Window);
  QSpinBox* Count = new QSpinBox(&Window);
  QLineEdit* Name = new QLineEdit(&Window);
  std::vector<int> Counts{100, 10, 75};
  std::vector<QString> Names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
  int Shown = 0;
  bool Filling = false;

  TRecordsWindow() {
    auto* layout = new QVBoxLayout(&Window);
    for (QWidget* w : {static_cast<QWidget*>(Tabs), static_cast<QWidget*>(Count), static_cast<QWidget*>(Name)})
      layout->addWidget(w);
    for (size_t r = 0; r < Counts.size(); ++r) Tabs->addTab(QStringLiteral("Запись %1").arg(r + 1));
    Count->setRange(0, 1000);
    Show(0);
    QObject::connect(Tabs, &QTabBar::currentChanged, &Window, [this](int R) { Show(R); });
    QObject::connect(Count, &QSpinBox::valueChanged, &Window, [this](int V) {
      if (!Filling) Counts[static_cast<size_t>(Shown)] = V;
    });
    QObject::connect(Name, &QLineEdit::textChanged, &Window, [this](const QString& T) {
      if (!Filling) Names[static_cast<size_t>(Shown)] = T;
    });
    const std::vector<int> counts = Counts;
    const std::vector<QString> names = Names;
    AskBeforeEscapeDrops(Window, [this, counts, names] { return Counts != counts || Names != names; });
    Window.show();
  }

  void Show(int R) {
    Filling = true;
    Shown = R;
    Count->setValue(Counts[static_cast<size_t>(R)]);
    Name->setText(Names[static_cast<size_t>(R)]);
    Filling = false;
  }

  // The program's own values for the shown record (a read, a placing).
  void Program(int Value, const QString& Text) {
    Counts[static_cast<size_t>(Shown)] = Value;
    Names[static_cast<size_t>(Shown)] = Text;
    Show(Shown);
  }

  void ClickTab(int R) { QTest::mouseClick(Tabs, Qt::LeftButton, {}, Tabs->tabRect(R).center()); }
};

// A dialog of every kind of field, its edits read from its fields; a view
// option beside them.
struct TFieldsWindow {
  QDialog Window;
  QSpinBox* Spin = new QSpinBox(&Window);
  QLineEdit* Line = new QLineEdit(&Window);
  QCheckBox* Check = new QCheckBox(QStringLiteral("флаг"), &Window);
  QComboBox* Combo = new QComboBox(&Window);
  QPlainTextEdit* Text = new QPlainTextEdit(&Window);
  QTableWidget* Table = new QTableWidget(2, 2, &Window);
  QCheckBox* View = new QCheckBox(QStringLiteral("показывать всё"), &Window);
  QPushButton* Ok = new QPushButton(QStringLiteral("OK"), &Window);

  TFieldsWindow() {
    auto* layout = new QVBoxLayout(&Window);
    for (QWidget* w : std::initializer_list<QWidget*>{Spin, Line, Check, Combo, Text, Table, View, Ok}) layout->addWidget(w);
    Combo->addItems({QStringLiteral("а"), QStringLiteral("б")});
    for (int r = 0; r < 2; ++r) {
      Table->setItem(r, 0, new QTableWidgetItem(QStringLiteral("имя")));
      auto* tick = new QTableWidgetItem(QStringLiteral("опрос"));
      tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      tick->setCheckState(Qt::Unchecked);
      Table->setItem(r, 1, tick);
    }
    NotAnEdit(*View);
    AskBeforeFieldsDrop(Window);
    QObject::connect(Ok, &QPushButton::clicked, &Window, &QDialog::accept);
  }

  // Filled as an opener fills it, before it shows.
  void Fill() {
    Spin->setValue(5);
    Line->setText(QStringLiteral("12"));
    Check->setChecked(true);
    Combo->setCurrentIndex(1);
    Text->setPlainText(QStringLiteral("ATZ"));
    Table->item(0, 1)->setCheckState(Qt::Checked);
  }

  void Show() {
    Window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Window));
    Ok->setFocus();
  }
};

// A dialog of fields that rewrite what they show as the focus leaves them:
// a list with a text picks the item its text names, a hex field writes its
// digits in capitals.
struct TRewritingWindow {
  QDialog Window;
  QComboBox* Speed = new QComboBox(&Window);
  QLineEdit* Hex = new QLineEdit(&Window);
  QPushButton* Ok = new QPushButton(QStringLiteral("OK"), &Window);

  TRewritingWindow() {
    auto* layout = new QVBoxLayout(&Window);
    for (QWidget* w : std::initializer_list<QWidget*>{Speed, Hex, Ok}) layout->addWidget(w);
    Speed->setEditable(true);
    Speed->addItems({QStringLiteral("115200"), QStringLiteral("9600")});
    QObject::connect(Hex, &QLineEdit::editingFinished, Hex, [this] { Hex->setText(Hex->text().toUpper()); });
    AskBeforeFieldsDrop(Window);
    // Filled as the settings give them: the list's text names its second item.
    Speed->setEditText(QStringLiteral("9600"));
    Hex->setText(QStringLiteral("0a"));
    Window.show();
    QVERIFY(QTest::qWaitForWindowActive(&Window));
    Ok->setFocus();
  }

  QWidget* Field(int I) const { return I == 0 ? static_cast<QWidget*>(Speed) : Hex; }
};

bool InTable(const TTableWindow& W) {
  QWidget* focus = W.Window.focusWidget();
  return focus == W.Table || W.Table->isAncestorOf(focus);
}

}  // namespace

class WindowRulesTest : public QObject {
  Q_OBJECT

 private:
  static void Rows() {
    QTest::addColumn<int>("unused");
    QTest::newRow("every row in use") << 0;
    QTest::newRow("the last rows unused") << 3;
  }

 private slots:
  // Before the rule is installed (the functions run in this order): a
  // table takes Tab back round to its first cell, and the window check says so.
  void theCheckFindsATableTabCannotLeave_data() { Rows(); }
  void theCheckFindsATableTabCannotLeave() {
    QFETCH(int, unused);
    TTableWindow w(unused);
    w.Table->setFocus();
    const std::vector<windowcheck::TFinding> findings = windowcheck::CheckTabChain(w.Window);
    QVERIFY2(std::any_of(findings.begin(), findings.end(),
                         [](const windowcheck::TFinding& f) { return f.Problem.contains(QStringLiteral("cannot leave")); }),
             "the check passed a table Tab cannot leave");
  }

  // With the rule, the check passes; Tab from the last cell that takes the
  // cursor reaches the buttons, Shift+Tab from the first leaves backwards,
  // and Tab between cells still steps through them.
  void tabLeavesEveryTable_data() { Rows(); }
  void tabLeavesEveryTable() {
    QFETCH(int, unused);
    LetTabLeaveTables();
    TTableWindow w(unused);
    w.Table->setFocus();
    const std::vector<windowcheck::TFinding> findings = windowcheck::CheckTabChain(w.Window);
    QStringList lines;
    for (const windowcheck::TFinding& f : findings) lines << f.Line();
    QVERIFY2(findings.empty(), qPrintable(lines.join('\n')));

    const int lastRow = w.Table->rowCount() - 1 - unused;
    w.Table->setCurrentCell(0, 0);
    QTest::keyClick(w.Table, Qt::Key_Tab);
    QCOMPARE(w.Table->currentColumn(), 1);
    QVERIFY(InTable(w));
    w.Table->setCurrentCell(lastRow, w.Table->columnCount() - 1);
    QTest::keyClick(w.Table, Qt::Key_Tab);
    QCOMPARE(w.Window.focusWidget(), w.Import);
    QCOMPARE(w.Table->currentRow(), lastRow);
    w.Table->setFocus();
    w.Table->setCurrentCell(0, 0);
    QTest::keyClick(w.Table, Qt::Key_Backtab);
    QVERIFY(!InTable(w));
  }

  // A table with nothing to edit in it is one Tab stop: Tab from any of its
  // cells goes on to the next control (Shift+Tab to the one before), the
  // arrows move inside.
  void aTableWithNothingToEditIsOneTabStop() {
    LetTabLeaveTables();
    TTableWindow w(0);
    w.Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    w.Table->setFocus();
    w.Table->setCurrentCell(2, 1);
    QTest::keyClick(w.Table, Qt::Key_Down);
    QTest::keyClick(w.Table, Qt::Key_Right);
    QCOMPARE(w.Table->currentRow(), 3);
    QCOMPARE(w.Table->currentColumn(), 2);
    QTest::keyClick(w.Table, Qt::Key_Tab);
    QCOMPARE(w.Window.focusWidget(), w.Import);
    QCOMPARE(w.Table->currentRow(), 3);
    w.Table->setFocus();
    QTest::keyClick(w.Table, Qt::Key_Backtab);
    QVERIFY(!InTable(w));
    QVERIFY(w.Table->tabKeyNavigation());
  }

  // Tab in a cell being typed at the last cell: the text is kept and the
  // focus goes on, the editor does not start over at the first cell.
  void tabFromTheLastCellsEditorKeepsItsText() {
    LetTabLeaveTables();
    TTableWindow w(0);
    const int row = w.Table->rowCount() - 1;
    const int column = w.Table->columnCount() - 1;
    w.Table->setFocus();
    w.Table->setCurrentCell(row, column);
    w.Table->editItem(w.Table->item(row, column));
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(editor != nullptr);
    editor->setText(QStringLiteral("77"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(w.Table->item(row, column)->text(), QStringLiteral("77"));
    QCOMPARE(w.Window.focusWidget(), w.Import);
  }

  // {nothing edited, an edit} × Escape in a field typed in part, Escape, the
  // question answered «Нет» then «Да».
  void escapeAsksBeforeItDropsEdits() {
    TAnswers answers;
    QDialog window;
    auto* first = new QSpinBox(&window);
    auto* second = new QSpinBox(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    second->setValue(5);
    const int opened = first->value();
    AskBeforeEscapeDrops(window, [&] { return first->value() != opened; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Nothing edited: Escape closes at once, nothing asked.
    QTest::keyClick(first, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
    QVERIFY(answers.Asked.empty());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    first->setValue(9);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(second, Qt::Key_Backspace);
    QVERIFY(!second->hasAcceptableInput());
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    QVERIFY(second->hasAcceptableInput());
    QCOMPARE(second->text(), QStringLiteral("5"));
    QVERIFY(answers.Asked.empty());

    QTest::keyClick(second, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{1});
    QVERIFY(answers.AskedFlags[0] & mb::DefButton2);
    QVERIFY(window.isVisible());
    QCOMPARE(first->value(), 9);

    answers.Answer = mb::IdYes;
    QTest::keyClick(second, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{2});
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
  }

  // What was typed into a field since it took the focus, or since Return in
  // it: a valid number over a spin box's value, a text field retyped. The
  // first Escape gives the field back what it held (and what stores typed
  // values stores that again); nothing asks. The second asks.
  void escapeGivesBackWhatWasTyped_data() {
    QTest::addColumn<bool>("number");
    QTest::addColumn<bool>("returned");
    QTest::newRow("a number typed over the value") << true << false;
    QTest::newRow("a text retyped") << false << false;
    QTest::newRow("a number confirmed with Return") << true << true;
    QTest::newRow("a text confirmed with Return") << false << true;
  }
  void escapeGivesBackWhatWasTyped() {
    QFETCH(bool, number);
    QFETCH(bool, returned);
    TAnswers answers;
    QDialog window;
    auto* other = new QSpinBox(&window);
    auto* spin = new QSpinBox(&window);
    auto* line = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    for (QWidget* w : {static_cast<QWidget*>(other), static_cast<QWidget*>(spin), static_cast<QWidget*>(line)})
      layout->addWidget(w);
    spin->setRange(0, 1000);
    spin->setValue(100);
    line->setText(QStringLiteral("12"));
    // What the windows store as the user types.
    int stored = 100;
    QString storedText = line->text();
    connect(spin, &QSpinBox::valueChanged, &window, [&](int V) { stored = V; });
    connect(line, &QLineEdit::textEdited, &window, [&](const QString& T) { storedText = T; });
    AskBeforeEscapeDrops(window, [&] { return stored != 100 || storedText != QStringLiteral("12") || other->value() != 0; });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setValue(5);  // an edit in another field

    QWidget* field = number ? static_cast<QWidget*>(spin) : line;
    const QString shown = number ? spin->text() : line->text();
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, QStringLiteral("7"));
    QCOMPARE(number ? stored : storedText.toInt(), 7);
    if (returned) QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(window.isVisible());
    if (returned) {
      // Confirmed: it is the field's value now, and Escape asks.
      QCOMPARE(answers.Asked.size(), size_t{1});
      QCOMPARE(number ? spin->text() : line->text(), QStringLiteral("7"));
      return;
    }
    QVERIFY(answers.Asked.empty());
    QCOMPARE(number ? spin->text() : line->text(), shown);
    QCOMPARE(stored, 100);
    QCOMPARE(storedText, QStringLiteral("12"));
    QCOMPARE(other->value(), 5);
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{1});
    QVERIFY(window.isVisible());
  }

  // A field of a window that shows several records in turn, the focus in it
  // all along: {nothing typed, a number typed, a text typed} and then another
  // record shown (its tab clicked, one showing the very number typed too) or a
  // read filling the field; then Escape.
  // What the program put in is the field's value: Escape gives back nothing,
  // stores nothing, and asks only where the user's typing is kept.
  void escapeGivesBackOnlyWhatTheUserTyped_data() {
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("then");
    QTest::addColumn<std::vector<int>>("counts");
    QTest::addColumn<std::vector<QString>>("names");
    const std::vector<QString> names{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("the tab of another record") << true << QString() << "tab 1" << std::vector<int>{100, 10, 75} << names;
    QTest::newRow("a number typed, the tab of another record")
        << true << "42" << "tab 1" << std::vector<int>{42, 10, 75} << names;
    QTest::newRow("a number typed, the tab of a record of that number")
        << true << "75" << "tab 2" << std::vector<int>{75, 10, 75} << names;
    QTest::newRow("a number typed, a read filling the field")
        << true << "42" << "read" << std::vector<int>{55, 10, 75}
        << std::vector<QString>{QStringLiteral("P"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("a text typed, the tab of another record")
        << false << "Z" << "tab 1" << std::vector<int>{100, 10, 75}
        << std::vector<QString>{QStringLiteral("Z"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("a text typed, the tab of a record of that text")
        << false << "C" << "tab 2" << std::vector<int>{100, 10, 75}
        << std::vector<QString>{QStringLiteral("C"), QStringLiteral("B"), QStringLiteral("C")};
  }
  void escapeGivesBackOnlyWhatTheUserTyped() {
    QFETCH(bool, number);
    QFETCH(QString, typed);
    QFETCH(QString, then);
    QFETCH(std::vector<int>, counts);
    QFETCH(std::vector<QString>, names);
    TAnswers answers;
    TRecordsWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    QWidget* field = number ? static_cast<QWidget*>(w.Count) : w.Name;
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    if (!typed.isEmpty()) {
      QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
      QTest::keyClicks(field, typed);
    }
    if (then.startsWith(QStringLiteral("tab"))) {
      w.ClickTab(then.back().digitValue());
    } else {
      bool read = false;
      QTimer::singleShot(0, &w.Window, [&] {
        w.Program(55, QStringLiteral("P"));
        read = true;
      });
      QTRY_VERIFY(read);
    }
    QVERIFY(field->hasFocus());
    const QString shown = number ? w.Count->text() : w.Name->text();
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(w.Counts, counts);
    QCOMPARE(w.Names, names);
    if (typed.isEmpty()) {
      // Nothing of the user's to keep: the window closes as Escape closes it.
      QVERIFY(answers.Asked.empty());
      QVERIFY(!w.Window.isVisible());
      return;
    }
    QCOMPARE(answers.Asked.size(), size_t{1});
    QVERIFY(w.Window.isVisible());
    QCOMPARE(number ? w.Count->text() : w.Name->text(), shown);
  }

  // The focus back in a typed field from a question answered «Нет» (the
  // close box's, then Escape's own): the first Escape still gives back what
  // the field held before the typing, and asks nothing.
  void theFocusBackFromAQuestionStartsNoTyping() {
    TAnswers answers;
    answers.TakesFocus = true;
    TRecordsWindow w;
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    w.Count->setFocus();
    QTRY_VERIFY(w.Count->hasFocus());
    QTest::keyClick(w.Count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Count, QStringLiteral("7"));
    QVERIFY(!w.Window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{1});
    QTRY_VERIFY(w.Count->hasFocus());
    QCOMPARE(w.Count->text(), QStringLiteral("7"));
    QTest::keyClick(w.Count, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{1});
    QCOMPARE(w.Count->text(), QStringLiteral("100"));
    QCOMPARE(w.Counts[0], 100);

    // An edit elsewhere kept, Escape asks; «Нет», and the field typed again.
    w.Program(55, QStringLiteral("P"));
    QTest::keyClick(w.Count, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{2});
    QTRY_VERIFY(w.Count->hasFocus());
    QTest::keyClick(w.Count, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.Count, QStringLiteral("8"));
    QVERIFY(!w.Window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{3});
    QTRY_VERIFY(w.Count->hasFocus());
    QTest::keyClick(w.Count, Qt::Key_Escape);
    QCOMPARE(answers.Asked.size(), size_t{3});
    QCOMPARE(w.Count->text(), QStringLiteral("55"));
    QCOMPARE(w.Counts[0], 55);
    QVERIFY(w.Window.isVisible());
  }

  // A window whose edits are its fields, filled before it shows: closed at
  // once with nothing changed (a view option changed too); after a change of
  // any one field or cell the close box and Escape each ask, «Нет» keeping
  // the window and the change.
  void aChangeOfAnyFieldIsAsked_data() {
    QTest::addColumn<int>("edit");
    const char* names[] = {"nothing",         "a number",         "a text",        "a tick",
                           "a choice",        "a memo's text",    "a list's tick", "a list's cell",
                           "a row added",     "a cell being typed"};
    for (int i = 0; i < static_cast<int>(std::size(names)); ++i) QTest::newRow(names[i]) << i;
  }
  void aChangeOfAnyFieldIsAsked() {
    QFETCH(int, edit);
    TAnswers answers;
    TFieldsWindow w;
    w.Fill();
    w.Show();
    w.View->setChecked(true);
    switch (edit) {
      case 1: w.Spin->setValue(6); break;
      case 2: w.Line->setText(QStringLiteral("13")); break;
      case 3: w.Check->setChecked(false); break;
      case 4: w.Combo->setCurrentIndex(0); break;
      case 5: w.Text->setPlainText(QStringLiteral("ATZ\nAT&F")); break;
      case 6: w.Table->item(1, 1)->setCheckState(Qt::Checked); break;
      case 7: w.Table->item(1, 0)->setText(QStringLiteral("другое")); break;
      case 8: w.Table->insertRow(2); break;
      case 9:
        w.Table->setCurrentCell(1, 0);
        w.Table->setFocus();
        w.Table->editItem(w.Table->item(1, 0));
        QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr);
        break;
      default: break;
    }
    if (edit == 0) {
      QVERIFY(w.Window.windowHandle()->close());
      QVERIFY(answers.Asked.empty());
      return;
    }
    QVERIFY(!w.Window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{1});
    QVERIFY(w.Window.isVisible());
    if (edit != 9) {
      QTest::keyClick(w.Ok, Qt::Key_Escape);
      QCOMPARE(answers.Asked.size(), size_t{2});
      QVERIFY(w.Window.isVisible());
    }
    QCOMPARE(w.Spin->value(), edit == 1 ? 6 : 5);
  }

  // Each field of the window left alone, passed with Tab, or typed into and
  // then left with Tab, in every combination: Escape closes the window
  // unasked unless something was typed, what a field rewrote as the focus
  // left it being no edit.
  void aValueTheFocusRewritesIsNoEdit_data() {
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("hex");
    const char* ways[] = {"left alone", "passed with Tab", "typed into"};
    for (int speed = 0; speed < 3; ++speed)
      for (int hex = 0; hex < 3; ++hex)
        QTest::newRow(qPrintable(QStringLiteral("the list %1, the hex field %2").arg(ways[speed], ways[hex])))
            << speed << hex;
  }
  void aValueTheFocusRewritesIsNoEdit() {
    QFETCH(int, speed);
    QFETCH(int, hex);
    TAnswers answers;
    TRewritingWindow w;
    const int ways[] = {speed, hex};
    for (int i = 0; i < 2; ++i) {
      if (ways[i] == 0) continue;
      QWidget* field = w.Field(i);
      field->setFocus(Qt::TabFocusReason);
      QVERIFY(field->hasFocus());
      if (ways[i] == 2) QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QVERIFY(!field->hasFocus());
    }
    // The rewrites did happen.
    if (speed == 1) QCOMPARE(w.Speed->currentIndex(), 1);
    if (hex == 1) QCOMPARE(w.Hex->text(), QStringLiteral("0A"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    const bool typed = speed == 2 || hex == 2;
    QCOMPARE(answers.Asked.size(), size_t{typed ? 1u : 0u});
    QCOMPARE(w.Window.isVisible(), typed);
  }

  // Return in any field of a window whose edits are its fields confirms
  // that field only: the window stays, its button not pressed; Return on
  // the focused button presses it.
  void returnInAFieldConfirmsTheFieldOnly() {
    TAnswers answers;
    TFieldsWindow w;
    w.Fill();
    w.Show();
    QVERIFY(QTest::qWaitForWindowActive(&w.Window));
    bool accepted = false;
    QObject::connect(&w.Window, &QDialog::accepted, &w.Window, [&] { accepted = true; });
    for (QWidget* field : std::initializer_list<QWidget*>{w.Spin, w.Line, w.Check, w.Combo}) {
      field->setFocus(Qt::TabFocusReason);
      if (field == w.Spin || field == w.Line) QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
      QVERIFY2(w.Window.isVisible() && !accepted, qPrintable(field->metaObject()->className()));
    }
    QCOMPARE(w.Spin->value(), 7);
    w.Ok->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.Ok, Qt::Key_Return);
    QVERIFY(accepted);
    QVERIFY(answers.Asked.empty());
  }

  // What the program puts into the fields while the window shows (a read
  // from the controller), once it says so, is no edit: the window closes
  // at once. A change after it is asked as before.
  void whatTheProgramFilledIsNoEdit() {
    TAnswers answers;
    TFieldsWindow w;
    w.Show();
    w.Spin->setValue(40);
    w.Line->setText(QStringLiteral("прочитано"));
    NoteFilled(w.Window);
    QVERIFY(w.Window.windowHandle()->close());
    QVERIFY(answers.Asked.empty());
    w.Show();
    QCOMPARE(w.Spin->value(), 40);
    w.Spin->setValue(41);
    QVERIFY(!w.Window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{1});
  }

  // The close box as the window manager asks for it: nothing edited, the
  // window closes; an edit, it asks: «Нет» keeps the window and the edit,
  // «Да» closes it as Escape's «Да» does.
  void theCloseBoxAsksAsEscapeDoes() {
    TAnswers answers;
    QDialog window;
    auto* spin = new QSpinBox(&window);
    (new QVBoxLayout(&window))->addWidget(spin);
    AskBeforeEscapeDrops(window, [&] { return spin->value() != 0; });
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(window.windowHandle()->close());
    QVERIFY(!window.isVisible());
    QVERIFY(answers.Asked.empty());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    spin->setValue(3);
    QVERIFY(!window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{1});
    QVERIFY(answers.AskedFlags[0] & mb::DefButton2);
    QVERIFY(window.isVisible());
    QCOMPARE(spin->value(), 3);
    answers.Answer = mb::IdYes;
    QVERIFY(window.windowHandle()->close());
    QCOMPARE(answers.Asked.size(), size_t{2});
    QVERIFY(!window.isVisible());
    QCOMPARE(window.result(), int(QDialog::Rejected));
  }
};

QTEST_MAIN(WindowRulesTest)
#include "window_rules_test.moc"
