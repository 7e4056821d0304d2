/*
 * Turns the numeric type code of an adapter into its class, caption, category, image index and a
 * newly built object. One table holds a row per current code; at compile time it is checked for
 * size and order, then split into parallel arrays indexed by code minus one. A second, independent
 * table maps the older numbering to classes, so the same number can mean different classes in the
 * two. Class lookups search a table by code and give nullptr when nothing matches, while category
 * and image are read by position. The creation functions look the class up, build the object and
 * stamp the code on it, with a plain series adapter standing in when no suitable class is found.
 */
#include "adapters/adapter_registry.h"

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

using namespace type_category;
using namespace type_image;

// One line of the master table. Keeping the four values side by side means a new type is added in
// one place, and the separate arrays below cannot drift out of step with each other.
struct TTypeRow {
  // Must equal the row's position plus one, because the category and image lookups never read it
  // and go by position alone. The row with code 28, for instance, has to stand at index 27.
  int Code;
  // Address of a constant class info; the row owns nothing. Only the address is used here, so the
  // info itself may be defined in another source file and the table can still be built at compile
  // time.
  TAdapterClass AdapterClass;
  // One of the type_category constants. It is chosen separately from the image: code 28 is kHeat
  // with kInstrumentImage, while code 31 is kHeat with kHeatCalculatorImage.
  uint8_t Category;
  // One of the type_image constants, kept as a byte like the category, so both columns can be
  // extracted into arrays of the same element type.
  uint8_t Image;
};

// code, class, category, image
constexpr TTypeRow kTypes[] = {
    {1, &TLM24AdapterClass, kOther, kModuleImage},
    {2, &TSEB2AAdapterClass, kElectricity, kElectricityMeterImage},
    {3, &TPSC3AdapterClass, kElectricity, kElectricityMeterImage},
    {4, &TPSC4AdapterClass, kElectricity, kElectricityMeterImage},
    {5, &TADC35AdapterClass, kOther, kInstrumentImage},
    {6, &TKVR8_2AdapterClass, kOther, kModuleImage},
    {7, &TMultical3CAdapterClass, kHeat, kHeatCalculatorImage},
    {8, &TMultical3DAdapterClass, kHeat, kHeatCalculatorImage},
    {9, &TMultical3EAdapterClass, kHeat, kHeatCalculatorImage},
    {10, &TSET2AdapterClass, kElectricity, kElectricityMeterImage},
    {11, &TSET2Adapter1Class, kElectricity, kElectricityMeterImage},
    {12, &TSet2AdapterQClass, kElectricity, kElectricityMeterImage},
    {13, &TMercury200M_LKClass, kElectricity, kElectricityMeterImage},
    {14, &TC6823AdapterClass, kElectricity, kElectricityMeterImage},
    {15, &TC6850AdapterClass, kElectricity, kElectricityMeterImage},
    {16, &TC6850QAdapterClass, kElectricity, kElectricityMeterImage},
    {17, &TMercury230M220Class, kElectricity, kElectricityMeterImage},
    {18, &TLM1Class, kOther, kModuleImage},
    {19, &TIO8Class, kOther, kModuleImage},
    {20, &TRO1Class, kOther, kModuleImage},
    {21, &TLM2Class, kOther, kModuleImage},
    {22, &TPC6806Class, kElectricity, kElectricityMeterImage},
    {23, &TC6823MAdapterClass, kElectricity, kElectricityMeterImage},
    {24, &TMercury230ARClass, kElectricity, kElectricityMeterImage},
    {25, &TMercury230ART_LKClass, kElectricity, kElectricityMeterImage},
    {26, &TDI8Class, kOther, kModuleImage},
    {27, &TMercury201PLCClass, kElectricity, kElectricityMeterImage},
    {28, &TECLComfort300Class, kHeat, kInstrumentImage},
    {29, &TMercury200PLCClass, kElectricity, kElectricityMeterImage},
    {30, &TMercury230PLCClass, kElectricity, kElectricityMeterImage},
    {31, &TVzljotTSRVClass, kHeat, kHeatCalculatorImage},
    {32, &TUPSCClass, kOther, kInstrumentImage},
    {33, &TMultical401DAdapterClass, kHeat, kHeatCalculatorImage},
    {34, &TDymetic4412DAdapterClass, kHeat, kHeatCalculatorImage},
    {35, &TMZQ_TAdapterClass, kOther, kModuleImage},
    {36, &TMZQ_DIAdapterClass, kOther, kModuleImage},
    {37, &TSOET_MAdapterClass, kElectricity, kElectricityMeterImage},
    {38, &TC6827M1AdapterClass, kElectricity, kElectricityMeterImage},
    {39, &TMZQ_DOAdapterClass, kOther, kModuleImage},
    {40, &TMercury230ART2_LKClass, kElectricity, kElectricityMeterImage},
    {41, &TERSVClass, kHeat, kFlowMeterImage},
    {42, &TPSC_4TMClass, kElectricity, kElectricityMeterImage},
    {43, &TMercury201PLCGroupClass, kElectricity, kElectricityMeterImage},
    {44, &TMercury200PLCGroupClass, kElectricity, kElectricityMeterImage},
    {45, &TMercury230PLCGroupClass, kElectricity, kElectricityMeterImage},
    {46, &TPLCComutatorAdapterClass, kElectricity, kElectricityMeterImage},
    {47, &TPLCTimerAdapterClass, kElectricity, kElectricityMeterImage},
    {48, &TSETAM_MAdapterClass, kElectricity, kElectricityMeterImage},
    {49, &TEuroAlphaAdapterClass, kElectricity, kElectricityMeterImage},
    {50, &TRSCClass, kHeat, kFlowMeterImage},
    {51, &TC6822AdapterClass, kElectricity, kElectricityMeterImage},
    {52, &TPSC3_4Arch30mAdapterClass, kElectricity, kElectricityMeterImage},
    {53, &TMalahitTC8AdapterClass, kHeat, kHeatCalculatorImage},
    {54, &TPSC3_4ArchMonthAdapterClass, kElectricity, kElectricityMeterImage},
    {55, &TSET4TMArch30mAdapterClass, kElectricity, kElectricityMeterImage},
    {56, &TSET4TMJournalArchAdapterClass, kElectricity, kElectricityMeterImage},
    {57, &TMercury230ARTArch30mClass, kElectricity, kElectricityMeterImage},
    {58, &TMercury230ARTJournalArchClass, kElectricity, kElectricityMeterImage},
    {59, &TSEB2A07AdapterClass, kElectricity, kElectricityMeterImage},
    {60, &TMercury230ARTDayArchClass, kElectricity, kElectricityMeterImage},
    {61, &TMZQ_GDAdapterClass, kOther, kModuleImage},
    {62, &TPSC4TMArchDayAdapterClass, kElectricity, kElectricityMeterImage},
    {63, &TPSC4TMArchMonthAdapterClass, kElectricity, kElectricityMeterImage},
    {64, &TPSC3_4ArchMonthPAdapterClass, kElectricity, kElectricityMeterImage},
    {65, &TMercury230M220DayArchClass, kElectricity, kElectricityMeterImage},
    {66, &TSEB2A100AMonthAdapterClass, kElectricity, kElectricityMeterImage},
    {67, &TEMPS_D210S4AdapterClass, kElectricity, kElectricityMeterImage},
    {68, &TKVR15AdapterClass, kOther, kModuleImage},
    {69, &TEMPS_X_4XXX1AdapterClass, kElectricity, kElectricityMeterImage},
    {70, &TEMPS_X_4XXX2AdapterClass, kElectricity, kElectricityMeterImage},
    {71, &TTERM02AdapterClass, kHeat, kHeatCalculatorImage},
    {72, &TDI256Class, kOther, kModuleImage},
    {73, &TEE8005Class, kElectricity, kElectricityMeterImage},
    {74, &TSAE1Class, kElectricity, kElectricityMeterImage},
    {75, &TMercury225DayClass, kElectricity, kElectricityMeterImage},
    {76, &TKSUBClass, kOther, kModuleImage},
    {77, &TVB33Class, kOther, kModuleImage},
    {78, &TIUVVClass, kOther, kModuleImage},
    {79, &TSAE1MonthClass, kElectricity, kElectricityMeterImage},
    {80, &TSAE1JourClass, kElectricity, kElectricityMeterImage},
    {81, &TMultical3_66RAdapterClass, kHeat, kHeatCalculatorImage},
    {82, &TEE8005MonthClass, kElectricity, kElectricityMeterImage},
    {83, &TSEO6605Class, kElectricity, kElectricityMeterImage},
    {84, &TPSC3AdapterNoSrezClass, kElectricity, kElectricityMeterImage},
    {85, &TMZQ_DIO16Class, kOther, kModuleImage},
    {86, &TJVClass, kOther, kModuleImage},
    {87, &TPSC3_4_07Arch30mAdapterClass, kElectricity, kElectricityMeterImage},
    {88, &TGPS_NMEAClass, kOther, kInstrumentImage},
    {89, &TGranElectroClass, kElectricity, kElectricityMeterImage},
    {90, &TGranElectro2Class, kElectricity, kElectricityMeterImage},
    {91, &TGranElectroMonthClass, kElectricity, kElectricityMeterImage},
    {92, &TCE102Class, kElectricity, kElectricityMeterImage},
    {93, &TCE303Class, kElectricity, kElectricityMeterImage},
    {94, &TCE304_1Class, kElectricity, kElectricityMeterImage},
    {95, &TCE304_2Class, kElectricity, kElectricityMeterImage},
    {96, &TCE304_3Class, kElectricity, kElectricityMeterImage},
    {97, &TCE301Class, kElectricity, kElectricityMeterImage},
    {98, &TMZQ_CTClass, kOther, kModuleImage},
    {99, &TVTEClass, kHeat, kHeatCalculatorImage},
    {100, &TJVTClass, kOther, kModuleImage},
    {101, &TI7017Class, kOther, kInstrumentImage},
    {102, &TMZQ_RTClass, kOther, kModuleImage},
    {103, &TSET1_4AClass, kElectricity, kElectricityMeterImage},
    {104, &TSET3Class, kElectricity, kElectricityMeterImage},
    {105, &TGamma3Class, kElectricity, kElectricityMeterImage},
    {106, &TMS1000Class, kElectricity, kElectricityMeterImage},
    {107, &TBarsClass, kElectricity, kElectricityMeterImage},
    {108, &TRimLKClass, kElectricity, kElectricityMeterImage},
    {109, &TVtdClass, kHeat, kHeatCalculatorImage},
    {110, &TVTE_1PClass, kHeat, kHeatCalculatorImage},
    {111, &TVitotronic100Class, kHeat, kInstrumentImage},
    {112, &TVitotronic333Class, kHeat, kInstrumentImage},
    {113, &TDIO12Class, kOther, kModuleImage},
    {114, &TMercury225Day2Class, kElectricity, kElectricityMeterImage},
    {115, &TADC6Class, kOther, kModuleImage},
    {116, &TMZQ_ADC8Class, kOther, kModuleImage},
    {117, &TUS800Class, kHeat, kFlowMeterImage},
    {118, &TGranElectroHHClass, kElectricity, kElectricityMeterImage},
    {119, &TGamma1Class, kElectricity, kElectricityMeterImage},
    {120, &TPulsar24MClass, kHeat, kFlowMeterImage},
    {121, &TLeineElClass, kElectricity, kElectricityMeterImage},
    {122, &TSEB_1TMClass, kElectricity, kElectricityMeterImage},
    {123, &TMercury20x_MonthClass, kElectricity, kElectricityMeterImage},
    {124, &TTSRV024Class, kHeat, kHeatCalculatorImage},
    {125, &TMZQ_CTArchClass, kOther, kModuleImage},
    {126, &TBars3Class, kElectricity, kElectricityMeterImage},
    {127, &TSET4TMArchDayAdapterClass, kElectricity, kElectricityMeterImage},
    {128, &TSET4TMArchMonthAdapterClass, kElectricity, kElectricityMeterImage},
    {129, &TMercury230ARTArchMonthClass, kElectricity, kElectricityMeterImage},
    {130, &TVzljotEMProfiClass, kHeat, kFlowMeterImage},
    {131, &TVzljotERSV410Class, kHeat, kFlowMeterImage},
    {132, &TSET4TMQ2Class, kElectricity, kElectricityMeterImage},
    {133, &TDIO12VQSClass, kOther, kModuleImage},
    {134, &TCE301MClass, kElectricity, kElectricityMeterImage},
    {135, &TISKRAEMECO_ME163Class, kElectricity, kElectricityMeterImage},
    {136, &TVitotronic100KC4Class, kHeat, kInstrumentImage},
    {137, &TCEEOClass, kElectricity, kElectricityMeterImage},
    {138, &TCEA_102Class, kElectricity, kElectricityMeterImage},
    {139, &TCEA_32Class, kElectricity, kElectricityMeterImage},
    {140, &TMirC03_1Class, kElectricity, kElectricityMeterImage},
    {141, &TMirC03_2Class, kElectricity, kElectricityMeterImage},
    {142, &TCE303DayClass, kElectricity, kElectricityMeterImage},
    {143, &TCE303HHClass, kElectricity, kElectricityMeterImage},
    {144, &TCE303MonthClass, kElectricity, kElectricityMeterImage},
    {145, &TCE301DayClass, kElectricity, kElectricityMeterImage},
    {146, &TCE301HHClass, kElectricity, kElectricityMeterImage},
    {147, &TCE301MonthClass, kElectricity, kElectricityMeterImage},
    {148, &TPuma103Class, kElectricity, kElectricityMeterImage},
    {149, &TMercury225Class, kElectricity, kElectricityMeterImage},
    {150, &TMercury233ARTArch30mClass, kElectricity, kElectricityMeterImage},
    {151, &TOtanClass, kElectricity, kElectricityMeterImage},
    {152, &TVTE_1PMClass, kHeat, kHeatCalculatorImage},
    {153, &TMagikaD2Class, kHeat, kHeatCalculatorImage},
    {154, &TMagika232Class, kHeat, kHeatCalculatorImage},
    {155, &TGSMModemClass, kOther, kServiceImage},
    {156, &TPX1WClass, kOther, kModuleImage},
    {157, &TPX1WLKClass, kOther, kModuleImage},
    {158, &TZTKTimerClass, kOther, kServiceImage},
    {159, &TRIM_MKSClass, kElectricity, kElectricityMeterImage},
    {160, &TCE6827IClass, kElectricity, kElectricityMeterImage},
    {161, &TSOE04Class, kElectricity, kElectricityMeterImage},
    {162, &TElfClass, kHeat, kHeatCalculatorImage},
    {163, &TElfJourClass, kHeat, kHeatCalculatorImage},
    {164, &TElfCircle12Class, kHeat, kHeatCalculatorImage},
    {165, &TElfCircle34Class, kHeat, kHeatCalculatorImage},
    {166, &TDebugUnitClass, kOther, kServiceImage},
    {167, &TSEB2ADayClass, kElectricity, kElectricityMeterImage},
    {168, &TPulsarClass, kHeat, kFlowMeterImage},
    {169, &TPulsar2MClass, kHeat, kFlowMeterImage},
    {170, &TPulsar4MClass, kHeat, kFlowMeterImage},
    {171, &TPulsar6MClass, kHeat, kFlowMeterImage},
    {172, &TPulsar10MClass, kHeat, kFlowMeterImage},
    {173, &TPulsar16MClass, kHeat, kFlowMeterImage},
    {174, &TPulsar16PMMClass, kHeat, kFlowMeterImage},
    {175, &TKamstrupKMPClass, kHeat, kHeatCalculatorImage},
    {176, &TLEDControllerClass, kOther, kInstrumentImage},
    {177, &TCE208Class, kElectricity, kElectricityMeterImage},
    {178, &TCE303_2Class, kElectricity, kElectricityMeterImage},
    {179, &TCE208LogClass, kElectricity, kElectricityMeterImage},
    {180, &TCE208MonthClass, kElectricity, kElectricityMeterImage},
    {181, &TCE208DayClass, kElectricity, kElectricityMeterImage},
    {182, &TCE208ArchClass, kElectricity, kElectricityMeterImage},
    {183, &TCE30XLogClass, kElectricity, kElectricityMeterImage},
    {184, &TCE304MonthClass, kElectricity, kElectricityMeterImage},
    {185, &TCE304DayClass, kElectricity, kElectricityMeterImage},
    {186, &TCE304SrezClass, kElectricity, kElectricityMeterImage},
    {187, &TBetarESOClass, kElectricity, kElectricityMeterImage},
    {188, &TTermoSIM900Class, kOther, kInstrumentImage},
    {189, &TNevaMT1Class, kElectricity, kElectricityMeterImage},
    {190, &TGammaDayClass, kElectricity, kElectricityMeterImage},
    {191, &TCSHClass, kHeat, kInstrumentImage},
    {192, &TCE301GroupCmdClass, kElectricity, kElectricityMeterImage},
    {193, &TCE303GroupCmdClass, kElectricity, kElectricityMeterImage},
    {194, &TCE303_2GroupCmdClass, kElectricity, kElectricityMeterImage},
    {195, &TCE301MonthGroupCmdClass, kElectricity, kElectricityMeterImage},
    {196, &TCE301DayGroupCmdClass, kElectricity, kElectricityMeterImage},
    {197, &TCE303MonthGroupCmdClass, kElectricity, kElectricityMeterImage},
    {198, &TCE303DayGroupCmdClass, kElectricity, kElectricityMeterImage},
    {199, &TMilur104Class, kElectricity, kElectricityMeterImage},
    {200, &TArbitrTClass, kElectricity, kElectricityMeterImage},
    {201, &TMilur104DayClass, kElectricity, kElectricityMeterImage},
    {202, &TMilur104MonthClass, kElectricity, kElectricityMeterImage},
    {203, &TMilur104SrezyClass, kElectricity, kElectricityMeterImage},
    {204, &TTMK_HClass, kHeat, kHeatCalculatorImage},
    {205, &TCVG1Class, kHeat, kFlowMeterImage},
    {206, &TCVG1DayClass, kHeat, kFlowMeterImage},
    {207, &TCVG1ConcentratorClass, kHeat, kFlowMeterImage},
    {208, &TMirtekARClass, kElectricity, kElectricityMeterImage},
    {209, &TMirtekAClass, kElectricity, kElectricityMeterImage},
    {210, &TAdam4000Class, kOther, kInstrumentImage},
    {211, &TTemperatureZTK4Class, kOther, kInstrumentImage},
    {212, &TMultical6XX_ModbusClass, kHeat, kHeatCalculatorImage},
    {213, &TSIMCOMTimeClass, kOther, kServiceImage},
    {214, &TMark409Class, kOther, kInstrumentImage},
    {215, &TAMKS1Class, kOther, kInstrumentImage},
    {216, &TZTK4SwitchClass, kOther, kInstrumentImage},
    {217, &TEmisVihrClass, kHeat, kFlowMeterImage},
    {218, &TSafitSF_UPCClass, kHeat, kHeatCalculatorImage},
    {219, &TVTE1KClass, kHeat, kHeatCalculatorImage},
    {220, &TVTE1KHourClass, kHeat, kHeatCalculatorImage},
    {221, &TVTE1KDayClass, kHeat, kHeatCalculatorImage},
    {222, &TIrga2Class, kHeat, kHeatCalculatorImage},
    {223, &TOkvZHRClass, kHeat, kHeatCalculatorImage},
    {224, &TOkvZHRHourClass, kHeat, kHeatCalculatorImage},
    {225, &TOkvZHRDayClass, kHeat, kHeatCalculatorImage},
    {226, &TOkvZHRMonthClass, kHeat, kHeatCalculatorImage},
    {227, &TOkvZHRJourClass, kHeat, kHeatCalculatorImage},
    {228, &TOwenTRM200Class, kOther, kInstrumentImage},
    {229, &TEmisVihr2Class, kHeat, kFlowMeterImage},
    {230, &TKVR8_2DIAdapterClass, kOther, kModuleImage},
    {231, &TTermotronicClass, kHeat, kHeatCalculatorImage},
    {232, &TTermotronicArchClass, kHeat, kHeatCalculatorImage},
    {233, &TTermotronicArchItogClass, kHeat, kHeatCalculatorImage},
    {234, &TDriverSumClass, kOther, kServiceImage},
    {235, &TDriverAverageClass, kOther, kServiceImage},
    {236, &TMerc225ShortClass, kElectricity, kElectricityMeterImage},
    {237, &TNevaMT3Class, kElectricity, kElectricityMeterImage},
    {238, &TPulsarMClass, kHeat, kFlowMeterImage},
    {239, &TCE102M_BaseClass, kElectricity, kElectricityMeterImage},
    {240, &TCE102M_DaysClass, kElectricity, kElectricityMeterImage},
    {241, &TCE102M_MonthesClass, kElectricity, kElectricityMeterImage},
    {242, &TSTU1Class, kHeat, kHeatCalculatorImage},
    {243, &TSTU1ArchClass, kHeat, kHeatCalculatorImage},
    {244, &TSoloSelectClass, kHeat, kHeatCalculatorImage},
    {245, &TAT_WMBUSClass, kHeat, kFlowMeterImage},
    {246, &TMerc203DayArchClass, kElectricity, kElectricityMeterImage},
    {247, &TOwenSB01Class, kOther, kInstrumentImage},
    {248, &TPulsarTeploClass, kHeat, kHeatCalculatorImage},
    {249, &TE900Class, kElectricity, kElectricityMeterImage},
    {250, &TPulsarTeploArchClass, kHeat, kHeatCalculatorImage},
    {251, &TMercury203_SrezClass, kElectricity, kElectricityMeterImage},
    {252, &TE854Class, kElectricity, kElectricityMeterImage},
    {253, &TVISTModbusClass, kHeat, kHeatCalculatorImage},
    {254, &TPulsSTKClass, kHeat, kHeatCalculatorImage},
    {255, &TKVR_UClass, kOther, kModuleImage},
    {256, &TCE2726Class, kElectricity, kElectricityMeterImage},
    {257, &TCE2727Class, kElectricity, kElectricityMeterImage},
    {258, &TDI_NL16Class, kOther, kModuleImage},
    {259, &TZTK4ASUNOClass, kOther, kInstrumentImage},
    {260, &TZTK4ASUNOSlaveClass, kOther, kInstrumentImage},
    {261, &TLumetra_ModbusClass, kElectricity, kElectricityMeterImage},
    {262, &TCE102R5_1Class, kElectricity, kElectricityMeterImage},
};
// Ties the table to the count in the header. A row added without raising kAdapterTypeCount would
// otherwise be left out of the order check and of the derived arrays, since both loops stop at
// that count.
static_assert(std::size(kTypes) == kAdapterTypeCount);

// Being consteval, the check runs in the compiler and costs nothing at run time. It compares each
// row's code with its index, so a gap, a duplicate or two swapped rows all make it return false.
consteval bool CodesRunInOrder() {
  // The loop runs to kAdapterTypeCount, not to the size of the table; the size assertion above is
  // what makes the two the same, so that no row escapes the check.
  for (int i = 0; i < kAdapterTypeCount; ++i)
    if (kTypes[i].Code != i + 1) return false;
  // Reached only when index 0 holds code 1, index 1 holds code 2, and so on to the last row, which
  // is the property that lets code - 1 serve as an array index.
  return true;
}
// A break in the numbering stops the build here. Without it, one missing row would silently shift
// the category and image of all later codes by one place.
static_assert(CodesRunInOrder(), "type codes run 1..262 without gaps");

// Extracts one value per row of the master table into an array of its own. T is the element type
// wanted and `take` picks or assembles it from a row; row order is kept, so element i belongs to
// code i + 1.
template <class T, class F>
consteval std::array<T, kAdapterTypeCount> Column(F take) {
  // The array is value-initialized first and then overwritten element by element, so T has to be
  // default-constructible and assignable.
  std::array<T, kAdapterTypeCount> out{};
  // The cast only changes the signed loop counter into the array's index type; the counter is
  // never negative.
  for (int i = 0; i < kAdapterTypeCount; ++i) out[static_cast<size_t>(i)] = take(kTypes[i]);
  // Returned by value inside the compiler's own evaluation, so the callers below receive finished
  // constants and no copying loop is left for program start.
  return out;
}

}  // namespace

// Pairs each current code with its class. constinit guarantees that the array is filled before any
// dynamic initialization, so code running in another file's static initializers can already search
// it.
constinit const std::array<TAdapterRegistryEntry, kAdapterTypeCount> AdapterRegistry =
    Column<TAdapterRegistryEntry>([](const TTypeRow& r) { return TAdapterRegistryEntry{r.Code, r.AdapterClass}; });
// Category by position: element 0 is for code 1, element 27 for code 28. The codes themselves are
// not stored, so a reader has to check the range and subtract one first.
constinit const std::array<uint8_t, kAdapterTypeCount> TypeCategory =
    Column<uint8_t>([](const TTypeRow& r) { return r.Category; });
// Image index by position, laid out as the category array is. Both come from the same rows, so one
// index gives the matching pair for a code.
constinit const std::array<uint8_t, kAdapterTypeCount> TypeImageIndex =
    Column<uint8_t>([](const TTypeRow& r) { return r.Image; });

// code, class
constinit const std::array<TAdapterRegistryEntry, kOlderAdapterTypeCount> OlderAdapterRegistry = {{
    {1, &TLM24AdapterClass},
    {2, &TPSC3_4AdapterClass},
    {3, &TSEB2BAdapterClass},
    {4, &TMultical3BClass},
    {5, &TMultical3RClass},
    {6, &TKVR8AdapterClass},
    {7, &TADC35AdapterClass},
    {8, &TPSC3_4Adapter1Class},
    {9, &TSEOAdapterClass},
    {10, &TSETAdapterClass},
    {11, &TSETAdapter1Class},
    {12, &TQF7AdapterClass},
    {13, &TMultical3CDEAdapterClass},
    {14, &TKVR8_2AdapterClass},
    {15, &TSET2AdapterClass},
    {16, &TSET2Adapter1Class},
    {17, &TMercuryClass},
    {18, &TC6823AdapterClass},
    {19, &TIO10DAdapterClass},
    {20, &TSet2AdapterQClass},
    {21, &TMercury200MClass},
    {22, &TRSCClass},
    {23, &TC6850AdapterClass},
    {24, &TC6850QAdapterClass},
    {25, &TLM1Class},
    {26, &TMercury230Class},
    {27, &TMercury230ARTClass},
    {28, &TLM2Class},
    {29, &TMercury200WClass},
    {30, &TPC6806Class},
    {31, &TMercury230ART2Class},
    {32, &TC6823MAdapterClass},
    {33, &TC6827AdapterClass},
    {34, &TUPSCClass},
    {35, &TERSVClass},
    {36, &TC6827M1AdapterClass},
    {37, &TEMPSD210S4AdapterClass},
}};

namespace {
// Shared by both registries; N is deduced from the array, so tables of different length use the
// same code.
template <size_t N>
TAdapterClass Search(const std::array<TAdapterRegistryEntry, N>& table, int code) {
  // A linear scan that compares the stored code, so it does not depend on the order of the rows.
  // This matters for the older table, whose order no assertion here checks. If a code stood twice,
  // the first row would win.
  for (const auto& entry : table)
    if (entry.Code == code) return entry.AdapterClass;
  // No row has this code; zero, negative and too large numbers end here as well, so callers need
  // no range check beforehand.
  return nullptr;
}
}  // namespace

// Looks in the current numbering: code 2 gives TSEB2AAdapterClass. The result is nullptr for a
// code outside 1..262 and has to be tested before it is dereferenced.
TAdapterClass FindAdapterClass(int code) { return Search(AdapterRegistry, code); }

// Looks in the older numbering, where code 2 gives TPSC3_4AdapterClass. A code must be passed to
// the function of the numbering it was stored in; the number alone does not tell which one that
// is.
TAdapterClass OlderAdapterClass(int code) { return Search(OlderAdapterRegistry, code); }

// The reverse of FindAdapterClass, for the current numbering only. A class present only in the
// older table, such as TQF7AdapterClass, gives 0, which cannot be mistaken for a type because
// codes start at 1.
int RegistryCodeOfClass(TAdapterClass cls) {
  // A null class is what a failed lookup returns, so the result of FindAdapterClass can be passed
  // in directly and an unknown code comes back as 0.
  if (cls == nullptr) return 0;
  // Classes are compared by address, not by name or ancestry. A class derived from a registered
  // one therefore does not match its parent's row; it needs a row of its own to have a code.
  for (const auto& entry : AdapterRegistry)
    if (entry.AdapterClass == cls) return entry.Code;
  // Also the answer for abstract or intermediate classes that exist only as parents and have no
  // row in the current table.
  return 0;
}

// The caption is not stored in the registry but read from the class chain, so a class that states
// none shows the one it inherits.
std::string_view AdapterTypeCaption(int code) {
  // For an unknown code this is nullptr and is handed on as it is; what text such a code gets is
  // decided by ClassCaption.
  const TAdapterClass cls = FindAdapterClass(code);
  return ClassCaption(cls);
}

// Same path as AdapterTypeCaption but through the older table, so one number can yield two
// different captions depending on which function is asked.
std::string_view OlderAdapterTypeCaption(int code) {
  const TAdapterClass cls = OlderAdapterClass(code);
  return ClassCaption(cls);
}

// Reads the array directly without a search, relying on the compile-time check that codes run
// without gaps.
uint8_t AdapterTypeCategory(int code) {
  // The range is tested before the subtraction: code 0 would otherwise turn into a huge unsigned
  // index. Code 1 reads element 0 and code 262 element 261; 0, negative codes and 263 upwards give
  // 0.
  return code >= 1 && code <= kAdapterTypeCount ? TypeCategory[static_cast<size_t>(code - 1)] : 0;
}

// Takes codes of the current numbering only. For an adapter known by an older code, its class can
// be found with OlderAdapterClass and turned into a current code with RegistryCodeOfClass, which
// may be 0.
uint8_t AdapterTypeImageIndex(int code) {
  // Uses the same bounds as the category lookup, so a code outside 1..262 gives 0 from both
  // functions and never reads past the array.
  return code >= 1 && code <= kAdapterTypeCount ? TypeImageIndex[static_cast<size_t>(code - 1)] : 0;
}

namespace {
// Common end of both creation functions. It always hands back an object: an unknown code, a class
// that cannot be created and an object of another type each end in a plain series adapter, so
// callers need no null test.
std::unique_ptr<TOkv33042SeriesAdapter> CreateSeries(TAdapterClass cls, int code, TAdaptersEprom* eprom) {
  // With no class for the code, the series class itself is built, still through CreateAdapter, so
  // that the presets of its chain are applied. The result can be nullptr, for example for an
  // abstract class.
  std::unique_ptr<TCustomAdapter> made = CreateAdapter(cls != nullptr ? cls : &TOkv33042SeriesAdapterClass, eprom);
  // CreateAdapter returns the base type, so the cast checks that the object really is a series
  // adapter. It gives nullptr both for a null pointer and for another type. When it succeeds, two
  // smart pointers hold the same object until the release below.
  std::unique_ptr<TOkv33042SeriesAdapter> adapter(dynamic_cast<TOkv33042SeriesAdapter*>(made.get()));
  if (adapter) {
    // Gives up the first pointer's ownership without deleting anything. Without this line its
    // destructor would destroy the object at the end of the function and the caller would receive
    // a dangling pointer.
    made.release();
  } else {
    // Fallback built straight from the constructor, without CreateAdapter. If an object of another
    // type was made, `made` still owns it and deletes it on return.
    adapter = std::make_unique<TOkv33042SeriesAdapter>(eprom);
  }
  // Set after either branch, so the fallback carries the code as well. An unrecognised code such
  // as 300 is kept as given and not replaced by 0, so the object still tells which type was asked
  // for.
  adapter->Attributes.TypeCode = code;
  return adapter;
}
}  // namespace

// The caller owns the returned object. The eprom pointer is passed through to the adapter's
// constructor; nothing is done with it here.
std::unique_ptr<TOkv33042SeriesAdapter> CreateAdapterOfType(int code, TAdaptersEprom* eprom) {
  // The code is passed twice over: once to find the class, and once in its own right, because a
  // null class could no longer tell which number was requested.
  return CreateSeries(FindAdapterClass(code), code, eprom);
}

// For codes in the older numbering: 17 builds from TMercuryClass here, while
// CreateAdapterOfType(17) builds from TMercury230M220Class.
std::unique_ptr<TOkv33042SeriesAdapter> CreateOlderAdapterOfType(int code, TAdaptersEprom* eprom) {
  // TypeCode receives the older number unchanged. Looking that value up with FindAdapterClass
  // would search the other numbering and may give a different class from the one the object was
  // built from.
  return CreateSeries(OlderAdapterClass(code), code, eprom);
}
