#pragma once

#define IDI_TOBRENZA 101
