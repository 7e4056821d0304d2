// Driver families: the I/O device and VB33 switch, the heater controls, the
// sum and average drivers, the PLC commutator and timer, the GSM modem and its
// companions, and the radio-modem and street-lighting drivers.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "adapters/meter_passwords.h"
#include "adapters/radio_network_adapters.h"
#include "adapters/service_driver_adapters.h"
#include "adapters/module_catalogue_codes.h"
#include "mercury_test_support.h"

namespace {

// A settings text from its first bytes, zeros after them.
std::string Block(const std::string& head) { return head + Zeros(42 - head.size()); }

// Codes 259 and 260 do not fit in one byte, so their full code is read back through StoredTypeCode
// and the type byte itself is checked separately below.
constexpr int kDriverCodes[] = {46, 47, 77, 78, 86, 100, 155, 158, 166, 176, 188, 211, 213, 216, 234, 235, 259, 260};

TEST(DriverAdapters, EveryCodeIsDescribedAsItsFamilyType) {
  for (int code : kDriverCodes) {
    SCOPED_TRACE(code);
    auto a = NewAdapter(FindAdapterClass(code));
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_FALSE(a->IsArchive());
    EXPECT_EQ(a->StoredTypeCode(), code);
  }
  // 259 and 260 are kept as 253 with the sub-driver digit in settings byte 0.
  for (auto [code, digit] : {std::pair{259, "07"}, std::pair{260, "08"}}) {
    auto a = NewAdapter(FindAdapterClass(code));
    EXPECT_EQ(a->PrepareTypeByte(), kExtendedTypeByte);
    // The digit shares the settings block with the ordinary fields: a 07 and an 08 also open the
    // blocks of TZTK4ASUNO and TZTK4ASUNOSlave below. A change to those layouts has to leave byte
    // 0 alone.
    EXPECT_EQ(SettingsBytes(*a, 0, 1), digit);
  }
}

// The whole catalogue of meters, instruments, modules and drivers: every code
// has its family's class with rows and map, none is left to a placeholder.
TEST(ModuleCatalogue, EveryCodeIsDescribedByItsFamily) {
  for (int code : kModuleCatalogueCodes) {
    SCOPED_TRACE(code);
    const TAdapterClass cls = FindAdapterClass(code);
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->Described) << cls->Name;
    EXPECT_NE(cls->Parent, nullptr);
    auto a = CreateAdapterOfType(code, nullptr);
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsDescribed());
    EXPECT_GT(a->ParamCount, 0);
    EXPECT_FALSE(a->GetGroupMap().empty()) << "its rows have request groups";
    EXPECT_FALSE(AdapterTypeCaption(code).empty());
  }
}

// What a new adapter keeps, read through its own accessors.
TEST(DriverAdapters, NewAdaptersHoldTheirSettingsDefaults) {
  // The expected texts pin the byte layout and the getters pin its meaning, so the two have to
  // change together. Multi-byte numbers are stored low byte first.
  PasswordsReset reset;
  auto iuvv = NewAdapter<TIUVV>(&TIUVVClass);
  // Byte 0 packs two fields: 0x22 is 8 * 4 + 2, memory type 2 in the low two bits and switch count
  // 8 above them. Bytes 1 to 3 give 0x001800 = 6144 and bytes 4 and 5 give 0x0F00 = 3840. Six FF
  // bytes follow for two outputs and four inputs, and FF reads as -1, no adapter. The last byte is
  // the auto mode, stored inverted, so 00 is on.
  EXPECT_EQ(iuvv->Settings(), Block("22001800000FFFFFFFFFFFFF00"));
  EXPECT_EQ(iuvv->GetMemoryType(), 2);
  EXPECT_EQ(iuvv->GetMaxSwitchCount(), 8);
  EXPECT_EQ(iuvv->GetMemoryAddress(), 6144);
  EXPECT_EQ(iuvv->GetDayMemoryAddress(), 3840);
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(iuvv->GetOutputAdapter(i), -1);
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(iuvv->GetInputAdapter(i), -1);
  EXPECT_TRUE(iuvv->GetAutoMode());

  auto vb33 = NewAdapter<TVB33>(&TVB33Class);
  // Four channel codes come first, then the buffer address 0x0F00 = 3840; the pause is byte 6,
  // just behind the digits written here.
  EXPECT_EQ(vb33->Settings(), Block("00000000000F"));
  for (int ch = 1; ch <= 4; ++ch) EXPECT_EQ(vb33->GetChannelCode(ch), 0);
  EXPECT_EQ(vb33->GetBufferAddress(), 3840);
  EXPECT_EQ(vb33->GetPause(), 0);

  auto jv = NewAdapter<TJV>(&TJVClass);
  EXPECT_EQ(jv->Settings(), Block("FF0A05"));
  EXPECT_EQ(jv->GetOutputAdapter(), -1);
  EXPECT_EQ(jv->GetOnMonth(), 10);
  EXPECT_EQ(jv->GetOffMonth(), 5);

  auto jvt = NewAdapter<TJVT>(&TJVTClass);
  EXPECT_EQ(jvt->Settings(), Zeros(42));
  // Heating is stored as a cleared bit, so an all-zero block already means heating.
  EXPECT_TRUE(jvt->GetHeating());
  EXPECT_FALSE(jvt->GetInverseControl());

  auto sum = NewAdapter<TDriverSum>(&TDriverSumClass);
  EXPECT_EQ(sum->Settings(), Block("000000000F"));
  EXPECT_EQ(sum->GetSourceAdapter(), 0);
  EXPECT_EQ(sum->GetSourceParameter(), 0);
  EXPECT_EQ(sum->GetSourceAddress(), 3840);
  auto average = NewAdapter<TDriverAverage>(&TDriverAverageClass);
  EXPECT_EQ(average->GetSourceAdapter(), 0);
  // The average driver starts with row 2 selected, while its settings block, as the setter case
  // below shows, has no mask written in it.
  EXPECT_EQ(average->GetSelectedParamsMask(), RowMask({2}));

  auto timer = NewAdapter<TPLCTimerAdapter>(&TPLCTimerAdapterClass);
  EXPECT_EQ(timer->Settings(), Block("0000FFFFFFFFFFFF"));
  // Bytes 0 and 1 are the concentrator address and the next six bytes the mask, so all 48 bits set
  // is 2^48 - 1. With address 0 the caption carries no number.
  EXPECT_EQ(timer->GetIntervalMask(), (uint64_t{1} << 48) - 1);
  EXPECT_EQ(timer->Caption(), "Таймер PLC");
  auto commutator = NewAdapter<TPLCComutatorAdapter>(&TPLCComutatorAdapterClass);
  EXPECT_EQ(commutator->Settings(), Zeros(42));
  // The flag is inverted in byte 10: 00 is on and FF is off.
  EXPECT_TRUE(commutator->GetAutoShiftFlag());

  auto gsm = NewAdapter<TGSMModem>(&TGSMModemClass);
  // Byte 0 holds the disconnect flag, bytes 1 and 2 the time-out in steps of 50 ms, and the
  // command text starts at byte 3 with one byte per character.
  EXPECT_EQ(gsm->Settings(), Block("00C8002A31303023"));
  EXPECT_EQ(gsm->GetUssdCommand(), "*100#");
  // 0x00C8 is 200 steps of 50 ms. Setting rounds down to a whole step, so in the cases below 1234
  // becomes 24 steps and reads back as 1200, and 65535 steps is the largest value the two bytes
  // take.
  EXPECT_EQ(gsm->GetUssdTimeout(), 10000);
  EXPECT_FALSE(gsm->GetDisconnect());
  auto simcom = NewAdapter<TSIMCOMTime>(&TSIMCOMTimeClass);
  EXPECT_EQ(simcom->GetNetworkTimeout(), 400);
  EXPECT_EQ(simcom->GetTimeZone(), 3);
  EXPECT_EQ(simcom->GetMaxDifference(), 60);
  auto led = NewAdapter<TLEDController>(&TLEDControllerClass);
  EXPECT_EQ(led->GetAddress(), 65535u);
  EXPECT_EQ(led->GetBufferAddress(), 0x2000);
  led->UpdateCaption();
  EXPECT_EQ(led->Caption(), "Контроллер LED №65535");

  auto asuno = NewAdapter<TZTK4ASUNO>(&TZTK4ASUNOClass);
  // The two literals join into one text, with the split in the middle of a byte. It holds the
  // digit 07, the address in bytes 1 and 2, the password in 3 to 6, the first and last luminaire
  // in 7 to 10, and the pause in 11 and 12, where 0x00C8 = 200 steps of 50 ms make 10000.
  EXPECT_EQ(asuno->Settings(), Block("070100030704020200030" "0C800"));
  EXPECT_EQ(asuno->GetAddress(), 1u);
  EXPECT_EQ(asuno->GetPassword(), 0x02040703u);
  EXPECT_EQ(asuno->GetFirstLuminaire(), 2);
  EXPECT_EQ(asuno->GetLastLuminaire(), 3);
  EXPECT_EQ(asuno->GetPauseAfterSend(), 10000);
  auto slave = NewAdapter<TZTK4ASUNOSlave>(&TZTK4ASUNOSlaveClass);
  EXPECT_EQ(slave->Settings(), Block("0802000100"));
  EXPECT_EQ(slave->GetAddress(), 2u);
  EXPECT_EQ(slave->GetControllerAddress(), 1);
  auto sw = NewAdapter<TZTK4Switch>(&TZTK4SwitchClass);
  EXPECT_EQ(sw->Settings(), Block("0000001003"));
  EXPECT_EQ(sw->GetBufferAddress(), 0x1000);
  EXPECT_EQ(sw->GetMask(), 3);
}

// A setter over a new adapter: the settings it leaves.
struct TSetterCase {
  // A case whose expected block equals that of a new adapter counts as a refusal in the loop
  // below, so a case for an accepted value has to change the block.
  const char* what;
  TAdapterClass cls;
  std::function<bool(TOkv33042SeriesAdapter&)> set;  // true when the value is taken
  std::string expected;                               // the whole block afterwards
};

// Lets a case be written against its own class while the table holds one function type. T is named
// explicitly because it cannot be deduced from a lambda, and f is copied into the wrapper, which
// outlives the argument. A wrong class makes the dynamic_cast throw std::bad_cast.
template <class T>
std::function<bool(TOkv33042SeriesAdapter&)> On(std::function<bool(T&)> f) {
  return [f](TOkv33042SeriesAdapter& a) { return f(dynamic_cast<T&>(a)); };
}

TEST(DriverAdapters, SettersWriteTheirFieldsAndRefuseWhatTheFieldCannotHold) {
  const std::string iuvv = Block("22001800000FFFFFFFFFFFFF00");
  // The refusals follow from the field widths. The switch count has six bits, so 64 is refused,
  // and the memory type has two, so 4 is. An adapter number takes one byte in which FF stands for
  // -1, and 254 is stored as FE. Calls with several values write all or none: inputs 0, 1, 2, 256
  // leave the block as it was.
  const TSetterCase cases[] = {
      {"switch count after memory type", &TIUVVClass,
       On<TIUVV>([](TIUVV& a) { return a.SetMemoryType(1) && a.SetMaxSwitchCount(5); }),
       Block("15001800000FFFFFFFFFFFFF00")},
      {"memory type 0 keeps the count", &TIUVVClass,
       On<TIUVV>([](TIUVV& a) { return a.SetMemoryType(1) && a.SetMaxSwitchCount(5) && a.SetMemoryType(0); }),
       Block("14001800000FFFFFFFFFFFFF00")},
      {"auto mode off", &TIUVVClass, On<TIUVV>([](TIUVV& a) { a.SetAutoMode(false); return !a.GetAutoMode(); }),
       Block("22001800000FFFFFFFFFFFFF01")},
      {"inputs in order", &TIUVVClass,
       On<TIUVV>([](TIUVV& a) { return a.SetInputAdapters(0, 1, 2, 3) && a.GetInputAdapter(3) == 2; }),
       Block("22001800000FFFFF0001020300")},
      {"outputs, -1 as FF", &TIUVVClass,
       On<TIUVV>([](TIUVV& a) { return a.SetOutputAdapters(254, -1) && a.GetOutputAdapter(1) == 254; }),
       Block("22001800000FFEFFFFFFFFFF00")},
      {"addresses", &TIUVVClass,
       On<TIUVV>([](TIUVV& a) { return a.SetMemoryAddress(0x123456) && a.SetDayMemoryAddress(0xABCD); }),
       Block("22563412CDABFFFFFFFFFFFF00")},
      {"64 switchings", &TIUVVClass, On<TIUVV>([](TIUVV& a) { return a.SetMaxSwitchCount(64); }), iuvv},
      {"memory type 4", &TIUVVClass, On<TIUVV>([](TIUVV& a) { return a.SetMemoryType(4); }), iuvv},
      {"input 255 names no adapter", &TIUVVClass, On<TIUVV>([](TIUVV& a) { return a.SetInputAdapters(0, 1, 2, 256); }),
       iuvv},
      {"output -2", &TIUVVClass, On<TIUVV>([](TIUVV& a) { return a.SetOutputAdapters(-2, 0); }), iuvv},
      {"yearly address of 4 bytes", &TIUVVClass, On<TIUVV>([](TIUVV& a) { return a.SetMemoryAddress(1 << 24); }),
       iuvv},
      {"VB33 codes", &TVB33Class,
       On<TVB33>([](TVB33& a) { return a.SetChannelFlags(16, 255, 2, 3) && a.GetChannelCode(2) == 255; }),
       Block("10FF0203000F")},
      {"VB33 pause", &TVB33Class, On<TVB33>([](TVB33& a) { return a.SetPause(200) && a.GetPause() == 200; }),
       Block("00000000000FC8")},
      {"VB33 code 256", &TVB33Class, On<TVB33>([](TVB33& a) { return a.SetChannelFlags(0, 256, 2, 3); }),
       Block("00000000000F")},
      {"VB33 code -1", &TVB33Class, On<TVB33>([](TVB33& a) { return a.SetChannelFlags(-1, 1, 2, 3); }),
       Block("00000000000F")},
      {"VB33 pause 256", &TVB33Class, On<TVB33>([](TVB33& a) { return a.SetPause(256); }), Block("00000000000F")},
      {"JV months and output", &TJVClass,
       On<TJV>([](TJV& a) { return a.SetOutputAdapter(7) && a.SetOnMonth(12) && a.SetOffMonth(1); }), Block("070C01")},
      {"JV output 300", &TJVClass, On<TJV>([](TJV& a) { return a.SetOutputAdapter(300); }), Block("FF0A05")},
      {"JVT cooling, inverse", &TJVTClass,
       On<TJVT>([](TJVT& a) { a.SetHeating(false); a.SetInverseControl(true); return !a.GetHeating(); }),
       Block("000003")},
      {"JVT heating again", &TJVTClass,
       On<TJVT>([](TJVT& a) {
         // Cooling sets bit 1 of byte 2 and inverse control sets bit 0, giving 03; switching
         // heating back on clears bit 1 and leaves 01.
         a.SetHeating(false);
         a.SetInverseControl(true);
         a.SetHeating(true);
         return a.GetHeating() && a.GetInverseControl();
       }),
       Block("000001")},
      {"JVT thresholds", &TJVTClass,
       On<TJVT>([](TJVT& a) { a.SetOnThreshold(300); a.SetOffThreshold(0x01020304); return a.GetOnThreshold() == 300; }),
       Block("0000002C01000004030201")},
      {"JVT adapters", &TJVTClass,
       On<TJVT>([](TJVT& a) { return a.SetInputAdapter(4) && a.SetOutputAdapter(-1) && a.GetOutputAdapter() == -1; }),
       Block("04FF")},
      {"JVT input 255 names no adapter", &TJVTClass, On<TJVT>([](TJVT& a) { return a.SetInputAdapter(1000); }),
       Zeros(42)},
      {"sum source", &TDriverSumClass,
       On<TDriverSum>([](TDriverSum& a) {
         a.SetSourceAdapter(300);
         a.SetSourceParameter(7);
         return a.GetSourceAdapter() == 300;
       }),
       Block("2C0107000F")},
      {"average source", &TDriverAverageClass,
       On<TDriverAverage>([](TDriverAverage& a) { a.SetSourceAdapter(513); return a.GetSourceAdapter() == 513; }),
       Block("0102")},
      {"timer bit 0", &TPLCTimerAdapterClass,
       On<TPLCTimerAdapter>([](TPLCTimerAdapter& a) { return a.SetIntervalMask(1); }), Block("0000010000000000")},
      {"timer bit 47", &TPLCTimerAdapterClass,
       On<TPLCTimerAdapter>([](TPLCTimerAdapter& a) { return a.SetIntervalMask(uint64_t{1} << 47); }),
       Block("0000000000000080")},
      {"timer 2^48", &TPLCTimerAdapterClass,
       On<TPLCTimerAdapter>([](TPLCTimerAdapter& a) { return a.SetIntervalMask(uint64_t{1} << 48); }),
       Block("0000FFFFFFFFFFFF")},
      {"auto-shift off", &TPLCComutatorAdapterClass,
       On<TPLCComutatorAdapter>([](TPLCComutatorAdapter& a) { a.SetAutoShiftFlag(false); return !a.GetAutoShiftFlag(); }),
       Block("00000000000000000000FF")},
      {"concentrator 3 and buffer", &TPLCComutatorAdapterClass,
       On<TPLCComutatorAdapter>([](TPLCComutatorAdapter& a) {
         // Concentrator addresses take two bytes each from byte 0, so number 3 sits in bytes 6 and
         // 7 and the buffer address follows in 8 and 9. That leaves no slot for 4 or -1, which the
         // next cases expect to be refused.
         a.SetBufferAddress(0x1234);
         return a.SetConcentratorAddress(3, 0xBEEF) && a.GetConcentratorAddress(3) == 0xBEEF;
       }),
       Block("000000000000EFBE3412")},
      {"concentrator 4", &TPLCComutatorAdapterClass,
       On<TPLCComutatorAdapter>([](TPLCComutatorAdapter& a) { return a.SetConcentratorAddress(4, 1); }), Zeros(42)},
      {"concentrator -1", &TPLCComutatorAdapterClass,
       On<TPLCComutatorAdapter>([](TPLCComutatorAdapter& a) { return a.SetConcentratorAddress(-1, 1); }), Zeros(42)},
      {"USSD time-out 1234 ms", &TGSMModemClass,
       On<TGSMModem>([](TGSMModem& a) { return a.SetUssdTimeout(1234) && a.GetUssdTimeout() == 1200; }),
       Block("0018002A31303023")},
      {"USSD time-out 65535 units", &TGSMModemClass,
       On<TGSMModem>([](TGSMModem& a) { return a.SetUssdTimeout(65535 * 50 + 49); }), Block("00FFFF2A31303023")},
      {"USSD time-out 65536 units", &TGSMModemClass,
       On<TGSMModem>([](TGSMModem& a) { return a.SetUssdTimeout(65536 * 50); }), Block("00C8002A31303023")},
      {"USSD time-out negative", &TGSMModemClass, On<TGSMModem>([](TGSMModem& a) { return a.SetUssdTimeout(-50); }),
       Block("00C8002A31303023")},
      {"GSM disconnect keeps bits 1-7", &TGSMModemClass,
       On<TGSMModem>([](TGSMModem& a) {
         // The preset F0 shows that just bit 0 changes: F0 becomes F1.
         a.SetSettingsByte(0, 0xF0);
         a.SetDisconnect(true);
         return a.GetDisconnect();
       }),
       Block("F1C8002A31303023")},
      {"SIM900 disconnect overwrites the byte", &TSIMCOMTimeClass,
       On<TSIMCOMTime>([](TSIMCOMTime& a) {
         // Here the same preset becomes 01, as this class uses the entire byte for the flag.
         // Saving to the log is a separate byte, number 6.
         a.SetSettingsByte(0, 0xF0);
         a.SetDisconnect(true);
         a.SetSaveToLog(true);
         return a.GetDisconnect() && a.GetSaveToLog();
       }),
       Block("019001033C0001")},
      {"SIM900 time zone -2", &TSIMCOMTimeClass,
       On<TSIMCOMTime>([](TSIMCOMTime& a) { a.SetTimeZone(-2); return a.GetTimeZone() == -2; }),
       Block("009001FE3C00")},
      {"SIM900 temperature sensor", &TTermoSIM900Class,
       On<TTermoSIM900>([](TTermoSIM900& a) { a.SetDisconnect(true); return a.GetDisconnect(); }), Block("01")},
      {"LED buffer", &TLEDControllerClass,
       On<TLEDController>([](TLEDController& a) { a.SetBufferAddress(0x3000); return true; }), Block("FFFF0030")},
      {"network address 12", &TZTK4ASUNOClass,
       On<TZTK4ASUNO>([](TZTK4ASUNO& a) {
         a.SetAddress(12);
         return a.Caption() == "Контроллер сети ZTK4-АСУНО №12";
       }),
       Block("070C00030704020200030" "0C800")},
      {"pause 75 ms", &TZTK4ASUNOClass,
       On<TZTK4ASUNO>([](TZTK4ASUNO& a) { return a.SetPauseAfterSend(75) && a.GetPauseAfterSend() == 50; }),
       Block("070100030704020200030" "00100")},
      {"luminaires and password", &TZTK4ASUNOClass,
       On<TZTK4ASUNO>([](TZTK4ASUNO& a) {
         a.SetFirstLuminaire(0x0102);
         a.SetLastLuminaire(0x0304);
         a.SetPassword(0xA1B2C3D4);
         // Fills the same bytes 1 and 2 as SetAddress, yet the caption stays without a number; a
         // caller that wants the number shown has to use SetAddress, as in the case of address 12.
         a.SetNetworkAddress(7);
         return a.GetPassword() == 0xA1B2C3D4 && a.Caption() == "Контроллер сети ZTK4-АСУНО";
       }),
       Block("070700D4C3B2A102010403C800")},
      {"pause above 65535 units", &TZTK4ASUNOClass,
       On<TZTK4ASUNO>([](TZTK4ASUNO& a) { return a.SetPauseAfterSend(65536 * 50); }),
       Block("070100030704020200030" "0C800")},
      {"network address 65536", &TZTK4ASUNOClass,
       On<TZTK4ASUNO>([](TZTK4ASUNO& a) {
         // 65536 needs 17 bits and the field has 16. The lambda reports the refusal by reading the
         // address back, which does not become 65536.
         a.SetAddress(65536);
         return a.GetAddress() == 65536;
       }),
       Block("070100030704020200030" "0C800")},
      {"luminaire and controller", &TZTK4ASUNOSlaveClass,
       On<TZTK4ASUNOSlave>([](TZTK4ASUNOSlave& a) {
         a.SetControllerAddress(0x0203);
         a.SetLuminaireAddress(0x0405);
         return a.GetAddress() == 0x0405;
       }),
       Block("0805040302")},
      {"timer protocol", &TZTKTimerClass,
       On<TZTKTimer>([](TZTKTimer& a) { a.SetProtocol(1); a.SetAddress(0x1234); return a.GetProtocol() == 1; }),
       Block("341201")},
      {"switch buffer and mask", &TZTK4SwitchClass,
       On<TZTK4Switch>([](TZTK4Switch& a) { a.SetBufferAddress(0x2000); a.SetMask(0x0C); return a.GetMask() == 0x0C; }),
       Block("000000200C")},
  };
  PasswordsReset reset;
  for (const TSetterCase& c : cases) {
    SCOPED_TRACE(c.what);
    auto a = NewAdapter(c.cls);
    ASSERT_TRUE(a);
    // Must be worked out before the setter runs, while the adapter still has its default settings.
    const bool refused = c.expected == a->Settings();
    const std::string caption = a->Caption();
    const bool taken = c.set(*a);
    EXPECT_EQ(a->Settings(), c.expected);
    if (refused) {
      EXPECT_FALSE(taken) << "a refused value is not reported as stored";
      // A refused address must not reach the caption either, or the text shown and the stored
      // value would disagree.
      EXPECT_EQ(a->Caption(), caption);
    } else {
      EXPECT_TRUE(taken);
    }
  }
}

TEST(DriverAdapters, CaptionsShowTheAddressTheClassKeeps) {
  auto timer = NewAdapter<TPLCTimerAdapter>(&TPLCTimerAdapterClass);
  timer->SetConcentratorAddress(4660);
  EXPECT_EQ(SettingsBytes(*timer, 0, 2), "3412");
  EXPECT_EQ(timer->Caption(), "Таймер PLC №4660");
  EXPECT_EQ(timer->GetAddress(), 4660u);

  // The commutator's number is concentrator 0's: another concentrator leaves it.
  auto commutator = NewAdapter<TPLCComutatorAdapter>(&TPLCComutatorAdapterClass);
  ASSERT_TRUE(commutator->SetConcentratorAddress(0, 7));
  ASSERT_TRUE(commutator->SetConcentratorAddress(2, 513));
  // Concentrator 2 starts at byte 2 * 2 = 4, and 513 is 0x0201.
  EXPECT_EQ(SettingsBytes(*commutator, 4, 2), "0102");
  EXPECT_EQ(commutator->Caption(), "Коммутатор PLC №7");
  // SetAddress on the commutator is a write to concentrator 0, so the address and that slot are
  // one number.
  commutator->SetAddress(9);
  EXPECT_EQ(commutator->GetConcentratorAddress(0), 9);
  EXPECT_EQ(commutator->Caption(), "Коммутатор PLC №9");

  auto sw = NewAdapter(&TZTK4SwitchClass);
  sw->SetAddress(65535);
  EXPECT_EQ(sw->Caption(), "Управляемый ключ ZTK-4 №65535");
  EXPECT_EQ(sw->NetAddr, 1) << "the address lives in the settings block";
  auto slave = NewAdapter(&TZTK4ASUNOSlaveClass);
  slave->SetAddress(300);
  EXPECT_EQ(slave->Caption(), "Контроллер светильника ZTK4-АСУНО №300");
  // Byte 0 keeps the digit 08, and 300 = 0x012C follows as 2C 01.
  EXPECT_EQ(SettingsBytes(*slave, 0, 3), "082C01");
}

TEST(DriverAdapters, UssdCommandKeepsTwelveCharactersAndWhatFollowsItsZero) {
  auto gsm = NewAdapter<TGSMModem>(&TGSMModemClass);
  ASSERT_TRUE(gsm->SetUssdCommand("#1"));
  // The write covers the two characters and a zero; the 30 23 behind it is the end of the default
  // command. Reading stops at the first zero, so the leftover does not show.
  EXPECT_EQ(SettingsBytes(*gsm, 3, 6), "2331003023" "00");
  EXPECT_EQ(gsm->GetUssdCommand(), "#1");

  ASSERT_TRUE(gsm->SetUssdCommand("*123*456*789#00"));
  // The 15 characters are cut to 12, which with the closing zero fill bytes 3 to 15. The mask
  // begins at byte 16, so one character more would push the zero into it.
  EXPECT_EQ(SettingsBytes(*gsm, 3, 13), "2A3132332A3435362A373839" "00");
  EXPECT_EQ(gsm->GetUssdCommand(), "*123*456*789");
  EXPECT_EQ(SettingsBytes(*gsm, 16, 5), Zeros(10)) << "the mask bytes stay";

  // Cyrillic letters take one byte each; a character outside the code page is refused whole.
  ASSERT_TRUE(gsm->SetUssdCommand("Баланс"));
  // One byte per letter in Windows-1251, where UTF-8 would take twelve bytes for the word.
  EXPECT_EQ(SettingsBytes(*gsm, 3, 7), "C1E0EBE0EDF100");
  EXPECT_EQ(gsm->GetUssdCommand(), "Баланс");
  const std::string before = gsm->Settings();
  EXPECT_FALSE(gsm->SetUssdCommand("*1✓#"));
  // The explicit length 4 keeps the zero inside the string, which a plain literal would cut off
  // after "*1". Stored, that zero would end the command early.
  EXPECT_FALSE(gsm->SetUssdCommand(std::string("*1\0#", 4)));
  EXPECT_EQ(gsm->Settings(), before);
  ASSERT_TRUE(gsm->SetUssdCommand(""));
  EXPECT_EQ(gsm->GetUssdCommand(), "");
  // Twelve Cyrillic letters and more: cut by characters, not bytes.
  ASSERT_TRUE(gsm->SetUssdCommand("абвгдеёжзийклм"));
  // Fourteen letters go in and twelve come back. A cut after twelve UTF-8 bytes would have left
  // six.
  EXPECT_EQ(gsm->GetUssdCommand(), "абвгдеёжзийк");
}

// The temperature is a signed byte: 7F is 127 and 81 is -127. 80 would be -128 and becomes Null
// instead, both in a full answer and in a selective one.
TEST(DriverAdapters, LuminaireTemperatureMinus128IsNoValue) {
  struct Case {
    const char* byte;
    TVariant value;
  };
  const Case cases[] = {{"80", TVariant()}, {"7F", TVariant(127)}, {"81", TVariant(-127)}, {"00", TVariant(0)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.byte);
    auto slave = NewAdapter<TZTK4ASUNOSlave>(&TZTK4ASUNOSlaveClass);
    auto block = Parse(*slave, TAnswer(8, 0).Put(6, "03").Put(7, c.byte));
    ASSERT_TRUE(block);
    EXPECT_EQ(block->Values[3].Value, c.value);
    EXPECT_EQ(block->Values[2].Value, TVariant(3)) << "the status byte before it is a plain number";
    SelectRows(*slave, {3});
    // The selective answer holds just the selected row, so the temperature is its first byte here
    // and not byte 7.
    auto selected = slave->ParseSelected(c.byte);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->Values[3].Value, c.value);
  }
  // The same byte in another row is a number: only the temperature has the mark.
  auto slave = NewAdapter<TZTK4ASUNOSlave>(&TZTK4ASUNOSlaveClass);
  auto block = Parse(*slave, TAnswer(8, 0).Put(6, "80"));
  EXPECT_EQ(block->Values[2].Value, TVariant(128));
}

TEST(DriverAdapters, AnswersDecodeAsTheirRowsSay) {
  // Each case gives the class, the answer length, bytes placed at offsets and the values expected
  // by row. The encoding belongs to the row, not to the class: for TLEDController the byte 42
  // reads as decimal digits, 42, while the next byte 0A reads as binary 10. The bytes 56 34 12 are
  // decimal digits low byte first, 123456, and the sensor's FE is signed, -2.
  const TAnswerCase cases[] = {
      {&TIUVVClass, 25, {{0, "01000000"}, {24, "05"}}, {{0, TVariant(1)}, {6, TVariant(5)}}},
      {&TJVTClass, 5, {{0, "01"}, {1, "2C010000"}}, {{0, TVariant(1)}, {1, TVariant(300)}}},
      {&TGSMModemClass, 7, {{0, "1F"}, {1, "63"}}, {{0, TVariant(31)}, {1, TVariant(99)}}},
      {&TTermoSIM900Class, 1, {{0, "FE"}}, {{0, TVariant(-2)}}},
      {&TSIMCOMTimeClass, 7, {{0, "26"}, {5, "59"}}, {{0, TVariant(26)}, {5, TVariant(59)}}},
      {&TLEDControllerClass, 8, {{6, "42"}, {7, "0A"}}, {{6, TVariant(42)}, {7, TVariant(10)}}},
      {&TZTK4ASUNOClass, 6, {{0, "563412"}}, {{0, TVariant(123456)}}},
      {&TZTK4SwitchClass, 1, {{0, "A5"}}, {{0, TVariant(165)}}},
  };
  ExpectAnswerValues(cases);
}

}  // namespace
