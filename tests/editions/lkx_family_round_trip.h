#pragma once
// The round trip of an adapter family through a whole LKX configuration: one
// adapter per case, its rows partly selected and its settings changed through
// the family's accessors, written to the simulated controller over a
// pseudo-terminal, verified, read back and parsed. Every adapter must come back as the
// same class with the same link, settings, selection and caption.
//
// A family adds a test with its own table of cases:
//   const TFamilyAdapterCase cases[] = {
//       {7, [](TOkv33042SeriesAdapter& a) { a.SetSettingValue(0, 123456); }},
//       ...};
// An edit may also choose the selection; a check sees the adapter read back
// (e.g. the request-mask bytes the image build wrote through MaskToHex).
//   ExpectLKXFamilyRoundTrip(cases);
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <span>

#include "adapters/adapter_registry.h"
#include "common/hex_text.h"
#include "controller/sim_fixture.h"
#include "lkx_image_generator.h"
#include "sim/sim_lkx_commands.h"

struct TFamilyAdapterCase {
  int Code;
  // Changes the adapter through its accessors (address, settings fields).
  void (*Edit)(TOkv33042SeriesAdapter& adapter);
  // What the controller returned for it, beyond the comparison with the sent one.
  void (*Check)(const TOkv33042SeriesAdapter& read) = nullptr;
};

inline void ExpectLKXFamilyRoundTrip(std::span<const TFamilyAdapterCase> cases, unsigned seed = 3304) {
  sim::TOkvSimulator sim;
  const std::shared_ptr<sim::TSimLKXState> state = sim::RegisterLKXCommands(sim);
  TPort port;
  port.Settings().SetPortName(sim.StartPty());
  port.Settings().SetBaudRate(115200);
  port.SetActive(true);
  TOkv33042LKX device;
  testsim::AttachToSim(device, &port);
  ASSERT_TRUE(device.SetBlockSize(255));

  // The configuration the user has edited: a random image without adapters,
  // then the family's adapters as the user would set them up.
  TOkv33042LKX source;
  std::mt19937 rng(seed);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 0;
  shape.Routes = 0;
  // The analysis program is the program write's, not the configuration write's.
  shape.Program = false;
  lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
  TOkv33042LKXEprom& edited = *source.Eprom();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::unique_ptr<TOkv33042SeriesAdapter> a = CreateAdapterOfType(cases[i].Code, &edited);
    ASSERT_TRUE(a) << cases[i].Code;
    ASSERT_TRUE(a->IsDescribed()) << cases[i].Code;
    a->Channel = static_cast<uint8_t>(i % 3);
    for (int r = 0; r < a->ParamCount; ++r)
      if ((r + static_cast<int>(i)) % 3 == 0) a->Parameters[static_cast<size_t>(r)].Selected = 1;
    a->WriteMask();
    if (a->IsArchive()) a->SetArchiveDepth(static_cast<int>(100 + i));
    a->SetClockSync(i % 2 == 0);
    if (cases[i].Edit != nullptr) cases[i].Edit(*a);
    a->WriteMask();  // as the image build does, after an edit of the selection
    a->UpdateCaption();
    edited.Adapters.push_back(std::move(a));
  }
  edited.AdapterCount = static_cast<int>(cases.size());
  // An archive base in the EPROM grew with the archive adapters its mask now names.
  lk_images::KeepEpromBasesInside(edited);

  device.Eprom()->Assign(edited);
  device.WriteConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  EXPECT_EQ(device.VerifyConfiguration(), -1) << "the controller holds what was written";
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  device.Eprom()->Adapters.clear();
  device.Eprom()->AdapterCount = 0;
  device.ReadConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;

  ASSERT_EQ(device.Eprom()->AdapterCount, static_cast<int>(cases.size()));
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "code " << cases[i].Code);
    const TOkv33042SeriesAdapter* sent = edited.GetSeriesAdapter(static_cast<int>(i));
    const TOkv33042SeriesAdapter* read = device.Eprom()->GetSeriesAdapter(static_cast<int>(i));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ClassType(), FindAdapterClass(cases[i].Code));
    EXPECT_EQ(read->TypeCode(), cases[i].Code);
    EXPECT_EQ(read->Caption(), sent->Caption());
    EXPECT_EQ(read->Settings(), sent->Settings());
    EXPECT_EQ(read->GetParameterMask(), sent->GetParameterMask());
    EXPECT_EQ(read->GetAddress(), sent->GetAddress());
    EXPECT_EQ(read->Channel, sent->Channel);
    EXPECT_EQ(read->Timeout, sent->Timeout);
    EXPECT_EQ(read->Retries, sent->Retries);
    EXPECT_EQ(read->NetAddr, sent->NetAddr);
    EXPECT_EQ(read->Speed, sent->Speed);
    EXPECT_EQ(read->FrameFormat, sent->FrameFormat);
    EXPECT_EQ(read->InterfaceKind, sent->InterfaceKind);
    EXPECT_EQ(read->ParamCount, sent->ParamCount);
    if (cases[i].Check != nullptr) cases[i].Check(*read);
  }
  device.SetPort(nullptr);
}
