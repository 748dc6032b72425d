#include <random>

#include "classlib/edge.h"
#include "tests/support/guardedblock.h"
#include "tests/support/test.h"
#include "tests/tobrenza/robotclient.h"
#include "tobrenza/pipesecurity.h"
#include "tobrenza/requests.h"

namespace {

const std::wstring FULL_DESCRIPTOR = L"O:BAG:BUD:(D;;0x2;;;BU)(A;;0x3f;;;WD)S:(AU;SA;0x1;;;WD)";

class CRecordedReplies final : public CReplies {
public:
    void SendFrame(Frame frame) override { BroadcastFrame(frame); }
    void SendListingFrame(Frame frame) override { BroadcastFrame(frame); }
    void BroadcastFrame(const Frame& frame) override {
        sent.push_back(
            Describe(*CByteView(frame).Read<RobotMessage>(), CByteView(frame).From(sizeof(RobotMessage))));
    }

    Strings sent;
};

// Follows every offset and size of the descriptor, as the system's functions do. False where that faults.
bool IsWalkable(CByteView sd) {
    auto* psd = const_cast<BYTE*>(sd.Data());
    BOOL fCopied = FALSE;
    bool fSound = CatchAll([&] {
        // Each part is copied whole, by the length that it gives itself.
        DWORD acb[5]{};
        MakeAbsoluteSD(psd, nullptr, &acb[0], nullptr, &acb[1], nullptr, &acb[2], nullptr, &acb[3], nullptr,
                       &acb[4]);
        std::vector<BYTE> parts[5];
        for (int n = 0; n < 5; n++)
            parts[n].resize(acb[n] + 1);
        fCopied = MakeAbsoluteSD(psd, parts[0].data(), &acb[0], reinterpret_cast<PACL>(parts[1].data()),
                                 &acb[1], reinterpret_cast<PACL>(parts[2].data()), &acb[2], parts[3].data(),
                                 &acb[3], parts[4].data(), &acb[4]);

        // The string form reaches every entry; part by part, so that a SID it cannot show stops no other.
        for (SECURITY_INFORMATION si : {OWNER_SECURITY_INFORMATION, GROUP_SECURITY_INFORMATION,
                                        DACL_SECURITY_INFORMATION, SACL_SECURITY_INFORMATION}) {
            CAutoLocal<PWSTR> pszText;
            ConvertSecurityDescriptorToStringSecurityDescriptorW(psd, SDDL_REVISION_1, si, pszText.Receive(),
                                                                 nullptr);
        }
    });
    return fSound && fCopied;
}

}  // namespace

TEST_CASE("frames have their fixed layout, and names end with the body or at 255 characters") {
    CHECK(CreateTextMessage(MT_LOCK_ROBOT, ROBOT_LOCK, L"A") ==
          Frame{16, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 'A', 0, 0, 0});

    const std::wstring strLong(300, L'x');
    Frame rename = CreateRenameMessage(strLong, L"B");
    REQUIRE(rename.size() == 12 + 1024);
    CHECK(rename[12 + 510] == 0);
    CHECK(rename[12 + 512] == 'B');

    CHECK(ReadRobotName({strLong.data(), 600}) == strLong.substr(0, 255));
    CHECK(ReadRobotName(CGuardedBlock(CByteView(L"Maro", 5)).View()) == L"Ma");
    CHECK(ReadRobotName({}) == L"");
}

TEST_CASE("a descriptor is taken only when all of it lies inside the bytes") {
    const SelfRelativeDescriptor good = ParseDescriptor(FULL_DESCRIPTOR);
    CHECK(ReadDescriptor(good) == good);
    for (size_t cb = 0; cb < good.size(); cb++)
        CHECK(!ReadDescriptor(CGuardedBlock(CByteView(good.data(), cb)).View()));

    const auto sd = *CByteView(good).Read<SECURITY_DESCRIPTOR_RELATIVE>();
    const struct {
        PCSTR pszWhat;
        size_t nOffset;
        BYTE nValue;
    } DAMAGE[] = {
        {"absolute form", 3, 0},
        {"owner far away", 7, 0xFF},
        {"owner inside the head", 4, 4},
        {"owner too long", sd.Owner + 1, 200},
        {"ACL too long", sd.Dacl + 3, 1},
        {"more entries than there are", sd.Dacl + 4, 3},
        {"entry of no size", sd.Dacl + 10, 0},
        {"entry beyond its ACL", sd.Dacl + 10, 48},
        {"SID beyond its entry", sd.Dacl + 17, 3},
        {"object entry without room", sd.Dacl + 8, ACCESS_ALLOWED_OBJECT_ACE_TYPE},
        {"audit SID beyond its entry", sd.Sacl + 17, 2},
    };
    for (const auto& damage : DAMAGE) {
        INFO(std::string(damage.pszWhat));
        SelfRelativeDescriptor bad = good;
        bad[damage.nOffset] = damage.nValue;
        CHECK(!ReadDescriptor(bad));
    }
}

TEST_CASE("the system can walk every mutated descriptor that is taken") {
    const SelfRelativeDescriptor good = ParseDescriptor(FULL_DESCRIPTOR);
    std::mt19937 random(1);
    int nTaken = 0;
    for (int n = 0; n < 3000; n++) {
        CGuardedBlock block(good);
        for (int nChanges = 1 + random() % 3; nChanges--;)
            block.Data()[random() % good.size()] = random() >> random() % 32;
        if (ReadDescriptor(block.View())) {
            nTaken++;
            REQUIRE(IsValidSecurityDescriptor(block.Data()));
            REQUIRE(IsWalkable(block.View()));
        }
    }
    CHECK(nTaken > 100);
}

TEST_CASE("the pipe lets everyone read and write, and the service do all") {
    std::optional<SelfRelativeDescriptor> sdPipe = [] {
        CRunAs user(L"Service");
        return CreatePipeSecurity();
    }();

    auto asText = [](CByteView sd) {
        return Describe({MT_ROBOT_SECURITY, DACL_SECURITY_INFORMATION, 0},
                        CByteView(CreateNameMessage(0, 0, L"", sd)).From(sizeof(RobotMessage)));
    };
    CHECK(asText(sdPipe.value()) ==
          asText(ParseDescriptor(L"D:(A;;0x12019f;;;WD)(A;;0x1f01ff;;;" + SidOf(L"Service") + L")")));
}

TEST_CASE("nothing runs for a client that cannot be impersonated") {
    RobotList robots;
    CreateStartRobots(robots);
    CCriticalSection cs;
    CRecordedReplies replies;
    for (DWORD dwType : {MT_ADD_ROBOT, MT_LIST_ROBOTS, MT_TEXT})
        DispatchRequest(robots, cs, {dwType, 0, {L"New", 8}, nullptr, replies});
    CHECK(replies.sent == Strings{L"status 3", L"status 3"});
    CHECK(robots.size() == 9);
}
