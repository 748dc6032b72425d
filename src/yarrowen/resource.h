#pragma once

#define IDD_YARROWEN 101
#define IDI_YARROWEN 102

#define IDC_DATE 1000
#define IDC_TIME 1001
#define IDC_SERVER 1002
