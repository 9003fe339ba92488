// Process priority classes as Linux nice values.
#pragma once

#include "platform/win/Win32.h"

// The nice value that stands for a priority class; false for an unknown class.
bool NiceForPriorityClass(DWORD priorityClass, int &nice);
