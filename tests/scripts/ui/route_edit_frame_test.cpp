// The route frames tree of the debugging window: rows of all variants with
// route-wide numbers, comments of Connect frames, entries by the hex switch,
// add, delete, drops and the address change.
#include <QAction>
#include <QtTest>

#include "app/frame_helpers.h"
#include "app/ui/dialog_test_support.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/route_edit_frame.h"

namespace {

// Two variants with 2 and 3 frames: variant 1 Connect a, b; variant 2
// Connect c, Disconnect d, Break e. Frame a is an ASCII controller frame.
struct RouteTree {
  TRouteEditFrame frame;
  // Only the input for SetRoute. The tests look at frames through Store, which asks the frame
  // widget for its list, so edits are checked where the widget keeps them.
  TOkvRouteFrameList frames;
  RouteTree() {
    TOkvRouteArray variants(2);
    // Requests are stored as hex text and shown as characters, with control bytes written as $ and
    // two digits. Frames a to e therefore appear in the tree as "/0102A5!00$0D$0A", "A", "B", "C"
    // and "D"; the tests name the last one D.
    const char* requests[] = {"2F3031303241352130300D0A", "41", "42", "43", "44"};
    for (int i = 0; i < 5; ++i) {
      TOkvRouteFrame f = DefaultRouteFrame();
      f.Request = requests[i];
      f.Answer = i == 0 ? "2F3032303141352130300D0A" : "";
      // Break targets are zero-based positions in the route's frame list, so 4 is the fifth frame
      // and the tree shows it as 5.
      f.BreakFrame = 4;  // all break to frame e
      frames.AddFrame(f);
    }
    // The sections hold indexes into the frame list and not frames. Here they run 0 to 4 in tree
    // order, so a frame's shown number is its index plus one.
    variants[0].Connect = {0, 1};
    variants[1].Connect = {2};
    variants[1].Disconnect = {3};
    variants[1].Break = {4};
    frame.SetRoute(variants, frames);
  }
  TRouteFramesModel* M() const { return frame.Model(); }
  QString Cell(TRouteFramePlace p, int column) const { return M()->FrameIndex(p, column).data().toString(); }
  // Walks variants, then the three sections of each, then their rows, and collects the displayed
  // requests. One comparison thus covers the order across the whole route, though not where one
  // section ends and the next begins.
  QStringList Order() const {
    QStringList out;
    for (int v = 0; v < M()->rowCount(); ++v)
      for (int s = 0; s < 3; ++s) {
        const QModelIndex section = M()->SectionIndex(v, s);
        for (int r = 0; r < M()->rowCount(section); ++r)
          out << M()->index(r, route_cell::Request, section).data().toString();
      }
    return out;
  }
  // Goes from a place in the tree to the section's index list and from there to the stored frame.
  // The reference is writable, so a test can change a frame behind the model's back. The place
  // must exist, as nothing here checks the bounds.
  TFrameStore& Store(TRouteFramePlace p) {
    return *frame.Frames()->GetFrame(RouteSectionList(frame.Variants[static_cast<size_t>(p.Variant)], p.Section)
                                         [static_cast<size_t>(p.Index)]);
  }
};

}  // namespace

class TRouteEditFrameTest : public QObject {
  Q_OBJECT

 private slots:
  void rowsNumbersAndComments() {
    RouteTree t;
    TRouteFramesModel* m = t.M();
    QCOMPARE(m->rowCount(), 2);
    QCOMPARE(m->VariantIndex(1).data().toString(), QStringLiteral("Вариант 2"));
    QCOMPARE(m->SectionIndex(1, rsBreak).data().toString(), QStringLiteral("Break"));
    QVERIFY(m->VariantIndex(0).data(Qt::FontRole).value<QFont>().bold());
    // Numbering does not restart per variant: two frames in variant 1 make the first of variant 2
    // number 3, and its Break frame is 3 + 1 + 1 = 5.
    QCOMPARE(t.Cell({1, rsConnect, 0}, route_cell::Number), QStringLiteral("3"));  // numbered from 3
    QCOMPARE(t.Cell({1, rsBreak, 0}, route_cell::Number), QStringLiteral("5"));
    QCOMPARE(t.Cell({0, rsConnect, 0}, route_cell::Speed), QStringLiteral("9600"));
    QCOMPARE(t.Cell({0, rsConnect, 0}, route_cell::Limiter), QStringLiteral("FF"));
    QCOMPARE(t.Cell({0, rsConnect, 0}, route_cell::Break), QStringLiteral("5"));
    QVERIFY(!t.Cell({0, rsConnect, 0}, route_cell::Comment).isEmpty());  // an ASCII controller frame described
    QVERIFY(t.Cell({1, rsDisconnect, 0}, route_cell::Comment).isEmpty());
    QVERIFY(t.Cell({1, rsBreak, 0}, route_cell::Comment).isEmpty());
    // The number follows from the position and the comment from the frame's content, so neither
    // can be typed in, while the answer can. Section rows have no editable cells either.
    QVERIFY(!(m->flags(m->FrameIndex({0, rsConnect, 0}, route_cell::Number)) & Qt::ItemIsEditable));
    QVERIFY(!(m->flags(m->FrameIndex({0, rsConnect, 0}, route_cell::Comment)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->FrameIndex({0, rsConnect, 0}, route_cell::Answer)) & Qt::ItemIsEditable);
    QVERIFY(!(m->flags(m->SectionIndex(0, 0).siblingAtColumn(1)) & Qt::ItemIsEditable));
    // The saved widths carry one semicolon per column, the last one included.
    QCOMPARE(t.frame.GetColumnWidths().count(QLatin1Char(';')), route_cell::kColumns);
  }

  void entriesFollowTheHexSwitch() {
    RouteTree t;
    // This index is used again after the edit and after the hex switch, which works only as long
    // as neither resets the model nor moves rows.
    const QModelIndex cell = t.M()->FrameIndex({0, rsConnect, 1}, route_cell::Request);
    // With the hex switch off, $ and two digits stand for one byte, so "AT$0D" is stored as 41 54
    // 0D. The switch changes only how the text is shown and entered; the stored form stays hex.
    QVERIFY(t.M()->setData(cell, QStringLiteral("AT$0D"), Qt::EditRole));
    QCOMPARE(t.Store({0, rsConnect, 1}).Request, std::string("41540D"));
    QCOMPARE(cell.data().toString(), QStringLiteral("AT$0D"));
    t.frame.SetHexMode(true);
    QCOMPARE(cell.data().toString(), QStringLiteral("41540D"));
    QVERIFY(t.M()->setData(t.M()->FrameIndex({0, rsConnect, 1}, route_cell::Timeout), QStringLiteral("125"),
                           Qt::EditRole));
    // The timeout is stored in coarser steps than it is typed: 125 is accepted and kept as 2.
    QCOMPARE(t.Store({0, rsConnect, 1}).Timeout, 2);
    // A refused entry makes setData return false and leaves the stored field as it was.
    QVERIFY(!t.M()->setData(t.M()->FrameIndex({0, rsConnect, 1}, route_cell::Repeats), QStringLiteral("300"),
                            Qt::EditRole));
    QCOMPARE(t.Store({0, rsConnect, 1}).Repeats, 1);
  }

  void addDeleteAndDrop() {
    RouteTree t;
    TRouteFramesModel* m = t.M();
    TFramesView* tree = t.frame.FramesVSTree();
    tree->setCurrentIndex(m->VariantIndex(1));  // a variant row: its Connect section
    t.frame.AddItemClick();
    // The new empty frame goes to the end of variant 2's Connect section, after "B". It takes
    // index 3, so C and D move up by one.
    QCOMPARE(t.Order(), (QStringList{"/0102A5!00$0D$0A", "A", "B", "", "C", "D"}));
    QCOMPARE(t.Cell({1, rsBreak, 0}, route_cell::Number), QStringLiteral("6"));
    // Inserting a frame renumbers the break targets too: 4 becomes 5. Without that, frame a would
    // silently break to C.
    QCOMPARE(t.Store({0, rsConnect, 0}).BreakFrame, 5);  // still frame D
    QVERIFY(tree->isExpanded(m->SectionIndex(1, rsConnect)));

    tree->setCurrentIndex(m->FrameIndex({1, rsConnect, 1}));
    // Opening the menu is what works out which items are enabled, so it has to run after the
    // current row is set and before the check.
    t.frame.FramesPopupMenuPopup();
    QVERIFY(t.frame.DelItem()->isEnabled());
    t.frame.DelItemClick();
    QCOMPARE(t.Order(), (QStringList{"/0102A5!00$0D$0A", "A", "B", "C", "D"}));
    // Deleting is the mirror case: D drops back to index 4 and the target follows.
    QCOMPARE(t.Store({0, rsConnect, 0}).BreakFrame, 4);

    // Dropping a frame on a variant row puts it first in that variant's Connect section.
    t.frame.FramesVSTreeDragDrop(m->FrameIndex({1, rsBreak, 0}), m->VariantIndex(0), false);
    // D leaves variant 2's Break section and becomes index 0, which pushes the other four up by
    // one. Frame a is now the second row of variant 1, so the next lines address it as {0,
    // rsConnect, 1}.
    QCOMPARE(t.Order(), (QStringList{"D", "/0102A5!00$0D$0A", "A", "B", "C"}));
    QCOMPARE(t.Store({0, rsConnect, 1}).BreakFrame, 0);  // follows D to its new number
    // Onto a frame row: right after it, with Ctrl a copy.
    t.frame.FramesVSTreeDragDrop(m->FrameIndex({0, rsConnect, 1}), m->FrameIndex({1, rsDisconnect, 0}), true);
    QCOMPARE(t.Order(), (QStringList{"D", "/0102A5!00$0D$0A", "A", "B", "C", "/0102A5!00$0D$0A"}));
    // The copy becomes the current row, so a following menu command acts on it and not on the
    // dragged original.
    QCOMPARE(tree->currentIndex(), m->FrameIndex({1, rsDisconnect, 1}));
  }

  void changeAddress() {
    dialogtest::TRecordingUi ui;
    RouteTree t;
    TRouteFramesModel* m = t.M();
    TFramesView* tree = t.frame.FramesVSTree();
    tree->setCurrentIndex(m->FrameIndex({0, rsConnect, 1}));
    t.frame.FramesPopupMenuPopup();
    // Request "A" with an empty answer is not a frame with an address that could be changed.
    QVERIFY(!t.frame.ChangeAddressItem()->isEnabled());
    // Written straight into the store, so the item's state is out of date until the menu is opened
    // again.
    t.Store({0, rsConnect, 1}).Request = "1B0102";
    t.Store({0, rsConnect, 1}).Answer = "2F3031";
    t.frame.FramesPopupMenuPopup();
    QVERIFY(!t.frame.ChangeAddressItem()->isEnabled());  // 1B with 2F

    tree->setCurrentIndex(m->FrameIndex({0, rsConnect, 0}));
    t.frame.FramesPopupMenuPopup();
    QVERIFY(t.frame.ChangeAddressItem()->isEnabled());
    const std::string request = t.Store({0, rsConnect, 0}).Request;
    int asked = 0;
    // The hook stands in for the input dialog: it receives the proposed text, puts the typed one
    // in its place and returns false for cancel. It fills in "7" even here, to show that a
    // cancelled text is neither applied nor remembered.
    t.frame.AskAddress = [&](QString& value) {
      ++asked;
      value = QStringLiteral("7");
      return false;  // cancel
    };
    t.frame.ChangeAddressItemClick();
    QCOMPARE(asked, 1);
    QCOMPARE(t.Store({0, rsConnect, 0}).Request, request);  // cancel changes nothing
    QVERIFY(t.frame.RememberedAddress().isEmpty());

    // Above the bound: told, and asked again with the text proposed.
    QStringList answers = {"300", "7"};
    QStringList proposed;
    t.frame.AskAddress = [&](QString& value) {
      proposed << value;
      value = answers.takeFirst();
      return true;
    };
    t.frame.ChangeAddressItemClick();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(ui.Shown[0].Text, std::string("Адрес должен быть не больше 255"));
    // The first proposal is empty because the cancelled "7" was not kept. The second is the
    // refused "300", so the user can correct it.
    QCOMPARE(proposed, (QStringList{"", "300"}));
    QCOMPARE(t.frame.RememberedAddress(), QStringLiteral("7"));
    // The expected value is built from the request saved before any change, so a partial change
    // left by the refused 300 would show up here.
    QCOMPARE(t.Store({0, rsConnect, 0}).Request, SetFrameAddress(request, 7, 0, false));
  }

  // The frames the route editor takes for 16-bit addresses are changed the
  // same way here: both bytes of the addressee and of the answer's sender,
  // up to 65535.
  void changeAddressOfSixteenBitFrames() {
    struct Case {
      const char* Name;
      std::string Request;  // address 1000
      std::string Answer;
      QStringList Typed;
      int Warnings;
      std::string RequestAfter;  // address 7
      std::string AnswerAfter;
    };
    // Address 1000 is 03E8, stored low byte first as E803, and 7 becomes 0700. The byte before the
    // closing 1B00 follows by XOR: E8^03^07 is EC, so 05 turns into E9 and 15 into F9. In the
    // second request the address occurs twice, the two changes cancel out and 7D stays.
    const Case cases[] = {
        {"YQ2 open frame", "1B01E8030100800100000A8813051B00", "1B010100E80300151B00", {"7"}, 0,
         "1B0107000100800100000A8813E91B00", "1B010100070000F91B00"},
        {"ZTKv3 path frame, above the bound first", "1B01E8030000800502E80305007D1B00", "1B010000E80300141B00",
         {"70000", "7"}, 1, "1B0107000000800502070005007D1B00", "1B010000070000F81B00"},
    };
    for (const Case& c : cases) {
      dialogtest::TRecordingUi ui;
      RouteTree t;
      // Both texts are replaced before the command runs, since it changes request and answer
      // together. The command is called directly, without opening the menu first.
      t.Store({0, rsConnect, 0}).Request = c.Request;
      t.Store({0, rsConnect, 0}).Answer = c.Answer;
      t.frame.FramesVSTree()->setCurrentIndex(t.M()->FrameIndex({0, rsConnect, 0}));
      QStringList typed = c.Typed;
      t.frame.AskAddress = [&](QString& value) {
        // Each question uses up one typed value, so the list must hold exactly as many as the
        // command asks for. In the second case 70000 is refused with one message and 7 is then
        // taken.
        value = typed.takeFirst();
        return true;
      };
      t.frame.ChangeAddressItemClick();
      // A value left over would mean the command stopped asking too early, for instance by
      // accepting 70000.
      QVERIFY2(typed.isEmpty(), c.Name);
      QCOMPARE(static_cast<int>(ui.Shown.size()), c.Warnings);
      if (c.Warnings > 0) QCOMPARE(ui.Shown[0].Text, std::string("Адрес должен быть не больше 65535"));
      QCOMPARE(t.Store({0, rsConnect, 0}).Request, c.RequestAfter);
      QCOMPARE(t.Store({0, rsConnect, 0}).Answer, c.AnswerAfter);
    }
  }
};

QTEST_MAIN(TRouteEditFrameTest)
#include "route_edit_frame_test.moc"
