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
constinit const TAdapterClassInfo TJVTClass = Undescribed("TJVT", "ОКВ 3304.2LK JVT");
constinit const TAdapterClassInfo TGSMModemClass = Undescribed("TGSMModem", "GSM-модем");
constinit const TAdapterClassInfo TZTKTimerClass = Undescribed("TZTKTimer", "Таймер радиомодема");
constinit const TAdapterClassInfo TDebugUnitClass = Undescribed("TDebugUnit", "Отладочное устройство");
constinit const TAdapterClassInfo TLEDControllerClass = Undescribed("TLEDController", "Контроллер LED");
constinit const TAdapterClassInfo TTermoSIM900Class = Undescribed("TTermoSIM900", "Датчик температуры SIM900");
constinit const TAdapterClassInfo TTemperatureZTK4Class = Undescribed("TTemperatureZTK4", "Датчик температуры ZTK-4");
constinit const TAdapterClassInfo TSIMCOMTimeClass = Undescribed("TSIMCOMTime", "Модуль точного времени SIM900");
constinit const TAdapterClassInfo TZTK4SwitchClass = Undescribed("TZTK4Switch", "Управляемый ключ ZTK-4");
constinit const TAdapterClassInfo TDriverSumClass = Undescribed("TDriverSum", "Драйвер вычисления суммы");
constinit const TAdapterClassInfo TDriverAverageClass = Undescribed("TDriverAverage", "Драйвер вычисления среднего значения");
constinit const TAdapterClassInfo TZTK4ASUNOClass = Undescribed("TZTK4ASUNO", "Контроллер сети ZTK4-АСУНО");
constinit const TAdapterClassInfo TZTK4ASUNOSlaveClass = Undescribed("TZTK4ASUNOSlave", "Контроллер светильника ZTK4-АСУНО");

