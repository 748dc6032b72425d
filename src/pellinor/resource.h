#pragma once

#include "chatids.h"

#define IDI_PELLINOR 103
