#pragma once
// The results store keeps its times as the program's records do (units/store_time.h).

#include "units/store_time.h"
