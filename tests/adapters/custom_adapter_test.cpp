/*
 * Exercises a bare device adapter and the parameter table built on top of it, using a small test
 * adapter that fills the table row by row. The tests add rows and then ask for lookups, sizes of
 * the selection or value conversions that work on those rows. The row index links the calls, so
 * the order in which rows are added matters.
 */
#include "adapters/custom_adapter.h"

#include <gtest/gtest.h>

#include <cmath>

#include "adapter_test_support.h"

namespace {

// A parameters adapter with the two decoders it leaves open.
class TRowsAdapter : public TParametersAdapter {
 public:
  using TParametersAdapter::TParametersAdapter;
  std::unique_ptr<TOkvDataBlock> ParseAnswer(std::string_view, TResultCode&) override { return nullptr; }
  std::unique_ptr<TOkvDataBlock> ParseSelected(std::string_view) override { return nullptr; }
  void Add(std::string_view name, std::string_view code, int offset, uint8_t size, uint8_t selected,
           int varType = var_type::Double) {
    TAdapterParameter row;
    AddParameter(name, code, 1, 1, offset, size, 0, selected, 2, 9, 9, varType, 0.01, 0, row);
    // The new row takes index ParamCount before the counter grows, so rows are numbered from 0 in
    // the order of the Add calls.
    Parameters[static_cast<size_t>(ParamCount++)] = row;
  }
};

TEST(CustomAdapter, NewAdapterIsAnUnknownDeviceWithoutCode) {
  TTestEprom eprom;
  TCustomAdapter adapter(&eprom);
  EXPECT_EQ(adapter.Caption(), "Неизвестный прибор");
  EXPECT_EQ(adapter.TypeCode(), 0);
  EXPECT_EQ(adapter.Channel, 0);
  EXPECT_EQ(adapter.Tag, 0);
  EXPECT_EQ(adapter.Eprom, &eprom);
  EXPECT_EQ(adapter.ClassType(), &TCustomAdapterClass);
}

TEST(CustomAdapter, AddParameterKeepsTwoCharactersOfTheTagAndEveryColumn) {
  struct Case {
    const char* code;
    const char* stored;
  } cases[] = {{"A+1", "A+"}, {"", ""}, {"E", "E"}, {"SN", "SN"}, {"Т1x", "Т1"}};
  // Characters are counted, not bytes: the last case starts with a Cyrillic letter of two UTF-8
  // bytes, so its stored tag is three bytes long.
  for (const auto& c : cases) {
    TAdapterParameter row;
    row.Value = TVariant(int32_t{7});
    TParametersAdapter::AddParameter("Имя", c.code, 4, 2, 300, 5, 1, 1, 8, 1, 2, 20, 0.5, 4294967296.0, row);
    EXPECT_EQ(row.Code, c.stored) << c.code;
    EXPECT_EQ(row.Name, "Имя");
    EXPECT_EQ(row.Format, 4);
    EXPECT_EQ(row.Encoding, 2);
    EXPECT_EQ(row.Offset, 300);
    EXPECT_EQ(row.Size, 5);
    EXPECT_EQ(row.InSettings, 1);
    EXPECT_EQ(row.Selected, 1);
    EXPECT_EQ(row.Quantity, 8);
    EXPECT_EQ(row.UnitShown, 1);
    EXPECT_EQ(row.UnitDevice, 2);
    EXPECT_EQ(row.VarType, 20);
    EXPECT_EQ(row.Scale, 0.5);
    EXPECT_EQ(row.CounterRange, 4294967296.0);
    EXPECT_EQ(row.Value, TVariant(int32_t{7})) << "the value is left as it was";
  }
}

// The offset must be equal, not merely inside a row: offset 5 lies within bytes 4 to 7 of "wide"
// and still gives -1. Rows 1 and 2 share offset 4 and size 2, and the lower index wins.
TEST(CustomAdapter, IndexOfParameterFindsTheLowestRowOfOffsetAndSize) {
  TRowsAdapter a(nullptr);
  a.Add("zero", "Z", 8, 0, 0);
  a.Add("first", "A", 4, 2, 0);
  a.Add("second", "B", 4, 2, 0);
  a.Add("wide", "C", 4, 4, 0);
  EXPECT_EQ(a.IndexOfParameter(8, 0), -1) << "size 0 never matches, even a row of size 0";
  EXPECT_EQ(a.IndexOfParameter(4, 2), 1);
  EXPECT_EQ(a.IndexOfParameter(4, 4), 3);
  EXPECT_EQ(a.IndexOfParameter(5, 2), -1);
}

// The whole table is 4 + 2 + 3 = 9 bytes; with rows 0 and 2 selected, the argument true limits the
// sum to 4 + 3 = 7.
TEST(CustomAdapter, DataSizeAndCountOfSelectedRows) {
  TRowsAdapter empty(nullptr);
  EXPECT_EQ(empty.DataSize(false), 0);
  EXPECT_EQ(empty.CountEnabledParameters(), 0);

  TRowsAdapter a(nullptr);
  a.Add("a", "A", 0, 4, 0);
  a.Add("b", "B", 4, 2, 0);
  a.Add("c", "C", 6, 3, 0);
  EXPECT_EQ(a.DataSize(true), 0);
  EXPECT_EQ(a.DataSize(false), 9);
  a.Parameters[0].Selected = 1;
  a.Parameters[2].Selected = 1;
  EXPECT_EQ(a.DataSize(true), 7);
  EXPECT_EQ(a.CountEnabledParameters(), 2);
  a.ClearSelection();
  EXPECT_EQ(a.CountEnabledParameters(), 0);
}

// A value with no usable conversion becomes an Int32 zero even in a Double or Int64 row, as "abc"
// and 1e20 do.
TEST(CustomAdapter, StoreParameterValueConvertsToTheRowType) {
  struct Case {
    TVariant in;
    int varType;
    TVariant out;
  } cases[] = {
      {TVariant(), var_type::Double, TVariant()},  // Null stays Null
      {TVariant(std::string("abc")), var_type::Double, TVariant(int32_t{0})},
      {TVariant(std::string("12.5")), var_type::Double, TVariant(12.5)},
      {TVariant(12.5), var_type::Double, TVariant(12.5)},
      {TVariant(2.5), var_type::Integer, TVariant(int32_t{2})},  // rounds half to even
      {TVariant(3.5), var_type::Integer, TVariant(int32_t{4})},
      {TVariant(-7.0), var_type::Integer, TVariant(int32_t{-7})},
      // Too large for Integer: the same bits through LongWord.
      {TVariant(4294967295.0), var_type::Integer, TVariant(int32_t{-1})},
      // Negative for LongWord: the same bits through Integer.
      {TVariant(-1.0), var_type::LongWord, TVariant(uint32_t{4294967295u})},
      {TVariant(1e20), var_type::Integer, TVariant(int32_t{0})},
      {TVariant(1e20), var_type::Int64, TVariant(int32_t{0})},
      {TVariant(12345678901.0), var_type::Int64, TVariant(int64_t{12345678901})},
      {TVariant(40000.25), var_type::Date, TVariant(40000.25)},
      {TVariant(uint32_t{4000000000u}), var_type::LongWord, TVariant(uint32_t{4000000000u})},
  };
  for (const auto& c : cases) {
    TRowsAdapter a(nullptr);
    a.Add("Энергия", "E", 0, 4, 1, c.varType);
    TDataValue item;
    // The start value 99 shows that the store overwrites the item, which matters for the case
    // where the result is Null.
    item.Value = TVariant(int32_t{99});
    a.StoreParameterValue(0, c.in, item);
    EXPECT_EQ(item.Value, c.out) << c.in.AsString() << " as " << c.varType;
    EXPECT_EQ(a.Parameters[0].Value, c.out);
    EXPECT_EQ(item.Name, "Энергия");
  }
}

TEST(CustomAdapter, DecodeValueReadsAtTheGivenOffsetAsFloatingPoint) {
  TRowsAdapter a(nullptr);
  a.Add("w", "W", 0, 2, 0);  // type 1, size 2
  // Offset 2 skips the bytes AA AA, and 34 12 read low byte first is 0x1234 = 4660. The row's
  // scale of 0.01 is not applied at this step.
  const TVariant v = a.DecodeValue("AAAA3412", 0, 2);
  ASSERT_TRUE(std::holds_alternative<double>(v.v));
  EXPECT_EQ(std::get<double>(v.v), 4660.0);
}

TEST(CustomAdapter, AssignFromAPlainAdapterKeepsTheParameterTable) {
  TCustomAdapter source(nullptr);
  source.Attributes = {"Прибор", 42};
  source.Channel = 3;
  source.Tag = 17;

  TRowsAdapter target(nullptr);
  target.Add("a", "A", 0, 4, 1);
  // From a plain source just caption, code, channel and tag move over, and the row added before
  // stays. Between two adapters with a table, as in the copy below, the rows are copied too.
  target.Assign(source);
  EXPECT_EQ(target.Caption(), "Прибор");
  EXPECT_EQ(target.TypeCode(), 42);
  EXPECT_EQ(target.Channel, 3);
  EXPECT_EQ(target.Tag, 17);
  EXPECT_EQ(target.ParamCount, 1);
  EXPECT_EQ(target.Parameters[0].Name, "a");

  TRowsAdapter copy(nullptr);
  copy.Assign(target);
  EXPECT_EQ(copy.ParamCount, 1);
  EXPECT_EQ(copy.Parameters, target.Parameters);
}

// Number 3 has no word and gives an empty text, although 4 has one again.
TEST(CustomAdapter, FormatWords) {
  EXPECT_EQ(ParameterFormatText(0), "текущее");
  EXPECT_EQ(ParameterFormatText(1), "интегральное");
  EXPECT_EQ(ParameterFormatText(2), "приращение");
  EXPECT_EQ(ParameterFormatText(3), "");
  EXPECT_EQ(ParameterFormatText(4), "среднее");
}

}  // namespace
