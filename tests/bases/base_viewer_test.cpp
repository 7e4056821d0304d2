// The base viewer's rules without a window: the base that shows an adapter,
// value offsets, wrapping, stepping with its restore on errors, and the
// record-by-record test's stops, over a scripted record reader.
#include <gtest/gtest.h>

#include <map>

#include "bases/base_viewer.h"
#include "bases_fixture.h"

namespace {

using namespace basestest;

TEST(BaseViewer, RecordNumbersWrap) {
  struct TCase { int From, Delta, Count, To; };
  const TCase cases[] = {{99, 1, 100, 0}, {0, -1, 100, 99}, {95, 10, 100, 0}, {5, -10, 100, 99},
                         {40, 10, 100, 50}, {0, 1, 1, 0}, {3, 1, 0, 0}};
  for (const TCase& c : cases) EXPECT_EQ(WrapRecordNumber(c.From + c.Delta, c.Count), c.To) << c.From << " " << c.Delta;
}

TEST(BaseViewer, BaseOfAnAdapterAndItsValueOffset) {
  TOkv33042LKXEprom image;
  AddAdapters(image, 12, 4);
  SetSelectedBytes(image, 0, 12);
  UseBase(image, 0, 2, 0);  // alarm: never chosen for an adapter
  SetMask(image.Bases[0], {5});
  TDatabaseDesc& periodic = UseBase(image, 1, 1, 0);
  SetMask(periodic, {0, 3, 9});
  periodic.MaxAdapters = 10;
  TDatabaseDesc& archive = UseBase(image, 2, 4, 0);
  SetMask(archive, {5, 7});
  archive.MaxAdapters = 8;

  int position = -1;
  EXPECT_EQ(FindViewerBase(image, 9, position), 1);
  EXPECT_EQ(position, 2);
  EXPECT_EQ(FindViewerBase(image, 7, position), 2);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(FindViewerBase(image, 11, position), -1);  // in no base: the shown tab stays

  // Second adapter of the periodic base: status, 6 date bytes, 2 link bytes, the first adapter's 12.
  EXPECT_EQ(FirstValueOffset(image, 1, 3), 1 + 6 + 2 + 12);
  EXPECT_EQ(FirstValueOffset(image, 1, 0), 1 + 6 + 2);
  EXPECT_EQ(FirstValueOffset(image, 1, 9), 1 + 6 + 2 + 12 + 4);
  EXPECT_EQ(FirstValueOffset(image, 2, 7), 6);  // archive: right after the date
}

TEST(BaseViewer, RawViewBreaksEvery32Characters) {
  EXPECT_EQ(RawRecordView(""), "");
  EXPECT_EQ(RawRecordView(std::string(32, 'A')), std::string(32, 'A'));
  EXPECT_EQ(RawRecordView(std::string(32, 'A') + "BB"), std::string(32, 'A') + "\r\nBB");
}

TEST(BaseViewer, RememberedNumbersStartUnknownAndForget) {
  TRememberedNumbers n;
  EXPECT_EQ(n.Get(7, 1023), -1);
  n.Set(7, 1023, 42);
  n.Set(8, 0, 5);  // outside the table: ignored
  EXPECT_EQ(n.Get(7, 1023), 42);
  EXPECT_EQ(n.Get(8, 0), -1);
  n.Clear();
  EXPECT_EQ(n.Get(7, 1023), -1);
}

// Results by record number (0 when not listed); records whose adapter 1 did not answer.
class TScriptedReader : public TBaseRecordReader {
 public:
  std::map<int, int> Results;
  std::map<int, bool> LinkFailures;
  std::vector<int> Asked;
  int ReadCurrentNumber(int, int, int& number) override { number = 0; return 0; }
  int ReadRecord(int, int, int number, bool, std::unique_ptr<TOkvRecord>& record, std::string& raw) override {
    Asked.push_back(number);
    raw = "RAW" + std::to_string(number);
    const int result = Results.count(number) ? Results[number] : 0;
    if (result == 0 || result == kViewerBadDate) {
      record = std::make_unique<TOkvRecord>();
      record->Number = number;
      record->SetCount(2);
      for (int b = 0; b < 2; ++b) {
        auto block = std::make_unique<TOkvDataBlock>();
        block->BlockKind = (b == 1 && LinkFailures[number]) ? 1 : 0;
        record->SetBlock(b, std::move(block));
      }
    }
    return result;
  }
};

TEST(BaseViewer, SteppingKeepsTheShownRecordOnErrors) {
  TScriptedReader reader;
  reader.Results = {{0, 5}, {1, kViewerBadChecksum}, {2, kViewerBadDate}};
  TViewerRecord state;
  state.Count = 100;
  state.Number = 99;
  state.Record = std::make_unique<TOkvRecord>();
  state.Record->Number = 99;

  // A link error on record 0: the number goes back, the record stays, the raw text is the new one.
  EXPECT_EQ(StepViewerRecord(reader, state, 1), 5);
  EXPECT_EQ(state.Number, 99);
  EXPECT_EQ(state.Record->Number, 99);
  EXPECT_EQ(state.Raw, "RAW0");
  // A bad checksum is shown as raw text only: the number moves, the record stays.
  state.Number = 0;
  EXPECT_EQ(StepViewerRecord(reader, state, 1), kViewerBadChecksum);
  EXPECT_EQ(state.Number, 1);
  EXPECT_EQ(state.Record->Number, 99);
  // A bad date replaces the record.
  EXPECT_EQ(StepViewerRecord(reader, state, 1), kViewerBadDate);
  EXPECT_EQ(state.Number, 2);
  EXPECT_EQ(state.Record->Number, 2);
  // Aborted (Stop): back to where the step began.
  reader.Results[12] = kViewerAborted;
  EXPECT_EQ(StepViewerRecord(reader, state, 10), kViewerAborted);
  EXPECT_EQ(state.Number, 2);
}

TEST(BaseViewer, TestStopsAtTheFirstBadRecord) {
  struct TCase {
    const char* Name;
    std::map<int, int> Results;
    std::map<int, bool> Links;
    TBaseTestOptions Options;
    int Start;
    std::vector<int> Asked;
    int EndNumber;
    int Result;
  };
  const TCase cases[] = {
      {"clean run wraps once round", {}, {}, {}, 3, {4, 0, 1, 2, 3}, 3, 0},
      // The record was read and is shown: the number stays on it, so that "Назад" and "Вперед" step from it.
      {"bad checksum", {{1, kViewerBadChecksum}}, {}, {}, 3, {4, 0, 1}, 1, kViewerBadChecksum},
      {"reverse to a bad date", {{1, kViewerBadDate}}, {}, {true, false}, 3, {2, 1}, 1, kViewerBadDate},
      // The controller failed: the number returns to the record last shown.
      {"link error", {{1, 5}}, {}, {}, 3, {4, 0, 1}, 0, 5},
      {"Stop pressed (6)", {{0, kViewerAborted}}, {}, {}, 3, {4, 0}, 4, kViewerAborted},
      {"link failure ignored", {}, {{0, true}}, {}, 3, {4, 0, 1, 2, 3}, 3, 0},
      {"link failure stops", {}, {{0, true}}, {false, true}, 3, {4, 0}, 0, 0},
  };
  for (const TCase& c : cases) {
    TScriptedReader reader;
    reader.Results = c.Results;
    reader.LinkFailures = c.Links;
    TViewerRecord state;
    state.Count = 5;
    state.Number = c.Start;
    int shown = 0, steps = 0;
    const int result = TestViewerBase(reader, state, c.Options, [&](const TViewerRecord&) { ++shown; },
                                      [&] { ++steps; return true; });
    EXPECT_EQ(result, c.Result) << c.Name;
    EXPECT_EQ(reader.Asked, c.Asked) << c.Name;
    EXPECT_EQ(state.Number, c.EndNumber) << c.Name;
    EXPECT_EQ(steps, static_cast<int>(c.Asked.size())) << c.Name;
  }
}

TEST(BaseViewer, TestEndsWhenTheProgressWindowIsStopped) {
  TScriptedReader reader;
  TViewerRecord state;
  state.Count = 100;
  int steps = 0;
  EXPECT_EQ(TestViewerBase(reader, state, {}, nullptr, [&] { return ++steps < 3; }), 0);
  EXPECT_EQ(reader.Asked.size(), 3u);
  EXPECT_EQ(state.Number, 3);
}

}  // namespace
