// Closing a socket ends the calls that other threads are blocked in. Wine ends a receive, but leaves a send
// until its time limit passes; cancelling the socket's I/O first ends that too.
#include <winsock2.h>

#include "standin/standin.h"

STANDIN int WSAAPI Standin_closesocket(SOCKET s) {
    CancelIoEx(reinterpret_cast<HANDLE>(s), nullptr);
    return closesocket(s);
}
