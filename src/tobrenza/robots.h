// The robots, which live in memory only, and what the calling thread's user may do with one.
// Every decision fails closed.
#pragma once

#include <list>
#include <string>

#include "classlib/autoclose.h"

inline void DestroyPrivateDescriptor(PSECURITY_DESCRIPTOR psd) {
    DestroyPrivateObjectSecurity(&psd);
}

struct Robot {
    std::wstring strName;
    CAutoSid psidLockOwner;  // invalid while the robot is unlocked
    CAutoClose<PSECURITY_DESCRIPTOR, DestroyPrivateDescriptor> psd;
};

using RobotList = std::list<Robot>;

// Appends a robot that takes its owner, group and DACL from the defaults of the thread's token.
bool CreateRobot(RobotList& robots, const std::wstring& strName);
void CreateStartRobots(RobotList& robots);
void DestroyRobot(RobotList& robots, const Robot& robot);

// The first of that name, or null.
Robot* FindRobot(RobotList& robots, const std::wstring& strName);

// False for a thread that impersonates nobody.
bool HasRobotAccess(const Robot& robot, ACCESS_MASK dwDesired);
bool IsLockedByOther(const Robot& robot);

// Applies the parts that si names. The caller has checked the rights.
bool SetRobotSecurity(Robot& robot, SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psdChange,
                      HANDLE hClientToken);
