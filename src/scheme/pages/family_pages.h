#pragma once
// The family settings pages described in this folder, one table each; the
// page table gives each its row by name.
#include <vector>

#include "scheme/adapter_pages.h"

// Heat, flow and water meters and instruments.
const std::vector<TPageDesc>& HeatMeterPages();

// Mercury, SET-4TM, PSC and PLC meters.
const std::vector<TPageDesc>& MeterPages();

// CE/ЦЭ and the other electricity meters.
const std::vector<TPageDesc>& CEPages();

// I/O modules, switches, timers and service drivers.
const std::vector<TPageDesc>& ModulePages();
