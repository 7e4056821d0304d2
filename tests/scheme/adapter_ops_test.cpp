/*
 * Exercises the edits a scheme makes to an image's adapter list: deleting, adding, duplicating,
 * retyping, sorting, moving and copying settings. Each case builds an image in memory, runs one or
 * more edits and reads the result back from the model, and some also write the image out and parse
 * it again. An adapter is known by its position in the list, so an edit that shifts positions has
 * to carry along base masks, comments, driver references and route numbers, and much of what is
 * checked here is that bookkeeping. Tests that use a scheme tree rebuild it from the image first,
 * since the tree is a snapshot that edits of the image do not update here.
 */
#include "scheme/adapter_ops.h"

#include <gtest/gtest.h>

#include "adapters/ce208_adapters.h"
#include "adapters/ce6823_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "controller/value_codec.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "scheme/scheme_test_support.h"

using namespace scheme_test;

namespace {

// Bit b lives in byte b / 8 at position b % 8, so 15 is the top bit of byte 1 and {1, 3, 5} makes
// byte 0 equal to 0x2A. There is no range check: a bit must fall inside the mask the base already
// has.
void SetMask(TDatabaseDesc& Base, std::initializer_list<int> Bits) {
  std::fill(Base.AdapterMask.begin(), Base.AdapterMask.end(), 0);
  // Starting at -1 makes an empty list give MaxAdapters 0, the same value a base is expected to
  // have once its only member is deleted.
  int highest = -1;
  for (int b : Bits) {
    Base.AdapterMask[static_cast<size_t>(b / 8)] |= static_cast<uint8_t>(1u << (b % 8));
    highest = std::max(highest, b);
  }
  // MaxAdapters is the highest member plus one, not the number of members: {1, 3, 5} gives 6.
  Base.MaxAdapters = highest + 1;
}

// The registry code goes into the Type field when a test needs an adapter of a particular class,
// which is what makes the static_cast on the result of AddAdapter valid.
int CodeOf(TAdapterClass Cls) { return RegistryCodeOfClass(Cls); }

// Looks the adapter up by its present position and dereferences the result unchecked, so N must be
// a valid index. After a deletion or a sort the same adapter may need a different N.
TOkv33042SeriesAdapter& At(TOkv33042LKEprom& Image, int N) { return *Image.GetSeriesAdapter(N); }

// Members below the deleted position stay, the member at it goes and those above move down by one.
// Deleting 3 from {1, 3, 5} keeps 1, drops 3 and turns 5 into 4, so the count falls from 6 to 5;
// deleting 0, which is no member, still shifts all three.
TEST(AdapterOps, DeletingRemovesTheMaskBitAndMovesTheHigherOnesDown) {
  struct Case {
    std::initializer_list<int> Before;
    int Deleted;
    std::vector<int> After;
    int Count;
  };
  const Case cases[] = {
      {{1, 3, 5}, 3, {1, 4}, 5},
      {{1, 3, 5}, 0, {0, 2, 4}, 5},
      {{2}, 2, {}, 0},            // the only member: the count drops to 0
      {{7, 8, 15, 16}, 7, {7, 14, 15}, 16},  // bits carried across bytes
  };
  for (const Case& c : cases) {
    TOkv33042LKXEprom image;
    // Twenty adapters, so that the highest position used in the cases, 16, really exists; one
    // deletion then leaves 19.
    for (int i = 0; i < 20; ++i) AddAdapter(image, {});
    image.Bases[0].DatabaseType = kBasePeriodic;
    SetMask(image.Bases[0], c.Before);
    image.Bases[1].DatabaseType = 2;  // a base of type 2 keeps its mask
    SetMask(image.Bases[1], {1, 3, 5});
    DeleteAdapter(image, c.Deleted);
    EXPECT_EQ(MaskBits(image.Bases[0]), c.After) << c.Deleted;
    EXPECT_EQ(image.Bases[0].MaxAdapters, c.Count) << c.Deleted;
    EXPECT_EQ(MaskBits(image.Bases[1]), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(image.AdapterCount, 19);
  }
}

// A driver stores the positions of the adapters it works with. When a lower position is deleted
// the stored number must drop by one to keep naming the same adapter, and when the named adapter
// itself goes the reference must become empty.
TEST(AdapterOps, DeletingTakesTheCommentAndKeepsDriverReferencesOnTheirAdapters) {
  TOkv33042LKXEprom image;
  for (int i = 0; i < 6; ++i) AddAdapter(image, {});
  auto& io = static_cast<TIUVV&>(AddAdapter(image, {.Type = CodeOf(&TIUVVClass)}));       // 6
  auto& jvt = static_cast<TJVT&>(AddAdapter(image, {.Type = CodeOf(&TJVTClass)}));        // 7
  auto& sum = static_cast<TDriverSum&>(AddAdapter(image, {.Type = CodeOf(&TDriverSumClass)}));  // 8
  ASSERT_TRUE(io.SetOutputAdapters(2, 4));
  // The four inputs cover the four outcomes of deleting adapter 3: 5 lies above and becomes 4, -1
  // is empty and stays empty, 3 is the deleted one and is cleared, and 0 lies below and does not
  // change.
  ASSERT_TRUE(io.SetInputAdapters(5, -1, 3, 0));
  ASSERT_TRUE(jvt.SetInputAdapter(3));
  ASSERT_TRUE(jvt.SetOutputAdapter(-1));
  sum.SetSourceAdapter(5);
  // The text carries the old position, so after a deletion it tells which adapter a comment came
  // from: position 7 must then show c8.
  for (int i = 0; i < 9; ++i) image.SetAdapterComment(i, "c" + std::to_string(i));

  DeleteAdapter(image, 3);
  EXPECT_EQ(image.GetAdapterComment(2), "c2");
  EXPECT_EQ(image.GetAdapterComment(3), "c4");
  EXPECT_EQ(image.GetAdapterComment(7), "c8");
  // The three drivers stood at 6, 7 and 8, above the deleted position, so they are now found at 5,
  // 6 and 7.
  auto& io2 = static_cast<TIUVV&>(At(image, 5));
  auto& jvt2 = static_cast<TJVT&>(At(image, 6));
  auto& sum2 = static_cast<TDriverSum&>(At(image, 7));
  EXPECT_EQ(io2.GetOutputAdapter(1), 2);
  EXPECT_EQ(io2.GetOutputAdapter(2), 3);
  EXPECT_EQ(io2.GetInputAdapter(1), 4);
  EXPECT_EQ(io2.GetInputAdapter(2), kNoAdapter);
  EXPECT_EQ(io2.GetInputAdapter(3), kNoAdapter);  // named the deleted adapter
  EXPECT_EQ(io2.GetInputAdapter(4), 0);
  EXPECT_EQ(jvt2.GetInputAdapter(), kNoAdapter);
  EXPECT_EQ(jvt2.GetOutputAdapter(), kNoAdapter);
  EXPECT_EQ(sum2.GetSourceAdapter(), 4);

  DeleteAdapter(image, 4);  // the sum's source
  // The sum has moved down once more, from 7 to 6. Its emptied source reads as 0xFFFF.
  EXPECT_EQ(static_cast<TDriverSum&>(At(image, 6)).GetSourceAdapter(), 0xFFFF);
}

// Route 1 goes, so its adapters end with route -1, and route 2 becomes route 1 together with the
// adapter that names it. Adapter 2 on route 0 is not touched. Adapter 3 names route 1 but has
// channel 6 while the route has 2, and it must keep 6.
TEST(AdapterOps, DeletingARouteMovesItsAdaptersToItsChannelAndRenumbersTheLaterRoutes) {
  TOkv33042LKXEprom image;
  AddRoute(image, 0);
  AddRoute(image, 2);
  AddRoute(image, 7);
  AddAdapter(image, {.Channel = 2, .Route = 1});
  AddAdapter(image, {.Channel = 7, .Route = 2});
  AddAdapter(image, {.Channel = 0, .Route = 0});
  AddAdapter(image, {.Channel = 6, .Route = 1});  // shown under its own channel
  DeleteRouteNode(image, 1);
  EXPECT_EQ(image.Routes->Count(), 2);
  EXPECT_EQ(At(image, 0).Route, -1);
  EXPECT_EQ(At(image, 0).Channel, 2);
  EXPECT_EQ(At(image, 1).Route, 1);
  EXPECT_EQ(At(image, 2).Route, 0);
  EXPECT_EQ(At(image, 3).Route, -1);
  EXPECT_EQ(At(image, 3).Channel, 6);
  TSchemeTree tree;
  tree.Rebuild(image);
  // Checks the renumbering from the tree's side too: adapter 1 must hang under the route now
  // numbered 1, formerly 2.
  EXPECT_EQ(tree.AdapterNode(1)->Parent, tree.RouteNode(1));
}

TEST(AdapterOps, DeletingASelectionKeepsTheNodeToSelectOnItsAdapter) {
  TOkv33042LKXEprom image;
  AddRoute(image, 0);
  AddRoute(image, 0);
  for (int i = 0; i < 5; ++i) AddAdapter(image, {});
  TSchemeTree tree;
  tree.Rebuild(image);
  // Adapters 1 and 2 selected: the next unselected sibling is adapter 3, which becomes 1.
  const std::vector<int> selected = {1, 2};
  // The kind is tested along with the index, because route and channel nodes carry indexes of
  // their own and route 1 would otherwise count as selected.
  const auto isSelected = [&](const TSchemeNode& n) {
    return n.Is(SchemeNodeKind::Adapter) && std::count(selected.begin(), selected.end(), n.Data.Index) > 0;
  };
  // The node to select is chosen while the tree still matches the image, so it carries the old
  // number 3. DeleteSelection then translates it: two deleted adapters stood before it, and 3
  // becomes 1.
  const SchemeNodeData after = NodeAfterDeletion(tree, *tree.AdapterNode(1), isSelected);
  EXPECT_EQ(after, (SchemeNodeData{SchemeNodeKind::Adapter, 3}));
  EXPECT_EQ(DeleteSelection(image, selected, {}, after), (SchemeNodeData{SchemeNodeKind::Adapter, 1}));
  // The last adapter selected: its previous sibling; everything under a channel: the channel.
  EXPECT_EQ(NodeAfterDeletion(tree, *tree.AdapterNode(4), [](const TSchemeNode& n) { return n.Data.Index == 4; }),
            (SchemeNodeData{SchemeNodeKind::Adapter, 3}));
  // The tree has not been rebuilt since the deletion, so this and the check before it ask about
  // the original five adapters and two routes.
  EXPECT_EQ(NodeAfterDeletion(tree, *tree.RouteNode(0),
                              [](const TSchemeNode& n) { return !n.Is(SchemeNodeKind::Channel); }),
            (SchemeNodeData{SchemeNodeKind::Channel, 0}));
  // Routes are translated the same way: with route 0 deleted, the node of route 1 comes back as
  // route 0.
  EXPECT_EQ(DeleteSelection(image, {}, {0}, {SchemeNodeKind::Route, 1}), (SchemeNodeData{SchemeNodeKind::Route, 0}));
  EXPECT_EQ(image.Routes->Count(), 1);
}

// The new adapter takes its place from the selected node: a channel gives only the channel, a
// gateway adds its address, a route gives its number and channel, and an adapter passes on its own
// channel, gateway and route.
TEST(AdapterOps, AddingPlacesTheAdapterByTheSelectedNode) {
  TOkv33042LKXEprom image;
  const int r = AddRoute(image, 7);
  AddAdapter(image, {.Channel = 2, .Gateway = 9});
  AddAdapter(image, {.Channel = 7, .Route = r});
  TSchemeTree tree;
  tree.Rebuild(image);
  struct Case {
    const TSchemeNode* Node;
    int Channel, Gateway, Route;
  };
  // The gateway's node is reached as the parent of the adapter that stands behind it.
  const TSchemeNode* gateway = tree.AdapterNode(0)->Parent;
  const Case cases[] = {
      {tree.ChannelNode(6), 6, 0, -1},
      {gateway, 2, 9, -1},
      {tree.AdapterNode(0), 2, 9, -1},
      {tree.AdapterNode(1), 7, 0, r},
      {tree.RouteNode(r), 7, 0, r},
  };
  for (const Case& c : cases) {
    // The result is the new adapter's position, which is the end of the list. The tree is not
    // rebuilt inside the loop, so the node pointers held in the cases remain usable.
    const int n = AddAdapter(image, 92, *c.Node);
    ASSERT_EQ(n, static_cast<int>(image.Adapters.size()) - 1);
    const auto& a = At(image, n);
    EXPECT_EQ(a.TypeCode(), 92);
    EXPECT_EQ(a.Channel, c.Channel);
    EXPECT_EQ(a.GatewayAddress, c.Gateway);
    EXPECT_EQ(a.Route, c.Route);
    EXPECT_NE(a.Caption().find("№"), std::string::npos);
  }
  TOkv33042LKEprom small;  // 255 adapters at most
  for (int i = 0; i < 255; ++i) AddAdapter(small, {});
  tree.Rebuild(small);
  // With the list full the call returns -1 and adds nothing.
  EXPECT_EQ(AddAdapter(small, 92, *tree.ChannelNode(0)), -1);
  EXPECT_EQ(small.Adapters.size(), 255u);
}

// What counts as the address depends on the type: the serial number for type 15, the decoded BCD
// network address for 177, the plain address for 3. Copies take the type and gateway of the source
// but neither its comment nor its membership in a base.
TEST(AdapterOps, DuplicationCountsFromTheTypesOwnAddress) {
  TOkv33042LKXEprom image;
  auto& ce = static_cast<TC6823Adapter&>(AddAdapter(image, {.Type = 15, .Gateway = 4}));
  ASSERT_TRUE(ce.SetSerialNumber("2000"));
  image.SetAdapterComment(0, "счётчик");
  image.Bases[0].DatabaseType = kBasePeriodic;
  SetMask(image.Bases[0], {0});
  EXPECT_EQ(CloneStartAddress(ce), 2000);
  // Arguments are the source position, the first address and the number of copies; the result is
  // the position of the last copy. Here 2001, 2002 and 2003 land at positions 1 to 3.
  EXPECT_EQ(CloneAdapter(image, 0, CloneStartAddress(ce) + 1, 3), 3);
  for (int i = 1; i <= 3; ++i) {
    auto& copy = dynamic_cast<TC6823Adapter&>(At(image, i));
    EXPECT_EQ(copy.GetSerialNumber(), std::to_string(2000 + i));
    EXPECT_EQ(copy.GatewayAddress, 4);
    EXPECT_EQ(copy.TypeCode(), 15);
    EXPECT_EQ(copy.Caption().substr(copy.Caption().size() - 4), std::to_string(2000 + i));
    EXPECT_EQ(image.GetAdapterComment(i), "");
    EXPECT_FALSE(image.IsAdapterInBase(i, 0));
  }

  auto& ce208 = static_cast<TCE208Base&>(AddAdapter(image, {.Type = 177}));
  ASSERT_TRUE(ce208.SetNetAddress(static_cast<uint64_t>(IntToBcd64(500))));
  EXPECT_EQ(CloneStartAddress(ce208), 500);
  // The source stands at 4 behind the three earlier copies, so the new ones are at 5 and 6 and
  // last is 6.
  const int last = CloneAdapter(image, 4, 501, 2);
  EXPECT_EQ(dynamic_cast<TCE208Base&>(At(image, last - 1)).GetNetAddress(), static_cast<uint64_t>(IntToBcd64(501)));
  EXPECT_EQ(dynamic_cast<TCE208Base&>(At(image, last)).GetNetAddress(), static_cast<uint64_t>(IntToBcd64(502)));

  auto& plain = AddAdapter(image, {.Type = 3});
  plain.SetAddress(17);
  EXPECT_EQ(CloneStartAddress(plain), 17);

  // Never more copies than free places.
  TOkv33042LKEprom small;
  for (int i = 0; i < 253; ++i) AddAdapter(small, {});
  EXPECT_EQ(FreeAdapterPlaces(small), 2);
  // Five copies are asked for and two fit, at positions 253 and 254, so the result is 254. The
  // next call finds no place and returns -1.
  EXPECT_EQ(CloneAdapter(small, 0, 1, 5), 254);
  EXPECT_EQ(small.Adapters.size(), 255u);
  EXPECT_EQ(CloneAdapter(small, 0, 1, 1), -1);
}

// Searches the type codes for one with this caption. ADD_FAILURE records the failure without
// leaving the function, so a usable type code is still returned and the caller can carry on.
int CodeOfCaption(const std::string& Caption) {
  for (int code = 1; code <= kAdapterTypeCount; ++code)
    if (AdapterTypeCaption(code) == Caption) return code;
  ADD_FAILURE() << Caption;
  return 92;
}

// Every copy keeps the address it is given: a range that runs past what the
// type's address field holds, or starts below 0, makes no copy at all, and
// the last address that fits is named. Each range written and read back.
TEST(AdapterOps, DuplicationRefusesAddressesTheFieldCannotHold) {
  struct Case {
    const char* Name;
    std::string Caption;
    // Addresses are 64-bit because the twelve-digit case does not fit in 32 bits.
    int64_t Start;
    int Quantity;
    int64_t Last;  // the last address the type's field holds
  };
  const Case cases[] = {
      {"a network address byte", "ОКВ 3304.3 LM24x3", 255, 3, 255},
      {"a negative start", "ОКВ 3304.3 LM24x3", -5, 3, 255},
      {"a three-digit network number", "Эл. сч. ПСЧ-3", 998, 3, 999},
      {"an eight-digit serial number", "Эл. сч. ЦЭ6850", 99999999, 2, 99999999},
      {"a serial number below 0", "Эл. сч. ЦЭ6850", -2, 1, 99999999},
      {"a twelve-digit BCD address", std::string(AdapterTypeCaption(177)), 999999999999, 2, 999999999999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TOkv33042LKXEprom image;
    const int code = CodeOfCaption(c.Caption);
    AddAdapter(image, {.Type = code});
    // A range that does not fit is refused whole, unlike a shortage of places, which only shortens
    // the run. For 998 with three copies the last address would be 1000, above 999, so not even
    // 998 and 999 are made.
    EXPECT_EQ(CloneAdapter(image, 0, c.Start, c.Quantity), -1);
    ASSERT_EQ(image.Adapters.size(), 1u);
    const std::string refusal = CloneRangeRefusal(image, 0, c.Start, c.Quantity);
    EXPECT_NE(refusal.find(std::to_string(c.Last)), std::string::npos) << refusal;
    // The range up to that address is taken, and every copy reads back with its address.
    const int64_t first = c.Last - c.Quantity + 1;
    // The range is moved to end exactly at the limit: with 255 and three copies it is 253 to 255.
    // An empty text means no refusal.
    EXPECT_EQ(CloneRangeRefusal(image, 0, first, c.Quantity), "");
    ASSERT_EQ(CloneAdapter(image, 0, first, c.Quantity), c.Quantity);
    // Comparing after a write and a parse shows that the address survives in the stored field, not
    // just in the model.
    const auto back = Reparsed(image);
    for (int i = 1; i <= c.Quantity; ++i)
      EXPECT_EQ(CloneStartAddress(*back->Eprom()->GetSeriesAdapter(i)), first + i - 1) << i;
  }
}

// The start the dialog offers for a new adapter of any type is taken, unless
// the adapter already holds its type's last address (a new LED controller's
// 65535, a Milur's 255).
TEST(AdapterOps, DuplicationTakesTheOfferedStartForEveryType) {
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    TOkv33042LKXEprom image;
    const TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = code});
    const int64_t last = LastCloneAddress(image, a);
    EXPECT_GE(last, 255) << code;
    // The strict comparison leaves room for the one address tried, start + 1. An adapter already
    // at 255 with a limit of 255 would be asking for 256.
    if (CloneStartAddress(a) < last) EXPECT_EQ(CloneRangeRefusal(image, 0, CloneStartAddress(a) + 1, 1), "") << code;
  }
}

TEST(AdapterOps, RetypingWithinAGroupKeepsTheLinkSettings) {
  TOkv33042LKXEprom image;
  auto& psc = AddAdapter(image, {.Type = 3, .Channel = 2, .Gateway = 6});
  psc.Speed = 5;
  psc.FrameFormat = 2;
  psc.SetAddress(42);
  psc.Retries = 7;
  psc.Timeout = 33;
  psc.InterfaceKind = 1;
  psc.GateType = 3;
  image.SetAdapterComment(0, "ПСЧ");
  image.Bases[0].DatabaseType = kBasePeriodic;
  SetMask(image.Bases[0], {0});

  // The result tells whether the tree has to be rebuilt. Types 3 and 4 share a group, so speed,
  // format, address, retries, timeout and the rest carry over and the adapter stays where it was.
  EXPECT_FALSE(RetypeAdapter(image, 0, 4));
  auto& psc4 = At(image, 0);
  EXPECT_EQ(psc4.TypeCode(), 4);
  EXPECT_EQ(psc4.Speed, 5);
  EXPECT_EQ(psc4.FrameFormat, 2);
  EXPECT_EQ(psc4.GetAddress(), 42u);
  EXPECT_EQ(psc4.Retries, 7);
  EXPECT_EQ(psc4.Timeout, 33);
  EXPECT_EQ(psc4.InterfaceKind, 1);
  EXPECT_EQ(psc4.Channel, 2);
  EXPECT_EQ(psc4.GatewayAddress, 6);
  EXPECT_EQ(psc4.GateType, 3);
  EXPECT_EQ(image.GetAdapterComment(0), "ПСЧ");
  EXPECT_TRUE(image.IsAdapterInBase(0, 0));

  // Another group keeps only the place; an older-series class starts two speeds higher.
  EXPECT_FALSE(RetypeAdapter(image, 0, 15));
  auto& ce = At(image, 0);
  // A newly created adapter of the same type supplies the expected defaults, so the checks do not
  // depend on their actual numbers.
  const auto fresh = CreateAdapterOfType(15, &image);
  EXPECT_EQ(ce.Speed, fresh->Speed + 2);
  EXPECT_EQ(ce.Timeout, fresh->Timeout);
  EXPECT_EQ(ce.Retries, fresh->Retries);
  EXPECT_EQ(ce.Channel, 2);
  EXPECT_EQ(ce.GatewayAddress, 6);

  // A type that never stands behind a gateway leaves it: the tree is rebuilt.
  EXPECT_TRUE(RetypeAdapter(image, 0, 35));
  EXPECT_EQ(At(image, 0).GatewayAddress, 0);
  // Returns false although 35 returned true: the gateway is already 0, so this change does not
  // move the adapter in the tree.
  EXPECT_FALSE(RetypeAdapter(image, 0, 36));

  // Mercury PLC: settings bytes 0..9 travel too.
  auto& plc = AddAdapter(image, {.Type = 27});
  ASSERT_TRUE(plc.SetSettings("0102030405060708090A0B0C"));
  RetypeAdapter(image, 1, 75);
  // Two hex digits make one byte, so the first 20 characters are bytes 0 to 9. The last two of the
  // twelve bytes are not compared.
  EXPECT_EQ(At(image, 1).Settings().substr(0, 20), "0102030405060708090A");
}

// Scans the whole range of codes, so a code wrongly added fails just as a missing one does. Type
// 15, used in the retyping test for its raised speed, is on this list.
TEST(AdapterOps, OlderSeriesClassesAreTheListedCodes) {
  std::vector<int> codes;
  for (int t = 1; t <= kAdapterTypeCount; ++t)
    if (IsOlderSeriesClass(t)) codes.push_back(t);
  EXPECT_EQ(codes, (std::vector<int>{1, 5, 6, 10, 11, 12, 14, 15, 16, 18, 21, 22, 23, 32, 38, 41, 50}));
}

// Tree order here is channel 0, 1, 7, then 6, and within channel 0 the adapter behind gateway 3
// comes before the one without a gateway. Old positions 3, 4, 2, 1, 0 therefore become 0 to 4.
TEST(AdapterOps, SortingPutsTheListInTreeOrderWithBasesCommentsAndReferences) {
  TOkv33042LKXEprom image;
  AddAdapter(image, {.Channel = 6});                              // 0 -> 4
  auto& jv = static_cast<TJV&>(AddAdapter(image, {.Type = CodeOf(&TJVClass), .Channel = 7}));  // 1 -> 3
  AddAdapter(image, {.Channel = 1});                              // 2 -> 2
  AddAdapter(image, {.Channel = 0, .Gateway = 3});                // 3 -> 0
  AddAdapter(image, {.Channel = 0});                              // 4 -> 1
  ASSERT_TRUE(jv.SetOutputAdapter(0));
  for (int i = 0; i < 5; ++i) image.SetAdapterComment(i, "c" + std::to_string(i));
  image.Bases[0].DatabaseType = kBaseArchive;
  SetMask(image.Bases[0], {0, 3});
  image.Bases[1].DatabaseType = 3;  // not reordered
  SetMask(image.Bases[1], {0});
  TSchemeTree tree;
  tree.Rebuild(image);
  // The last argument is an adapter's old position and the result its new one: the driver at 1
  // ends up at 3.
  EXPECT_EQ(SortAdapters(image, tree, 1), 3);
  const int channels[] = {0, 0, 1, 7, 6};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(At(image, i).Channel, channels[i]) << i;
  EXPECT_EQ(image.GetAdapterComment(0), "c3");
  EXPECT_EQ(image.GetAdapterComment(4), "c0");
  // Members 0 and 3 follow their adapters to 4 and 0, which also raises the count from 4 to 5.
  EXPECT_EQ(MaskBits(image.Bases[0]), (std::vector<int>{0, 4}));
  EXPECT_EQ(image.Bases[0].MaxAdapters, 5);
  EXPECT_EQ(MaskBits(image.Bases[1]), (std::vector<int>{0}));
  // The driver's output named adapter 0, which now stands at 4.
  EXPECT_EQ(static_cast<TJV&>(At(image, 3)).GetOutputAdapter(), 4);
}

TEST(AdapterOps, ChannelChangeAndFamilySettingsCopy) {
  TOkv33042LKXEprom image;
  auto& src = AddAdapter(image, {.Type = 114});
  AddAdapter(image, {.Type = 27});
  AddAdapter(image, {.Type = 3});
  ASSERT_TRUE(src.SetSettings("A1A2A3A4A5A6A7A8A9AAABAC"));
  src.NetAddr = 77;
  EXPECT_TRUE(CanCopyExtParams(image, 0, 2));
  EXPECT_FALSE(CanCopyExtParams(image, 0, 1));
  EXPECT_FALSE(CanCopyExtParams(image, 2, 3));
  // Taken before the copy, since the expected result mixes the target's own bytes with those of
  // the source.
  const std::string target = At(image, 1).Settings();
  const std::string other = At(image, 2).Settings();
  // The list includes the source itself and an adapter of an unrelated type; the latter must come
  // through unchanged.
  CopyExtParams(image, 0, {0, 1, 2});
  // Bytes 0, 1 and 4..9 from the source; 2, 3 and 10.. stay the target's own.
  EXPECT_EQ(At(image, 1).Settings(), "A1A2" + target.substr(4, 4) + "A5A6A7A8A9AA" + target.substr(20));
  EXPECT_EQ(At(image, 1).NetAddr, 77);
  EXPECT_EQ(At(image, 2).Settings(), other);  // not of the family
  SetAdaptersChannel(image, {1, 2}, 7);
  EXPECT_EQ(At(image, 0).Channel, 0);
  EXPECT_EQ(At(image, 1).Channel, 7);
  EXPECT_EQ(At(image, 2).Channel, 7);
}

// "Доп." keeps the gateway in the bits where other channels keep the
// coprocessor: an adapter moved there by any way drops its coprocessor, and an
// image never carries one there, so a read gives back the gateway the user set.
TEST(AdapterOps, AnAdapterMovedToTheAdditionalChannelLeavesItsCoprocessorBehind) {
  using Move = void (*)(TOkv33042LKXEprom&, int Channel);
  struct Case {
    const char* way;
    Move move;
  };
  const Case cases[] = {
      {"channel list", [](TOkv33042LKXEprom& image, int channel) { SetAdaptersChannel(image, {0}, channel); }},
      {"drop on the channel",
       [](TOkv33042LKXEprom& image, int channel) {
         MoveAdapter(image, At(image, 0), TDropDestination{.Channel = channel, .Gateway = 3, .GateType = -1});
       }},
      {"route deleted under it",
       [](TOkv33042LKXEprom& image, int channel) {
         // The channel is written straight into the field, so the adapter still holds its
         // coprocessor on the new channel until DeleteRouteNode puts it there for good. That call
         // is the one that must drop it.
         const int r = AddRoute(image, channel);
         At(image, 0).Route = r;
         At(image, 0).Channel = static_cast<uint8_t>(channel);
         DeleteRouteNode(image, r);
       }},
  };
  for (const Case& c : cases) {
    // Channel 6 is the one where the coprocessor must go; 0 and 7 show that a move elsewhere
    // leaves it at 1.
    for (int channel : {6, 0, 7}) {
      SCOPED_TRACE(std::string(c.way) + ", channel " + std::to_string(channel));
      TOkv33042LKXEprom image;
      TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 92, .Channel = 1, .Gateway = 3});
      a.Coprocessor = 1;
      c.move(image, channel);
      ASSERT_EQ(At(image, 0).Channel, channel);
      EXPECT_EQ(At(image, 0).Coprocessor, channel == 6 ? 0 : 1);
      const auto back = Reparsed(image);
      const TOkv33042SeriesAdapter* read = back->Eprom()->GetSeriesAdapter(0);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->Channel, channel);
      EXPECT_EQ(read->GatewayAddress, 3);
      EXPECT_EQ(read->Coprocessor, At(image, 0).Coprocessor);
    }
  }

  // A model that still holds a coprocessor on "Доп." (an older project) is
  // written with the gateway alone.
  for (int coprocessor = 0; coprocessor < 3; ++coprocessor) {
    SCOPED_TRACE("coprocessor index " + std::to_string(coprocessor));
    TOkv33042LKXEprom image;
    TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 92, .Channel = 6, .Gateway = 3});
    a.Coprocessor = coprocessor;
    const std::string text = ImageText(image);
    // The byte is 30: channel 6 in the low three bits and gateway 3 above them. It must be the
    // same for each coprocessor index, or the gateway would read back wrong.
    EXPECT_EQ(lk_images::ByteAt(text, 1536 + 2), 3 * 8 + 6);
    EXPECT_EQ(Reparsed(image)->Eprom()->GetSeriesAdapter(0)->GatewayAddress, 3);
  }
}

}  // namespace

TEST(AdapterOps, DeletingASelectionAtOnceEqualsDeletingItsAdaptersOneByOne) {
  // A full image with bases, comments and references across the list; every
  // third adapter and a run at the end deleted.
  std::mt19937 rng(39);
  // The generator has a fixed seed, so each run works on the same image.
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 300;
  shape.Routes = 20;
  TOkv33042LKXEprom image;
  lkx_images::FillRandomLKX(image, rng, shape);
  auto& io = static_cast<TIUVV&>(AddAdapter(image, {.Type = CodeOf(&TIUVVClass)}));
  ASSERT_TRUE(io.SetOutputAdapters(3, 4));
  // Of the inputs 200, 250, 0 and 121 only 0 is a multiple of 3 and gets deleted; the others must
  // be renumbered by the deletions below them.
  ASSERT_TRUE(io.SetInputAdapters(200, 250, 0, 121));
  auto& sum = static_cast<TDriverSum&>(AddAdapter(image, {.Type = CodeOf(&TDriverSumClass)}));
  // 298 is the first position past the deleted run and no multiple of 3, so the source survives
  // with nearly the whole selection below it.
  sum.SetSourceAdapter(298);
  const int count = static_cast<int>(image.Adapters.size());
  for (int i = 0; i < count; ++i) image.SetAdapterComment(i, "прибор " + std::to_string(i));
  std::vector<int> selected;
  // Stops short of the last two adapters, the drivers just added, so that their references can be
  // examined afterwards.
  for (int i = 0; i < count - 2; i += 3) selected.push_back(i);
  // Multiples of 3 are already selected; skipping them keeps duplicates out. The sort that follows
  // is needed because these numbers are appended after 297.
  for (int i = 290; i < 298; ++i)
    if (i % 3 != 0) selected.push_back(i);
  std::sort(selected.begin(), selected.end());

  TOkv33042LKXEprom oneByOne;
  oneByOne.Assign(image);
  // Goes from the highest position down, so that a deletion does not shift the positions still to
  // be deleted.
  for (auto n = selected.rbegin(); n != selected.rend(); ++n) DeleteAdapter(oneByOne, *n);
  const SchemeNodeData kept = DeleteSelection(image, selected, {}, {SchemeNodeKind::Adapter, 4});
  EXPECT_EQ(kept, (SchemeNodeData{SchemeNodeKind::Adapter, 2}));  // 0 and 3 went before it
  ASSERT_EQ(image.Adapters.size(), oneByOne.Adapters.size());
  for (int i = 0; i < static_cast<int>(image.Adapters.size()); ++i)
    ASSERT_EQ(image.GetAdapterComment(i), oneByOne.GetAdapterComment(i)) << i;
  // Writes the whole image out, so the comparison covers what the model stores in it and not only
  // the fields named in this test.
  const auto text = [](const TOkv33042LKXEprom& Image) {
    TOkv33042LKX device;
    device.Eprom()->Assign(Image);
    std::string t;
    device.BuildImage(t);
    return t;
  };
  // Compared inside EXPECT_TRUE, so a mismatch does not print both images in full.
  EXPECT_TRUE(text(image) == text(oneByOne));
  // Neither driver was deleted, so this one is still the last but one.
  const auto& io2 = dynamic_cast<const TIUVV&>(*image.Adapters[image.Adapters.size() - 2]);
  EXPECT_EQ(io2.GetOutputAdapter(1), kNoAdapter);  // 3 was deleted
  EXPECT_EQ(io2.GetOutputAdapter(2), 2);
  EXPECT_EQ(io2.GetInputAdapter(3), kNoAdapter);  // 0 was deleted
}
