// The in-place list editor of the frames trees: its life cycle through the
// keys, focus moving into its open list, an edit that changes nothing, the
// last row, the combo-box link of its own, the link bookkeeping messages and
// the column widths.
#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/vst_editor.h"

namespace {

// Each interval code equals its frame's index, so the tests know what a row holds before an edit
// and can tell a write from no write.
TOkvSender ThreeSendFrames() {
  TOkvSender s;
  for (int i = 0; i < 3; ++i) {
    TOkvSenderFrame f;
    f.IntervalCode = i;  // shown 0, 10, 50
    f.BreakFrame = 0xC0;
    s.SendFrames.push_back(f);
  }
  return s;
}

// The sender is declared before the frame that points to it. Members are destroyed in reverse
// order, so the frame is gone before the data it refers to.
struct Tree {
  TOkvSender sender = ThreeSendFrames();
  TFramesTreeFrame frame;
  Tree() {
    frame.SenderData = &sender;
    frame.RebuildTree();
    frame.resize(900, 300);
    // The tree has to be on screen because isVisible() is true only when the parents are shown
    // too, and several tests ask that of the editors.
    frame.show();
  }
  QModelIndex Cell(int i) const { return frame.Model()->FrameIndex(1, i, sender_cell::Interval); }
  TQZComboEdit* Combo() const { return frame.ComboEditor(); }
  bool Editing() const { return frame.FramesVSTree()->IsEditing(); }
  // The cell becomes current before it is opened, so a key that ends the edit moves from this row.
  void Edit(int i) {
    frame.FramesVSTree()->setCurrentIndex(Cell(i));
    frame.FramesVSTree()->edit(Cell(i));
  }
};

}  // namespace

// Qt Test runs each private slot as one test. The fixtures are locals of the slots, so no edit
// carries over from one test to the next.
class TVSTEditorTest : public QObject {
  Q_OBJECT

 private slots:
  void enterStoresTheItemAndMovesDown() {
    Tree t;
    t.Edit(0);
    QVERIFY(t.Editing());
    QVERIFY(t.Combo()->isVisible());
    QCOMPARE(t.Combo()->currentText(), QStringLiteral("0"));  // loaded with the cell's text
    // The combo index doubles as the interval code: row 0 starts at 0, so a stored 3 can only come
    // from this choice.
    t.Combo()->setCurrentIndex(3);
    QTest::keyClick(t.Combo(), Qt::Key_Return);
    QVERIFY(!t.Editing());
    QVERIFY(!t.Combo()->isVisible());
    QCOMPARE(t.sender.SendFrames[0].IntervalCode, 3);
    // Both sides are taken at column 0, so the check covers the row and its parent, not the column
    // that became current.
    QCOMPARE(t.frame.FramesVSTree()->currentIndex().siblingAtColumn(0), t.Cell(1).siblingAtColumn(0));
    QCOMPARE(t.Combo()->parentWidget(), t.frame.FramesVSTree());  // back at home
  }

  // The three edits share one tree. Row 1 goes from 1 to 0 with Down, then from 0 to 2 with Up,
  // while row 2 keeps its 2 although 0 was picked before Escape.
  void downAndUpMoveEscapeCancels() {
    Tree t;
    t.Edit(1);
    t.Combo()->setCurrentIndex(0);
    QTest::keyClick(t.Combo(), Qt::Key_Down);
    QCOMPARE(t.sender.SendFrames[1].IntervalCode, 0);
    QCOMPARE(t.frame.FramesVSTree()->currentIndex().row(), 2);

    t.Edit(1);
    t.Combo()->setCurrentIndex(2);
    QTest::keyClick(t.Combo(), Qt::Key_Up);
    QCOMPARE(t.sender.SendFrames[1].IntervalCode, 2);
    QCOMPARE(t.frame.FramesVSTree()->currentIndex().row(), 0);

    t.Edit(2);
    t.Combo()->setCurrentIndex(0);
    QTest::keyClick(t.Combo(), Qt::Key_Escape);
    QVERIFY(!t.Editing());
    QCOMPARE(t.sender.SendFrames[2].IntervalCode, 2);  // nothing written
  }

  void endEditWithoutChangeWritesNothing() {
    Tree t;
    // The spy is attached before the edit opens, so a write made while loading the editor would be
    // counted as well.
    QSignalSpy written(t.frame.Model(), &QAbstractItemModel::dataChanged);
    t.Edit(1);
    QTest::keyClick(t.Combo(), Qt::Key_Return);
    QVERIFY(!t.Editing());
    QCOMPARE(written.count(), 0);
  }

  void enterOnTheLastRow() {
    Tree t;
    t.Edit(2);
    t.Combo()->setCurrentIndex(1);
    QTest::keyClick(t.Combo(), Qt::Key_Return);
    QVERIFY(!t.Editing());
    QCOMPARE(t.sender.SendFrames[2].IntervalCode, 1);
    QCOMPARE(t.frame.FramesVSTree()->currentIndex().row(), 2);  // no next row to go to
  }

  void focusIntoTheOpenListKeepsTheEdit() {
    Tree t;
    t.Edit(0);
    t.Combo()->showPopup();
    QVERIFY(t.Combo()->DroppedDown());
    // The focus events are sent by hand, so the result does not depend on which window really has
    // the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(t.Combo(), &out);
    QVERIFY(t.Editing());
    t.Combo()->hidePopup();
    QFocusEvent leave(QEvent::FocusOut, Qt::OtherFocusReason);  // leaving the tree ends the edit
    // The pick differs from the stored 0, which shows that losing the focus stores the value and
    // does not merely close the editor.
    t.Combo()->setCurrentIndex(1);
    QApplication::sendEvent(t.Combo(), &leave);
    QVERIFY(!t.Editing());
    QCOMPARE(t.sender.SendFrames[0].IntervalCode, 1);
  }

  void comboLinkWithUnknownTextSelectsNothing() {
    Tree t;
    std::shared_ptr<IVTEditLink> link;
    t.frame.Editor()->CreateComboLink(link, QStringLiteral("25"));
    QCOMPARE(t.Combo()->currentIndex(), -1);
    QVERIFY(t.frame.Editor()->ActiveLink() != nullptr);
    link.reset();
    QVERIFY(t.frame.Editor()->ActiveLink() == nullptr);  // released with its last reference
  }

  void linkBookkeepingMessages() {
    dialogtest::TRecordingUi ui;
    // The editor is declared ahead of both links, which hold its address, so it outlives them.
    TVSTEditor editor;
    TVSTEditorLink a(&editor, TVSTEditorLink::kComboBox);
    editor.SetLink(nullptr);
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(ui.Shown[0].Text), QStringLiteral("TVSTEditor: Failure in SetLink (must not be nil)!"));
    editor.SetLink(&a);
    TVSTEditorLink b(&editor, TVSTEditorLink::kComboBox);
    // A second link is refused while the first is active, and the first stays in place.
    editor.SetLink(&b);
    QCOMPARE(ui.Shown.size(), size_t{2});
    QCOMPARE(QString::fromStdString(ui.Shown[1].Text), QStringLiteral("TVSTEditor: Failure in SetLink (must be nil)!"));
    QCOMPARE(editor.ActiveLink(), &a);
    // Without the editor of its kind a link does not start.
    QTreeView tree;
    QStandardItemModel model(1, 1);
    tree.setModel(&model);
    QVERIFY(!a.PrepareEdit(&tree, model.index(0, 0), 0));
  }

  void numericLinkWritesTheValueAsShown() {
    QTreeView tree;
    QStandardItemModel model(2, 1);
    tree.setModel(&model);
    auto* delegate = new TVTEditDelegate(&tree);
    tree.setItemDelegate(delegate);
    TVSTEditor editor(&tree);
    auto* num = new TQZNumEdit(&tree);
    // The C locale fixes the decimal point, so the expected "43.50" holds on a machine with any
    // regional settings.
    num->setLocale(QLocale::c());
    num->hide();
    int ownerChanges = 0;
    // The handler is set before the editor is handed over, since the end of the test expects it to
    // work again after the edit.
    num->OnChange = [&] { ++ownerChanges; };
    editor.SetNumEditor(num);
    delegate->OnCreateEditor = [&](const QModelIndex&) {
      std::shared_ptr<IVTEditLink> link;
      editor.CreateNumLink(link, 42);
      return link;
    };
    tree.show();
    tree.setCurrentIndex(model.index(0, 0));
    tree.edit(model.index(0, 0));
    QCOMPARE(num->Value(), 42.0);
    QVERIFY(num->isVisible());
    num->SetValue(43.5);
    QTest::keyClick(num, Qt::Key_Return);
    QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("43.50"));
    QCOMPARE(tree.currentIndex(), model.index(1, 0));
    QCOMPARE(num->parentWidget(), &tree);  // back at home
    // The count is taken after the edit, so only the rise caused by the next change matters: one
    // call, neither none nor two.
    const int before = ownerChanges;
    num->SetValue(7);  // after the edit the editor's own handler is back alone
    QCOMPARE(ownerChanges, before + 1);
  }

  void comboBoxLinkWritesFirstThreeColumnsOnly() {
    QTreeView tree;
    QStandardItemModel model(1, 4);
    tree.setModel(&model);
    tree.show();
    // Column 1 lies within the first three and column 3 is the fourth, so the same steps must
    // write "B" in one and leave the other empty. EndEdit returns true for both.
    for (int column : {1, 3}) {
      TComboBoxEditLink link;
      link.ComboBox()->addItems({QStringLiteral("A"), QStringLiteral("B")});
      QVERIFY(link.PrepareEdit(&tree, model.index(0, 0), column));
      QCOMPARE(link.ComboBox()->currentIndex(), 0);
      QVERIFY(link.BeginEdit());
      link.ComboBox()->setCurrentIndex(1);
      QVERIFY(link.EndEdit());
      QVERIFY(link.EndEdit());  // a second end does nothing
    }
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("B"));
    QVERIFY(model.index(0, 3).data().toString().isEmpty());
  }

  void columnWidths() {
    Tree t;
    QTreeView* tree = t.frame.FramesVSTree();
    // The formula gives 80, 64 and 80 - 32 - 8 = 40.
    for (int c = 0; c < 3; ++c) tree->setColumnWidth(c, 80 - 16 * c - 8 * (c == 2));
    QVERIFY(t.frame.GetColumnWidths().startsWith(QStringLiteral("80;64;40;")));
    tree->setColumnWidth(1, 33);
    // An entry that is no number still takes up its place: "x" leaves the second column at 33, and
    // 60 goes to the third.
    t.frame.SetColumnWidths(QStringLiteral("81;x;60"));
    QCOMPARE(tree->columnWidth(0), 81);
    QCOMPARE(tree->columnWidth(1), 33);
    QCOMPARE(tree->columnWidth(2), 60);
  }
};

// The macro supplies a main() with a QApplication, which widgets need. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TVSTEditorTest)
#include "vst_editor_test.moc"
