// The sender frames tree: its rows and cells, entries through the model,
// add, delete and drops as the user makes them, and the cycle's marks.
#include <QAction>
#include <QBrush>
#include <QFont>
#include <QMenu>
#include <QtTest>

#include "scripts/frame_cells.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"

namespace {

// Three Send frames, two Connect frames, and nothing in sections 2 and 3, so the tests have both
// filled and empty sections to work on. Requests are held as hex text: "31" is the byte 0x31 and
// shows in the cell as "1".
TOkvSender SampleSender() {
  TOkvSender s;
  for (int i = 0; i < 3; ++i) {
    TOkvSenderFrame f;
    f.Request = "3" + std::to_string(i + 1);  // "1", "2", "3"
    // Stored in units of 50: 2, 4 and 6 show in the cells as 100, 200 and 300.
    f.Timeout = 2 * (i + 1);
    // A frame reference keeps the section in its top two bits and the zero-based frame index in
    // the low six. 0xC0 is section 3, index 0, and the Break cell shows it as 1.
    f.BreakFrame = 0xC0 + i;
    s.SendFrames.push_back(f);
  }
  TOkvSenderFrame c;
  c.Request = "4331";  // "C1"
  s.ConnectFrames = {c, c};
  s.ConnectFrames[1].Request = "4332";  // "C2"
  // The cycle runs from section 1 index 0 (0x40) to index 1 (0x41), and its data frame is the
  // second one. The third Send frame stays outside, which the colour checks rely on.
  s.CircleFirst = 0x40;
  s.CircleLast = 0x41;
  s.DataFrame = 0x41;
  return s;
}

// Reads the displayed text of one column down a section, so the comparisons cover row order and
// formatting together. A section without frames gives an empty list.
QStringList Column(const TFramesTreeFrame& frame, int section, int column) {
  QStringList out;
  const QModelIndex parent = frame.Model()->SectionIndex(section);
  for (int r = 0; r < frame.Model()->rowCount(parent); ++r)
    out << frame.Model()->index(r, column, parent).data().toString();
  return out;
}

}  // namespace

// Qt Test runs each private slot as a separate test. Each one builds its own sender and frame, so
// edits made in one cannot reach another.
class TFramesTreeFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsAndCells() {
    TOkvSender s = SampleSender();
    TFramesTreeFrame frame;
    // The frame works on this sender through a pointer. The sender is declared first so that it is
    // destroyed after the frame.
    frame.SenderData = &s;
    frame.RebuildTree();
    TSenderFramesModel* m = frame.Model();
    QCOMPARE(m->rowCount(), 4);
    QCOMPARE(m->SectionIndex(2).data().toString(), QStringLiteral("Disconnect"));
    QCOMPARE(Column(frame, 1, sender_cell::Section), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(frame, 1, sender_cell::Timeout), (QStringList{"100", "200", "300"}));
    QCOMPARE(Column(frame, 1, sender_cell::Break), (QStringList{"1", "2", "3"}));
    QCOMPARE(Column(frame, 1, sender_cell::Request), (QStringList{"1", "2", "3"}));
    QVERIFY(!(m->flags(m->SectionIndex(1)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->FrameIndex(1, 0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->FrameIndex(1, 0, sender_cell::Answer)) & Qt::ItemIsEditable);
    QVERIFY(frame.FramesVSTree()->isExpanded(m->SectionIndex(1)));
    // The pointer is to the sender's own vector, not to a copy. Sections are numbered 0 to 3, so 4
    // gives null.
    QCOMPARE(frame.GetSectionFrames(1), &s.SendFrames);
    QVERIFY(frame.GetSectionFrames(4) == nullptr);

    // The sending cycle in blue, its data frame bold as well.
    QCOMPARE(m->FrameIndex(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::blue));
    QVERIFY(!m->FrameIndex(1, 0).data(Qt::FontRole).isValid());
    QVERIFY(m->FrameIndex(1, 1).data(Qt::FontRole).value<QFont>().bold());
    QVERIFY(!m->FrameIndex(1, 2).data(Qt::ForegroundRole).isValid());
  }

  void entries() {
    TOkvSender s = SampleSender();
    TFramesTreeFrame frame;
    frame.SenderData = &s;
    frame.RebuildTree();
    TSenderFramesModel* m = frame.Model();
    // Number 65 would need index 64, which does not fit in six bits. The stored reference stays
    // 0xC0 although setData returns true, so that result alone does not prove a change.
    QVERIFY(m->setData(m->FrameIndex(1, 0, sender_cell::Break), QStringLiteral("65"), Qt::EditRole));
    QCOMPARE(s.SendFrames[0].BreakFrame, 0xC0);
    // 120 is not a multiple of 50: it is stored as 2 and reads back as 100.
    QVERIFY(m->setData(m->FrameIndex(1, 0, sender_cell::Timeout), QStringLiteral("120"), Qt::EditRole));
    QCOMPARE(s.SendFrames[0].Timeout, 2);
    QCOMPARE(m->FrameIndex(1, 0, sender_cell::Timeout).data().toString(), QStringLiteral("100"));
    // "$0D" in the typed text stands for one byte, so five characters become the three bytes 41 54
    // 0D.
    QVERIFY(m->setData(m->FrameIndex(1, 0, sender_cell::Request), QStringLiteral("AT$0D"), Qt::EditRole));
    QCOMPARE(s.SendFrames[0].Request, std::string("41540D"));
    // Too long for the record: refused, nothing written.
    QVERIFY(!m->setData(m->FrameIndex(1, 0, sender_cell::Answer), QString(65, QLatin1Char('x')), Qt::EditRole));
    QVERIFY(s.SendFrames[0].Answer.empty());
    QVERIFY(!m->setData(m->SectionIndex(1).siblingAtColumn(1), QStringLiteral("5"), Qt::EditRole));
  }

  void addAndDelete() {
    TOkvSender s = SampleSender();
    TFramesTreeFrame frame;
    frame.SenderData = &s;
    frame.RebuildTree();
    TSenderFramesModel* m = frame.Model();
    QTreeView* tree = frame.FramesVSTree();

    // With no current row there is no section to add to and no frame to delete.
    tree->setCurrentIndex(QModelIndex());
    frame.FramesPopupMenuPopup();
    QVERIFY(!frame.AddFrameItem()->isEnabled());
    QVERIFY(!frame.DelFrameItem()->isEnabled());

    tree->setCurrentIndex(m->SectionIndex(3));  // an empty section's node
    frame.FramesPopupMenuPopup();
    QVERIFY(frame.AddFrameItem()->isEnabled());
    frame.AddFrameItemClick();
    QCOMPARE(s.BreakFrames.size(), size_t{1});
    QCOMPARE(Column(frame, 3, sender_cell::Break), (QStringList{"1"}));
    QCOMPARE(tree->currentIndex(), m->FrameIndex(3, 0));

    tree->setCurrentIndex(m->FrameIndex(1, 1));  // before the focused frame
    // The new frame has an empty request and takes row 1, moving "2" and "3" down by one.
    frame.AddFrameItemClick();
    QCOMPARE(Column(frame, 1, sender_cell::Request), (QStringList{"1", "", "2", "3"}));

    tree->setCurrentIndex(m->FrameIndex(1, 3));
    frame.DelFrameItemClick();  // the last: the previous one is selected
    QCOMPARE(Column(frame, 1, sender_cell::Request), (QStringList{"1", "", "2"}));
    QCOMPARE(tree->currentIndex(), m->FrameIndex(1, 2));
    tree->setCurrentIndex(m->FrameIndex(1, 1));
    frame.DelFrameItemClick();  // the next one is selected
    QCOMPARE(tree->currentIndex(), m->FrameIndex(1, 1));
    // The row number is the same before and after the deletion, so only the request text shows
    // that the next frame moved up into it.
    QCOMPARE(tree->currentIndex().siblingAtColumn(sender_cell::Request).data().toString(), QStringLiteral("2"));
    tree->setCurrentIndex(m->SectionIndex(1));
    frame.DelFrameItemClick();  // a section node: nothing
    QCOMPARE(s.SendFrames.size(), size_t{2});
  }

  void drops() {
    TOkvSender s = SampleSender();
    TFramesTreeFrame frame;
    frame.SenderData = &s;
    frame.RebuildTree();
    TSenderFramesModel* m = frame.Model();
    frame.FramesVSTreeDragDrop(m->FrameIndex(1, 2), m->FrameIndex(1, 0), false);
    QCOMPARE(Column(frame, 1, sender_cell::Request), (QStringList{"3", "1", "2"}));
    // Dragged down, the frame lands after its target: "3" leaves row 0 and ends in row 2. Dragged
    // up, as above, it lands before the target.
    frame.FramesVSTreeDragDrop(m->FrameIndex(1, 0), m->FrameIndex(1, 2), false);
    QCOMPARE(Column(frame, 1, sender_cell::Request), (QStringList{"1", "2", "3"}));

    frame.FramesVSTreeDragDrop(m->FrameIndex(0, 1), m->SectionIndex(3), true);  // Ctrl: Connect keeps it
    QCOMPARE(Column(frame, 3, sender_cell::Request), (QStringList{"C2"}));
    QCOMPARE(Column(frame, 0, sender_cell::Request), (QStringList{"C1", "C2"}));
    frame.FramesVSTreeDragDrop(m->FrameIndex(0, 1), m->SectionIndex(3), false);
    QCOMPARE(Column(frame, 3, sender_cell::Request), (QStringList{"C2", "C2"}));
    QCOMPARE(Column(frame, 0, sender_cell::Request), (QStringList{"C1"}));
    // Both Break frames read "C2", so the cells cannot tell the moved one from the earlier copy.
    // This pins the current row after the drop.
    QCOMPARE(frame.FramesVSTree()->currentIndex(), m->FrameIndex(3, 0));
    frame.FramesVSTreeDragDrop(m->SectionIndex(1), m->FrameIndex(1, 0), false);  // section rows are not dragged
    QCOMPARE(s.SendFrames.size(), size_t{3});
  }

  void ownerMayReplaceThePopupHandler() {
    TOkvSender s = SampleSender();
    TFramesTreeFrame frame;
    frame.SenderData = &s;
    frame.RebuildTree();
    int calls = 0;
    frame.OnPopup = [&] { ++calls; };
    // Emitting the signal directly runs the handler without opening a menu, and the count is ready
    // on the next line.
    emit frame.FramesPopupMenu()->aboutToShow();
    QCOMPARE(calls, 1);
  }
};

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TFramesTreeFrameTest)
#include "frames_tree_frame_test.moc"
