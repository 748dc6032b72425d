#pragma once

#define IDI_OSTRAVIN 103
#define IDD_OSTRAVIN 104

#define IDC_BROWSE 100
#define IDC_PATH 101
#define IDC_FILE_SIZE 102
