// What the robot service and its clients agree on: the pipe, the frames, the names and the rights.
// A client never says who it is; the service learns that from the pipe.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "classlib/byteview.h"

inline constexpr DWORD ROBOT_PIPE_CLIENT_ACCESS = FILE_GENERIC_READ | FILE_GENERIC_WRITE;

// No server means this machine.
std::wstring GetRobotPipePath(const std::wstring& strServer = L"");

enum MessageType : DWORD {
    MT_STATUS = 3,             // to the requester: dwParam is a RobotStatus
    MT_LIST_ROBOTS = 10,       // answered by one MT_ROBOT_ADDED a robot
    MT_ROBOT_ADDED = 11,       // to clients: a name field
    MT_ADD_ROBOT = 12,         // name text
    MT_REMOVE_ROBOT = 13,      // name text
    MT_ROBOT_REMOVED = 14,     // to clients: a name field
    MT_RENAME_ROBOT = 15,      // two name fields, the present name first
    MT_LOCK_ROBOT = 16,        // name text; dwParam is ROBOT_LOCK or ROBOT_UNLOCK
    MT_QUERY_LOCK_STATE = 17,  // name text
    MT_TEXT = 18,              // to the requester: text
    MT_ROBOT_ACTION = 19,      // name text; dwParam is a ROBOT_ACTION_*
    MT_GET_SECURITY = 20,      // name text; dwParam is the SECURITY_INFORMATION, here and below
    MT_ROBOT_SECURITY = 21,    // to the requester: a name field and a self-relative descriptor
    MT_SET_SECURITY = 22,      // a name field and a self-relative descriptor
};

enum RobotStatus : DWORD {
    ROBOT_NAME_EXISTS = 1,
    ROBOT_NOT_FOUND = 2,
    ROBOT_ACCESS_DENIED = 3,
};

inline constexpr DWORD ROBOT_UNLOCK = 0;
inline constexpr DWORD ROBOT_LOCK = 1;
inline constexpr DWORD ROBOT_ACTION_GATHER = 1;
inline constexpr DWORD ROBOT_ACTION_ASSEMBLE = 2;

inline constexpr ACCESS_MASK RIGHT_EDIT_NAME = 0x1;
inline constexpr ACCESS_MASK RIGHT_LOCK = 0x2;
inline constexpr ACCESS_MASK RIGHT_GATHER_GOODS = 0x4;
inline constexpr ACCESS_MASK RIGHT_ASSEMBLE_GOODS = 0x8;
inline constexpr ACCESS_MASK RIGHT_QUERY_STATE = 0x10;
inline constexpr ACCESS_MASK RIGHT_OVERRIDE_LOCK = 0x20;
inline constexpr ACCESS_MASK RIGHT_FULL_CONTROL = STANDARD_RIGHTS_REQUIRED | 0x3F;

inline constexpr GENERIC_MAPPING RobotMapping{
    .GenericRead = RIGHT_QUERY_STATE,
    .GenericWrite = RIGHT_EDIT_NAME,
    .GenericExecute = RIGHT_LOCK | RIGHT_GATHER_GOODS | RIGHT_ASSEMBLE_GOODS,
    .GenericAll = RIGHT_FULL_CONTROL,
};

inline constexpr SECURITY_INFORMATION ALL_SECURITY_PARTS =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION |
    SACL_SECURITY_INFORMATION;

inline constexpr size_t MAX_ROBOT_NAME = 255;

// The name, a NUL and zero fill.
using RobotNameField = WCHAR[MAX_ROBOT_NAME + 1];

// The head of every frame; cbData bytes of body follow it.
struct RobotMessage {
    DWORD dwType;
    DWORD dwParam;
    DWORD cbData;
};

// A name field and the largest descriptor: two SIDs and two ACLs. A peer that announces more is cut off.
inline constexpr DWORD MAX_BODY_BYTES =
    sizeof(RobotNameField) + sizeof(SECURITY_DESCRIPTOR_RELATIVE) + 2 * SECURITY_MAX_SID_SIZE + 2 * 0x10000;

// A frame as it travels: head and body.
using Frame = std::vector<BYTE>;

Frame CreateMessage(DWORD dwType, DWORD dwParam = 0, CByteView body = {});

// The body is the text and its NUL.
Frame CreateTextMessage(DWORD dwType, DWORD dwParam, const std::wstring& strText);

// The body is a name field and whatever follows it.
Frame CreateNameMessage(DWORD dwType, DWORD dwParam, std::wstring_view name, CByteView rest = {});

Frame CreateRenameMessage(std::wstring_view name, std::wstring_view newName);

// The name at the start of a body, in either form, as far as the body goes and cut to MAX_ROBOT_NAME.
std::wstring ReadRobotName(CByteView body);

inline CByteView AfterNameField(CByteView body) {
    return body.From(sizeof(RobotNameField));
}

// A frame that arrives in pieces of any size. The reader fills Room() and says how much came.
class ReceiveState {
public:
    std::span<BYTE> Room();

    // False when the frame cannot be taken, which ends the connection.
    [[nodiscard]] bool Advance(DWORD cb);

    bool IsComplete() const { return m_cbRead == sizeof m_header + m_body.size(); }
    const RobotMessage& Header() const { return m_header; }
    CByteView Body() const { return m_body; }

private:
    RobotMessage m_header{};
    std::vector<BYTE> m_body;
    size_t m_cbRead = 0;
};
