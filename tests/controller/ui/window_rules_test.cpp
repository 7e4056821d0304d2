// The rules every window of the program follows, on small windows of the
// test's own: Tab leaves a table at its last cell (and the window check finds
// a table it cannot leave), and Escape in a window that keeps more than a
// field's work gives a field typed in part its value back, then asks before
// it drops the edits, «Нет» the default.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/window_check.h"
#include "controller/ui/escape_key.h"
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
    return Answer;
  }
  int Answer = mb::IdNo;
  std::vector<std::string> Asked;
  std::vector<unsigned> AskedFlags;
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
};

QTEST_MAIN(WindowRulesTest)
#include "window_rules_test.moc"
