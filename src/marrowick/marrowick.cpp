// Marrowick: a chat whose ends authenticate through NTLM, Kerberos or Negotiate.
#include "marrowick/sspichat.h"
#include "pellinor/chatdialog.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    SspiChatState state;
    RunChatDialog(state);
    return 0;
}
