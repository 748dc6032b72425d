#pragma once

#define IDD_QUILLANE 101
#define IDI_QUILLANE 102

#define IDC_KEY 1000
#define IDC_VALUES 1001
