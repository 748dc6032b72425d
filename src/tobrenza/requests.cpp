#include "tobrenza/requests.h"

#include <algorithm>

#include "classlib/account.h"
#include "classlib/growbuf.h"
#include "classlib/impersonation.h"
#include "tobrenza/descriptor.h"
#include "tobrenza/token.h"

namespace {

// A handler returns why it refuses, or DONE when it has sent whatever was due.
using Refusal = std::optional<RobotStatus>;
constexpr Refusal DONE;

bool MayUse(const Robot& robot, ACCESS_MASK dwRight) {
    return !IsLockedByOther(robot) && HasRobotAccess(robot, dwRight);
}

Refusal Answer(const Request& request, const std::wstring& strText) {
    request.replies.SendText(strText);
    return DONE;
}

void Announce(const Request& request, MessageType nType, const std::wstring& strName) {
    request.replies.BroadcastFrame(CreateNameMessage(nType, 0, strName));
}

bool MayChangeSecurity(const Robot& robot, SECURITY_INFORMATION si) {
    ACCESS_MASK dwNeeded = 0;
    if (si & DACL_SECURITY_INFORMATION)
        dwNeeded |= WRITE_DAC;
    if (si & SACL_SECURITY_INFORMATION)
        dwNeeded |= ACCESS_SYSTEM_SECURITY;
    if ((si & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION)) && !HasTakeOwnershipPrivilege())
        dwNeeded |= WRITE_OWNER;

    // Systems disagree about an empty mask. Here it means that the privilege covers all that was asked.
    return si != 0 && (dwNeeded == 0 || HasRobotAccess(robot, dwNeeded));
}

Refusal OnListRobots(RobotList& robots, const Request& request) {
    for (const Robot& robot : robots)
        request.replies.SendListingFrame(CreateNameMessage(MT_ROBOT_ADDED, 0, robot.strName));
    return DONE;
}

Refusal OnAddRobot(RobotList& robots, const Request& request) {
    std::wstring strName = ReadRobotName(request.body);
    if (FindRobot(robots, strName))
        return ROBOT_NAME_EXISTS;
    if (CreateRobot(robots, strName))
        Announce(request, MT_ROBOT_ADDED, strName);
    return DONE;
}

Refusal OnRemoveRobot(RobotList& robots, Robot& robot, const Request& request) {
    if (!MayUse(robot, DELETE))
        return ROBOT_ACCESS_DENIED;
    std::wstring strName = robot.strName;
    DestroyRobot(robots, robot);
    Announce(request, MT_ROBOT_REMOVED, strName);
    return DONE;
}

Refusal OnRenameRobot(RobotList&, Robot& robot, const Request& request) {
    if (!MayUse(robot, RIGHT_EDIT_NAME))
        return ROBOT_ACCESS_DENIED;
    std::wstring strOldName = std::exchange(robot.strName, ReadRobotName(AfterNameField(request.body)));
    Announce(request, MT_ROBOT_REMOVED, strOldName);
    Announce(request, MT_ROBOT_ADDED, robot.strName);
    return DONE;
}

Refusal OnLockRobot(RobotList&, Robot& robot, const Request& request) {
    DWORD dwPossible = robot.psidLockOwner.IsValid() ? ROBOT_UNLOCK : ROBOT_LOCK;
    if (request.dwParam != dwPossible || !HasRobotAccess(robot, RIGHT_LOCK))
        return ROBOT_ACCESS_DENIED;

    if (request.dwParam == ROBOT_LOCK) {
        robot.psidLockOwner = GetCurrentUserSid();
        return robot.psidLockOwner.IsValid() ? Answer(request, L"Robot Locked") : ROBOT_ACCESS_DENIED;
    }

    if (IsLockedByOther(robot) && !HasRobotAccess(robot, RIGHT_OVERRIDE_LOCK))
        return ROBOT_ACCESS_DENIED;
    robot.psidLockOwner.Close();
    return Answer(request, L"Robot Unlocked");
}

Refusal OnQueryLockState(RobotList&, Robot& robot, const Request& request) {
    if (!HasRobotAccess(robot, RIGHT_QUERY_STATE))
        return ROBOT_ACCESS_DENIED;
    if (robot.psidLockOwner.IsInvalid())
        return Answer(request, L"Robot Unlocked");
    std::optional<AccountName> holder = NameAccount(nullptr, robot.psidLockOwner);
    return holder ? Answer(request, L"Robot Locked by " + holder->strName) : ROBOT_ACCESS_DENIED;
}

Refusal OnRobotAction(RobotList&, Robot& robot, const Request& request) {
    bool fGather = request.dwParam == ROBOT_ACTION_GATHER;
    if (!MayUse(robot, fGather ? RIGHT_GATHER_GOODS : RIGHT_ASSEMBLE_GOODS))
        return ROBOT_ACCESS_DENIED;
    return Answer(request, fGather ? L"Gather Command Successful" : L"Assemble Command Successful");
}

Refusal OnGetRobotSecurity(RobotList&, Robot& robot, const Request& request) {
    // Clients always ask for the audit entries too, so these take no further right.
    if (!HasRobotAccess(robot, READ_CONTROL))
        return ROBOT_ACCESS_DENIED;

    CGrowBuf<BYTE> sd;
    auto query = [&] {
        DWORD cb = sd.GetSize();
        return ErrorOf(GetPrivateObjectSecurity(robot.psd, request.dwParam, sd.Data(), cb, sd.SizePtr()));
    };
    if (GrowAndRetry(query, sd) != NO_ERROR)
        return ROBOT_NOT_FOUND;
    request.replies.SendFrame(CreateNameMessage(MT_ROBOT_SECURITY, request.dwParam, robot.strName,
                                                {sd.Data(), GetSecurityDescriptorLength(sd.Data())}));
    return DONE;
}

Refusal OnSetRobotSecurity(RobotList&, Robot& robot, const Request& request) {
    // Later systems know further parts, for which no right is checked here.
    SECURITY_INFORMATION si = request.dwParam & ALL_SECURITY_PARTS;
    std::optional<SelfRelativeDescriptor> change = ReadDescriptor(AfterNameField(request.body));
    if (!change || !MayChangeSecurity(robot, si) ||
        !SetRobotSecurity(robot, si, change->data(), request.hClientToken))
        return ROBOT_ACCESS_DENIED;
    return Answer(request, L"Robot security successfully set");
}

template <auto Handler>
Refusal WithNamedRobot(RobotList& robots, const Request& request) {
    Robot* pRobot = FindRobot(robots, ReadRobotName(request.body));
    return pRobot ? Handler(robots, *pRobot, request) : ROBOT_NOT_FOUND;
}

struct RequestHandler {
    DWORD dwType;
    Refusal (*pfnHandle)(RobotList&, const Request&);
};

constexpr RequestHandler HANDLERS[] = {
    {MT_LIST_ROBOTS, OnListRobots},
    {MT_ADD_ROBOT, OnAddRobot},
    {MT_REMOVE_ROBOT, WithNamedRobot<OnRemoveRobot>},
    {MT_RENAME_ROBOT, WithNamedRobot<OnRenameRobot>},
    {MT_LOCK_ROBOT, WithNamedRobot<OnLockRobot>},
    {MT_QUERY_LOCK_STATE, WithNamedRobot<OnQueryLockState>},
    {MT_ROBOT_ACTION, WithNamedRobot<OnRobotAction>},
    {MT_GET_SECURITY, WithNamedRobot<OnGetRobotSecurity>},
    {MT_SET_SECURITY, WithNamedRobot<OnSetRobotSecurity>},
};

}  // namespace

void DispatchRequest(RobotList& robots, CCriticalSection& csRobots, const Request& request) {
    const RequestHandler* pHandler = std::ranges::find(HANDLERS, request.dwType, &RequestHandler::dwType);
    if (pHandler == std::end(HANDLERS))
        return;

    CImpersonation client(request.hClientToken);
    CAutoLock lock(csRobots);
    CatchAll([&] {
        if (Refusal refusal = client.IsActive() ? pHandler->pfnHandle(robots, request) : ROBOT_ACCESS_DENIED)
            request.replies.SendStatus(*refusal);
    });
}
