#pragma once

#define IDD_HALVESTRE 101
#define IDI_HALVESTRE 103

#define IDC_PATH 1000
#define IDC_BROWSE 1001
#define IDC_LISTING 1002
