#include "tobrenza/robots.h"

#include <algorithm>

#include "tobrenza/protocol.h"
#include "tobrenza/token.h"

namespace {

constexpr PCWSTR START_ROBOTS[] = {L"Maro",  L"Kell",   L"Benrow", L"Dalvin", L"Orrel",
                                   L"Hasko", L"Pember", L"Strom",  L"Vacek"};

// The private-security functions are given the client's token, but run as the service.
class CServiceIdentity {
public:
    CServiceIdentity() {
        if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY | TOKEN_IMPERSONATE, TRUE,
                            m_hClientToken.Receive()))
            RevertToSelf();
    }

    ~CServiceIdentity() {
        if (m_hClientToken.IsValid())
            ImpersonateLoggedOnUser(m_hClientToken);
    }

private:
    CAutoHandle m_hClientToken;
};

}  // namespace

bool CreateRobot(RobotList& robots, const std::wstring& strName) {
    CAutoHandle hToken = OpenCurrentToken(TOKEN_QUERY);
    if (hToken.IsInvalid())
        return false;

    Robot robot;
    robot.strName = strName;
    GENERIC_MAPPING mapping = RobotMapping;
    CServiceIdentity service;
    if (!CreatePrivateObjectSecurity(nullptr, nullptr, robot.psd.Receive(), FALSE, hToken, &mapping))
        return false;
    robots.push_back(std::move(robot));
    return true;
}

void CreateStartRobots(RobotList& robots) {
    for (PCWSTR pszName : START_ROBOTS)
        CreateRobot(robots, pszName);
}

void DestroyRobot(RobotList& robots, const Robot& robot) {
    robots.remove_if([&](const Robot& other) { return &other == &robot; });
}

Robot* FindRobot(RobotList& robots, const std::wstring& strName) {
    auto it = std::ranges::find_if(
        robots, [&](const Robot& robot) { return lstrcmpW(robot.strName.c_str(), strName.c_str()) == 0; });
    return it == robots.end() ? nullptr : &*it;
}

bool HasRobotAccess(const Robot& robot, ACCESS_MASK dwDesired) {
    CAutoHandle hToken = OpenCurrentToken(TOKEN_ALL_ACCESS);
    GENERIC_MAPPING mapping = RobotMapping;
    PRIVILEGE_SET privileges;
    DWORD cbPrivileges = sizeof privileges, dwGranted;
    BOOL fAllowed;
    return hToken.IsValid() &&
           AccessCheck(robot.psd, hToken, dwDesired, &mapping, &privileges, &cbPrivileges, &dwGranted,
                       &fAllowed) &&
           fAllowed;
}

bool IsLockedByOther(const Robot& robot) {
    if (robot.psidLockOwner.IsInvalid())
        return false;
    CAutoSid psidCaller = GetCurrentUserSid();
    return psidCaller.IsInvalid() || !EqualSid(psidCaller, robot.psidLockOwner);
}

bool SetRobotSecurity(Robot& robot, SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psdChange,
                      HANDLE hClientToken) {
    GENERIC_MAPPING mapping = RobotMapping;
    CServiceIdentity service;

    // The call frees the descriptor that it replaces.
    PSECURITY_DESCRIPTOR psd = robot.psd.Detach();
    bool fOk = SetPrivateObjectSecurity(si, psdChange, &psd, &mapping, hClientToken);
    robot.psd = psd;
    return fOk;
}
