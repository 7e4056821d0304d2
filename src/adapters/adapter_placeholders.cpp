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

constinit const TAdapterClassInfo TPLCComutatorAdapterClass = Undescribed("TPLCComutatorAdapter", "Коммутатор PLC");
constinit const TAdapterClassInfo TPLCTimerAdapterClass = Undescribed("TPLCTimerAdapter", "Таймер PLC");
constinit const TAdapterClassInfo TVB33Class = Undescribed("TVB33", "Коммутатор VB33");
constinit const TAdapterClassInfo TIUVVClass = Undescribed("TIUVV", "Интегрированное устройство ввода-вывода");
constinit const TAdapterClassInfo TJVClass = Undescribed("TJV", "ОКВ 3304.2LK JV");
constinit const TAdapterClassInfo TGranElectroClass = Undescribed("TGranElectro", "Эл. сч. Гран-Электро СС301");
constinit const TAdapterClassInfo TGranElectro2Class = Undescribed("TGranElectro2", "Эл. сч. Гран-Электро СС301 II");
constinit const TAdapterClassInfo TGranElectroMonthClass = Undescribed("TGranElectroMonth", "Эл. сч. Гран-Электро СС301 мес.");
constinit const TAdapterClassInfo TJVTClass = Undescribed("TJVT", "ОКВ 3304.2LK JVT");
constinit const TAdapterClassInfo TGranElectroHHClass = Undescribed("TGranElectroHH", "Эл. сч. Гран-Электро СС301 срезы");
constinit const TAdapterClassInfo TSET4TMQ2Class = Undescribed("TSET4TMQ2", "Эл. сч. СЭТ-4ТМ2-Q2");
constinit const TAdapterClassInfo TMirC03_1Class = Undescribed("TMirC03_1", "Эл. сч. МИР С-03 энергия");
constinit const TAdapterClassInfo TMirC03_2Class = Undescribed("TMirC03_2", "Эл. сч. МИР С-03 мощность");
constinit const TAdapterClassInfo TPuma103Class = Undescribed("TPuma103", "Эл. сч. Пума-103");
constinit const TAdapterClassInfo TOtanClass = Undescribed("TOtan", "Эл. сч. Отан");
constinit const TAdapterClassInfo TGSMModemClass = Undescribed("TGSMModem", "GSM-модем");
constinit const TAdapterClassInfo TZTKTimerClass = Undescribed("TZTKTimer", "Таймер радиомодема");
constinit const TAdapterClassInfo TRIM_MKSClass = Undescribed("TRIM_MKS", "Эл. сч. РиМ + РиМ 099.02");
constinit const TAdapterClassInfo TSOE04Class = Undescribed("TSOE04", "Эл. сч. СОЭ-04-К");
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
constinit const TAdapterClassInfo TTemperatureZTK4Class = Undescribed("TTemperatureZTK4", "Датчик температуры ZTK-4");
constinit const TAdapterClassInfo TSIMCOMTimeClass = Undescribed("TSIMCOMTime", "Модуль точного времени SIM900");
constinit const TAdapterClassInfo TZTK4SwitchClass = Undescribed("TZTK4Switch", "Управляемый ключ ZTK-4");
constinit const TAdapterClassInfo TDriverSumClass = Undescribed("TDriverSum", "Драйвер вычисления суммы");
constinit const TAdapterClassInfo TDriverAverageClass = Undescribed("TDriverAverage", "Драйвер вычисления среднего значения");
constinit const TAdapterClassInfo TNevaMT3Class = Undescribed("TNevaMT3", "Эл. сч. Нева-MT3");
constinit const TAdapterClassInfo TZTK4ASUNOClass = Undescribed("TZTK4ASUNO", "Контроллер сети ZTK4-АСУНО");
constinit const TAdapterClassInfo TZTK4ASUNOSlaveClass = Undescribed("TZTK4ASUNOSlave", "Контроллер светильника ZTK4-АСУНО");
constinit const TAdapterClassInfo TLumetra_ModbusClass = Undescribed("TLumetra_Modbus", "Эл. сч. OKV-3304.5 Lumetra EE-1");

