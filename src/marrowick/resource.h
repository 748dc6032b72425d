#pragma once

#include "../pellinor/chatids.h"

#define IDI_MARROWICK 102

#define IDC_ENCRYPT 1008
#define IDC_DELEGATION 1010
