#include "tests/support/test.h"
#include "tests/tobrenza/robotclient.h"
#include "tobrenza/token.h"

namespace {

const std::wstring DENIED = L"status 3";
const std::wstring SECURITY_SET = L"Robot security successfully set";

// Alice has added the robot "R"; Bob has no rights to it yet.
struct TwoUsers {
    TwoUsers() { REQUIRE(alice.Ask(MT_ADD_ROBOT, L"R") == L"+R"); }

    void GrantBob(ACCESS_MASK dwMask) {
        std::wstring strDacl = FormatText(L"D:(A;;GA;;;%s)(A;;0x%x;;;%s)", SidOf(L"Alice").c_str(), dwMask,
                                          SidOf(L"Bob").c_str());
        REQUIRE(alice.Ask(SetSecurityMessage(L"R", DACL_SECURITY_INFORMATION, strDacl)) == SECURITY_SET);
    }

    CTestService service = StartRobotService();
    CRobotClient alice{L"Alice"};
    CRobotClient bob{L"Bob"};
};

}  // namespace

SYSTEM_TEST("each request needs its own right and no other") {
    TwoUsers users;
    const struct {
        ACCESS_MASK dwRight;
        Frame request;
        std::wstring strAnswer;
    } CASES[] = {
        {0x1, CreateRenameMessage(L"R", L"R"), L"-R +R"},
        {0x4, CreateTextMessage(MT_ROBOT_ACTION, 1, L"R"), L"Gather Command Successful"},
        {0x8, CreateTextMessage(MT_ROBOT_ACTION, 7, L"R"), L"Assemble Command Successful"},
        {0x10, CreateTextMessage(MT_QUERY_LOCK_STATE, 0, L"R"), L"Robot Unlocked"},
        {0x2, CreateTextMessage(MT_LOCK_ROBOT, 1, L"R"), L"Robot Locked"},
        {0x2, CreateTextMessage(MT_LOCK_ROBOT, 0, L"R"), L"Robot Unlocked"},
        {READ_CONTROL, CreateTextMessage(MT_GET_SECURITY, OWNER_SECURITY_INFORMATION, L"R"),
         L"O:" + SidOf(L"Alice")},
        {WRITE_DAC, SetSecurityMessage(L"R", DACL_SECURITY_INFORMATION, L"D:(A;;GA;;;WD)"), SECURITY_SET},
        {WRITE_OWNER, SetSecurityMessage(L"R", GROUP_SECURITY_INFORMATION, L"G:WD"), SECURITY_SET},
        {WRITE_OWNER, SetSecurityMessage(L"R", OWNER_SECURITY_INFORMATION, L"O:" + SidOf(L"Bob")),
         SECURITY_SET},
        {DELETE, CreateTextMessage(MT_REMOVE_ROBOT, 0, L"R"), L"-R"},
    };
    for (const auto& test : CASES) {
        CAPTURE(test.dwRight);
        users.GrantBob(RIGHT_FULL_CONTROL & ~test.dwRight);
        CHECK(users.bob.Ask(test.request) == DENIED);
        users.GrantBob(test.dwRight);
        CHECK(users.bob.Ask(test.request) == test.strAnswer);
    }
    for (const auto& test : CASES)
        CHECK(users.bob.Ask(test.request) == L"status 2");
}

SYSTEM_TEST("a lock keeps other users out until it is released or overridden") {
    TwoUsers users;
    auto& [service, alice, bob] = users;
    users.GrantBob(RIGHT_FULL_CONTROL & ~RIGHT_OVERRIDE_LOCK);
    CHECK(alice.Ask(MT_LOCK_ROBOT, L"R", ROBOT_UNLOCK) == DENIED);
    CHECK(alice.Ask(MT_LOCK_ROBOT, L"R", 2) == DENIED);
    CHECK(alice.Ask(MT_LOCK_ROBOT, L"R", ROBOT_LOCK) == L"Robot Locked");
    CHECK(alice.Ask(MT_LOCK_ROBOT, L"R", ROBOT_LOCK) == DENIED);
    CHECK(alice.Ask(MT_ROBOT_ACTION, L"R", ROBOT_ACTION_GATHER) == L"Gather Command Successful");

    for (MessageType nType : {MT_REMOVE_ROBOT, MT_RENAME_ROBOT, MT_ROBOT_ACTION, MT_LOCK_ROBOT})
        CHECK(bob.Ask(nType, L"R") == DENIED);
    CHECK(bob.Ask(MT_QUERY_LOCK_STATE, L"R") == L"Robot Locked by Alice");
    CHECK(bob.Ask(SetSecurityMessage(L"R", GROUP_SECURITY_INFORMATION, L"G:WD")) == SECURITY_SET);

    users.GrantBob(RIGHT_OVERRIDE_LOCK);
    CHECK(bob.Ask(MT_LOCK_ROBOT, L"R", ROBOT_UNLOCK) == DENIED);
    users.GrantBob(RIGHT_OVERRIDE_LOCK | RIGHT_LOCK);
    CHECK(bob.Ask(MT_LOCK_ROBOT, L"R", ROBOT_UNLOCK) == L"Robot Unlocked");
}

SYSTEM_TEST("the privilege gives ownership and nothing more, and unsound changes are refused") {
    TwoUsers users;
    const std::wstring strCarolOwns = L"O:" + SidOf(L"Carol") + L"D:(A;;GA;;;WD)";
    const Frame takeOwnership = SetSecurityMessage(L"R", OWNER_SECURITY_INFORMATION, strCarolOwns);
    CHECK(CRobotClient(L"Carol", true).Ask(takeOwnership) == DENIED);  // held, but not yet enabled

    REQUIRE(EnablePrivilege(SE_TAKE_OWNERSHIP_NAME, true));
    CRobotClient carol(L"Carol", true);
    for (DWORD si : {0L, 0x10L, DACL_SECURITY_INFORMATION | OWNER_SECURITY_INFORMATION})
        CHECK(carol.Ask(SetSecurityMessage(L"R", si, strCarolOwns)) == DENIED);
    CHECK(carol.Ask(SetSecurityMessage(L"R", OWNER_SECURITY_INFORMATION, L"O:" + SidOf(L"Bob"))) == DENIED);
    CHECK(carol.Ask(takeOwnership) == SECURITY_SET);

    // An owner may change the DACL, and has only what that says.
    CHECK(carol.Ask(MT_REMOVE_ROBOT, L"R") == DENIED);
    CHECK(carol.Ask(SetSecurityMessage(L"R", DACL_SECURITY_INFORMATION, strCarolOwns)) == SECURITY_SET);
    CHECK(users.bob.Ask(SetSecurityMessage(L"R", SACL_SECURITY_INFORMATION, L"S:(AU;SA;0x1;;;WD)")) ==
          DENIED);

    SelfRelativeDescriptor cut = ParseDescriptor(L"D:(A;;GA;;;WD)");
    cut.pop_back();
    for (CByteView descriptor : {CByteView(cut), CByteView()})
        CHECK(carol.Ask(CreateNameMessage(MT_SET_SECURITY, DACL_SECURITY_INFORMATION, L"R", descriptor)) ==
              DENIED);
    CHECK(users.bob.Ask(MT_REMOVE_ROBOT, L"R") == L"-R");
}
