#pragma once

#define IDI_WEXHOLLOW 101
