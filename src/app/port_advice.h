#pragma once
// The advice lives with the ports: every request that finds its port closed ends with it.
#include "link/port_advice.h"
