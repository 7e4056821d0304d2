// Adapter types whose family is not written yet: each is a series adapter with
// its caption that keeps its raw selection mask and request-group bytes, so that
// reading and writing an image changes nothing of it. A family file takes its
// classes' lines out of this table when it defines them.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {
consteval TAdapterClassInfo Undescribed(std::string_view name, std::string_view caption) {
  TAdapterClassInfo info;
  info.Name = name;
  info.Parent = &TOkv33042SeriesAdapterClass;
  info.Caption = caption;
  info.Described = false;
  return info;
}
}  // namespace

constinit const TAdapterClassInfo TIO8Class = Undescribed("TIO8", "ОКВ 3304.5 IO8");
constinit const TAdapterClassInfo TRO1Class = Undescribed("TRO1", "Релейный выход RO1");
constinit const TAdapterClassInfo TDI8Class = Undescribed("TDI8", "ОКВ 3304.5 DI8");
constinit const TAdapterClassInfo TMZQ_TAdapterClass = Undescribed("TMZQ_TAdapter", "ОКВ 3304.2LK MZQ-T");
constinit const TAdapterClassInfo TMZQ_DIAdapterClass = Undescribed("TMZQ_DIAdapter", "ОКВ 3304.2LK MZQ-DI");
constinit const TAdapterClassInfo TMZQ_DOAdapterClass = Undescribed("TMZQ_DOAdapter", "ОКВ 3304.2LK MZQ-DO");
constinit const TAdapterClassInfo TPLCComutatorAdapterClass = Undescribed("TPLCComutatorAdapter", "Коммутатор PLC");
constinit const TAdapterClassInfo TPLCTimerAdapterClass = Undescribed("TPLCTimerAdapter", "Таймер PLC");
constinit const TAdapterClassInfo TMZQ_GDAdapterClass = Undescribed("TMZQ_GDAdapter", "ОКВ 3304.2LK MZQ-GD");
constinit const TAdapterClassInfo TKVR15AdapterClass = Undescribed("TKVR15Adapter", "ОКВ 3304.5 KVR15");
constinit const TAdapterClassInfo TDI256Class = Undescribed("TDI256", "ОКВ 3304.5 DI256");
constinit const TAdapterClassInfo TVB33Class = Undescribed("TVB33", "Коммутатор VB33");
constinit const TAdapterClassInfo TIUVVClass = Undescribed("TIUVV", "Интегрированное устройство ввода-вывода");
constinit const TAdapterClassInfo TMZQ_DIO16Class = Undescribed("TMZQ_DIO16", "ОКВ 3304.2LK MZQ-DIO16");
constinit const TAdapterClassInfo TJVClass = Undescribed("TJV", "ОКВ 3304.2LK JV");
constinit const TAdapterClassInfo TGPS_NMEAClass = Undescribed("TGPS_NMEA", "Приёмник GPS NMEA");
constinit const TAdapterClassInfo TGranElectroClass = Undescribed("TGranElectro", "Эл. сч. Гран-Электро СС301");
constinit const TAdapterClassInfo TGranElectro2Class = Undescribed("TGranElectro2", "Эл. сч. Гран-Электро СС301 II");
constinit const TAdapterClassInfo TGranElectroMonthClass = Undescribed("TGranElectroMonth", "Эл. сч. Гран-Электро СС301 мес.");
constinit const TAdapterClassInfo TMZQ_CTClass = Undescribed("TMZQ_CT", "ОКВ 3304.5 KVR2");
constinit const TAdapterClassInfo TJVTClass = Undescribed("TJVT", "ОКВ 3304.2LK JVT");
constinit const TAdapterClassInfo TI7017Class = Undescribed("TI7017", "ADC I-7017");
constinit const TAdapterClassInfo TMZQ_RTClass = Undescribed("TMZQ_RT", "ОКВ 3304.2LK MZQ-RT");
constinit const TAdapterClassInfo TDIO12Class = Undescribed("TDIO12", "ОКВ 3304.5 DIO12");
constinit const TAdapterClassInfo TADC6Class = Undescribed("TADC6", "ОКВ 3304.5 ADC-6");
constinit const TAdapterClassInfo TMZQ_ADC8Class = Undescribed("TMZQ_ADC8", "ОКВ 3304.2LK MZQ-ADC8");
constinit const TAdapterClassInfo TGranElectroHHClass = Undescribed("TGranElectroHH", "Эл. сч. Гран-Электро СС301 срезы");
constinit const TAdapterClassInfo TMZQ_CTArchClass = Undescribed("TMZQ_CTArch", "ОКВ 3304.5 KVR2 срезы");
constinit const TAdapterClassInfo TSET4TMQ2Class = Undescribed("TSET4TMQ2", "Эл. сч. СЭТ-4ТМ2-Q2");
constinit const TAdapterClassInfo TDIO12VQSClass = Undescribed("TDIO12VQS", "ОКВ 3304.5 DIO12VQS");
constinit const TAdapterClassInfo TMirC03_1Class = Undescribed("TMirC03_1", "Эл. сч. МИР С-03 энергия");
constinit const TAdapterClassInfo TMirC03_2Class = Undescribed("TMirC03_2", "Эл. сч. МИР С-03 мощность");
constinit const TAdapterClassInfo TPuma103Class = Undescribed("TPuma103", "Эл. сч. Пума-103");
constinit const TAdapterClassInfo TOtanClass = Undescribed("TOtan", "Эл. сч. Отан");
constinit const TAdapterClassInfo TMagikaD2Class = Undescribed("TMagikaD2", "Тепловычислитель Магика D2");
constinit const TAdapterClassInfo TMagika232Class = Undescribed("TMagika232", "Тепловычислитель Магика (шлюз)");
constinit const TAdapterClassInfo TGSMModemClass = Undescribed("TGSMModem", "GSM-модем");
constinit const TAdapterClassInfo TPX1WClass = Undescribed("TPX1W", "ОКВ 3304.5 PX1W");
constinit const TAdapterClassInfo TPX1WLKClass = Undescribed("TPX1WLK", "ОКВ 3304.2LK PX1W");
constinit const TAdapterClassInfo TZTKTimerClass = Undescribed("TZTKTimer", "Таймер радиомодема");
constinit const TAdapterClassInfo TRIM_MKSClass = Undescribed("TRIM_MKS", "Эл. сч. РиМ + РиМ 099.02");
constinit const TAdapterClassInfo TSOE04Class = Undescribed("TSOE04", "Эл. сч. СОЭ-04-К");
constinit const TAdapterClassInfo TElfClass = Undescribed("TElf", "Тепловычислитель Elf");
constinit const TAdapterClassInfo TElfJourClass = Undescribed("TElfJour", "Тепловычислитель Elf аварийный архив");
constinit const TAdapterClassInfo TElfCircle12Class = Undescribed("TElfCircle12", "Тепловычислитель Elf цикл 1/2");
constinit const TAdapterClassInfo TElfCircle34Class = Undescribed("TElfCircle34", "Тепловычислитель Elf цикл 3/4");
constinit const TAdapterClassInfo TDebugUnitClass = Undescribed("TDebugUnit", "Отладочное устройство");
constinit const TAdapterClassInfo TSEB2ADayClass = Undescribed("TSEB2ADay", "Эл. сч. СЭБ-2А сут. архив");
constinit const TAdapterClassInfo TLEDControllerClass = Undescribed("TLEDController", "Контроллер LED");
constinit const TAdapterClassInfo TBetarESOClass = Undescribed("TBetarESO", "Эл. сч. ЭСО Бетар");
constinit const TAdapterClassInfo TTermoSIM900Class = Undescribed("TTermoSIM900", "Датчик температуры SIM900");
constinit const TAdapterClassInfo TNevaMT1Class = Undescribed("TNevaMT1", "Эл. сч. Нева-MT1");
constinit const TAdapterClassInfo TGammaDayClass = Undescribed("TGammaDay", "Эл. сч. Гамма, сутки");
constinit const TAdapterClassInfo TMilur104Class = Undescribed("TMilur104", "Эл. сч. Милур-104");
constinit const TAdapterClassInfo TArbitrTClass = Undescribed("TArbitrT", "Эл. сч. Арбитр-Т");
constinit const TAdapterClassInfo TMilur104DayClass = Undescribed("TMilur104Day", "Эл. сч. Милур-104 сутки");
constinit const TAdapterClassInfo TMilur104MonthClass = Undescribed("TMilur104Month", "Эл. сч. Милур-104 месяцы");
constinit const TAdapterClassInfo TMilur104SrezyClass = Undescribed("TMilur104Srezy", "Эл. сч. Милур-104 срезы");
constinit const TAdapterClassInfo TMirtekARClass = Undescribed("TMirtekAR", "Эл. сч. Миртек AR");
constinit const TAdapterClassInfo TMirtekAClass = Undescribed("TMirtekA", "Эл. сч. Миртек A");
constinit const TAdapterClassInfo TAdam4000Class = Undescribed("TAdam4000", "ADC Adam-401X");
constinit const TAdapterClassInfo TTemperatureZTK4Class = Undescribed("TTemperatureZTK4", "Датчик температуры ZTK-4");
constinit const TAdapterClassInfo TSIMCOMTimeClass = Undescribed("TSIMCOMTime", "Модуль точного времени SIM900");
constinit const TAdapterClassInfo TZTK4SwitchClass = Undescribed("TZTK4Switch", "Управляемый ключ ZTK-4");
constinit const TAdapterClassInfo TOkvZHRClass = Undescribed("TOkvZHR", "Тепловычислитель ОКВ 3304.5 ZHP");
constinit const TAdapterClassInfo TOkvZHRHourClass = Undescribed("TOkvZHRHour", "Тепловычислитель ОКВ 3304.5 ZHP часовой архив");
constinit const TAdapterClassInfo TOkvZHRDayClass = Undescribed("TOkvZHRDay", "Тепловычислитель ОКВ 3304.5 ZHP суточный архив");
constinit const TAdapterClassInfo TOkvZHRMonthClass = Undescribed("TOkvZHRMonth", "Тепловычислитель ОКВ 3304.5 ZHP месячный архив");
constinit const TAdapterClassInfo TOkvZHRJourClass = Undescribed("TOkvZHRJour", "Тепловычислитель ОКВ 3304.5 ZHP журнал");
constinit const TAdapterClassInfo TKVR8_2DIAdapterClass = Undescribed("TKVR8_2DIAdapter", "ОКВ 3304.5 KVR8.2DI");
constinit const TAdapterClassInfo TDriverSumClass = Undescribed("TDriverSum", "Драйвер вычисления суммы");
constinit const TAdapterClassInfo TDriverAverageClass = Undescribed("TDriverAverage", "Драйвер вычисления среднего значения");
constinit const TAdapterClassInfo TNevaMT3Class = Undescribed("TNevaMT3", "Эл. сч. Нева-MT3");
constinit const TAdapterClassInfo TSTU1Class = Undescribed("TSTU1", "Тепловычислитель СТУ-1");
constinit const TAdapterClassInfo TSTU1ArchClass = Undescribed("TSTU1Arch", "Тепловычислитель СТУ-1 архив");
constinit const TAdapterClassInfo TSoloSelectClass = Undescribed("TSoloSelect", "Тепловычислитель SonoSelect 10");
constinit const TAdapterClassInfo TPulsSTKClass = Undescribed("TPulsSTK", "Тепловычислитель Пульс СТК");
constinit const TAdapterClassInfo TKVR_UClass = Undescribed("TKVR_U", "ОКВ 3304.5 KVR U");
constinit const TAdapterClassInfo TDI_NL16Class = Undescribed("TDI_NL16", "Модуль DI NL-16HV");
constinit const TAdapterClassInfo TZTK4ASUNOClass = Undescribed("TZTK4ASUNO", "Контроллер сети ZTK4-АСУНО");
constinit const TAdapterClassInfo TZTK4ASUNOSlaveClass = Undescribed("TZTK4ASUNOSlave", "Контроллер светильника ZTK4-АСУНО");
constinit const TAdapterClassInfo TLumetra_ModbusClass = Undescribed("TLumetra_Modbus", "Эл. сч. OKV-3304.5 Lumetra EE-1");

