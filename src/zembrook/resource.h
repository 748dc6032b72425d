#pragma once

#define IDI_ZEMBROOK 101
