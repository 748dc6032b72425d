// The dialog and the controls that every chat program has.
#pragma once

#define IDD_CHAT 101

#define IDC_SEND 1000
#define IDC_CHAT 1001
#define IDC_LINE 1002
#define IDC_HOST 1003
#define IDC_CLIENT 1004
#define IDC_SERVER 1005
#define IDC_CONNECT 1006
#define IDC_MUTUAL_AUTH 1007
#define IDC_STATUS 1009
#define IDC_CANCEL_CONNECT 1011
#define IDC_SETTINGS_FRAME 1012
#define IDC_HOST_LABEL 1013
#define IDC_CHOICE 1014  // the list of certificates or of packages
#define IDC_DISCONNECT 1015
#define IDC_CHOICE_LABEL 1016
#define IDC_STATUS_LABEL 1017
#define IDC_TARGET 1018
#define IDC_TARGET_LABEL 1019
#define IDC_CLEAR_STATUS 1022
#define IDC_SHOW_HELP 1023
