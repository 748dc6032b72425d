// The shared block: its layout, its instance slots and its counters.
#include "gantrell/perfdata.h"

#include <cstring>

#include "classlib/thread.h"
#include "gantrell/perfregkey.h"

static_assert(sizeof(PERF_OBJECT_TYPE) == 64 && sizeof(PERF_COUNTER_DEFINITION) == 40 &&
                  sizeof(PERF_INSTANCE_DEFINITION) == 24,
              "processes of both widths share the block");

namespace {

constexpr DWORD SPIN_COUNT = 4000;
constexpr DWORD COUNTER_BYTES = 8;
constexpr WCHAR NAME_OF_UNNAMED[] = L"\x01";  // an empty name would mark the slot as free

// Grants Everyone all access: counters are read under any account.
class CWorldSecurity {
public:
    CWorldSecurity() {
        SID sidWorld{SID_REVISION, 1, {SECURITY_WORLD_SID_AUTHORITY}, {SECURITY_WORLD_RID}};
        auto pDacl = reinterpret_cast<ACL*>(m_abDacl);
        InitializeAcl(pDacl, sizeof m_abDacl, ACL_REVISION);
        AddAccessAllowedAce(pDacl, ACL_REVISION, GENERIC_ALL, &sidWorld);
        InitializeSecurityDescriptor(&m_sd, SECURITY_DESCRIPTOR_REVISION);
        SetSecurityDescriptorDacl(&m_sd, TRUE, pDacl, FALSE);
    }
    CWorldSecurity(const CWorldSecurity&) = delete;

    PSECURITY_DESCRIPTOR Descriptor() { return &m_sd; }

private:
    SECURITY_DESCRIPTOR m_sd;
    alignas(DWORD) BYTE m_abDacl[sizeof(ACL) + offsetof(ACCESS_ALLOWED_ACE, SidStart) + sizeof(SID)];
};

DWORD GetCounterOffset(CTRORD CtrOrd) {
    return sizeof(PERF_COUNTER_BLOCK) + COUNTER_BYTES * CtrOrd;
}

DWORD GetDefinitionSize(const PERFITEM& object) {
    return sizeof(PERF_OBJECT_TYPE) + sizeof(PERF_COUNTER_DEFINITION) * object.NumCounters;
}

DWORD GetObjectSize(const PERFITEM& object) {
    DWORD cbCounters = GetCounterOffset(object.NumCounters);
    if (!object.HasInstances())
        return GetDefinitionSize(object) + cbCounters;
    DWORD cbSlot = sizeof(PERF_INSTANCE_DEFINITION) + cbCounters + sizeof(WCHAR) * object.cchMaxInstName;
    return GetDefinitionSize(object) + cbSlot * object.MaxInstances;
}

void VerifyIdentity(PCWSTR pszInstName, LONG lUniqueID) {
    VERIFY(((pszInstName == NULL) && (lUniqueID != PERF_NO_UNIQUE_ID)) ||
           ((pszInstName != NULL) && (lUniqueID == PERF_NO_UNIQUE_ID)));
}

bool Matches(const PERFMEASUREMENT& pm, PCWSTR pszInstName, LONG lUniqueID) {
    if (!pszInstName)
        return pm.pPID->UniqueID == lUniqueID;
    return lstrcmpW(std::wstring(pm.GetName()).c_str(), pszInstName) == 0;
}

}  // namespace

CPerfData::CPerfData(PCWSTR pszAppName, PERFITEM* pPerfItems)
    : CPerfTable(pPerfItems), m_pszAppName(pszAppName) {
    VERIFY(sm_pPerfData == NULL);
    sm_pPerfData = this;

    // This runs while a host loads the counter DLL, so a failure waits for OpenSharedData to report it.
    m_dwOptexError = m_optex.TryInitialize(pszAppName, CWorldSecurity().Descriptor(), SPIN_COUNT);
}

CPerfData::~CPerfData() {
    sm_pPerfData = nullptr;
}

DWORD CPerfData::OpenSharedData() {
    CPerfRegKey regApp;
    if (DWORD dwErr = regApp.Open(CPerfRegKey::READ_ONLY, HKEY_LOCAL_MACHINE, GetPerformanceKeyName()))
        return dwErr;
    if (DWORD dwErr = ReadRegistration(regApp))
        return dwErr;
    VERIFY(m_pPerfData == NULL);
    if (m_dwOptexError)
        return m_dwOptexError;

    size_t cbBlock = 0;
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++) {
        PERFITEM& object = *CvtObjOrdToPerfItem(ObjOrd);
        object.cbObject = GetObjectSize(object);
        cbBlock += object.cbObject;
    }
    m_snapshot.resize(cbBlock);

    // Under the lock, so that a second opener never finds the block half written.
    if (!m_optex.Enter(LOCK_PATIENCE_MS))
        return ERROR_TIMEOUT;
    DWORD dwResult = MapBlock();
    for (OBJORD ObjOrd = 0; dwResult == NO_ERROR && IsValidObjOrd(ObjOrd); ObjOrd++)
        InitializeObject(ObjOrd);
    m_optex.Leave();
    return dwResult;
}

DWORD CPerfData::MapBlock() {
    CWorldSecurity security;
    SECURITY_ATTRIBUTES sa{sizeof sa, security.Descriptor(), FALSE};
    DWORD cbBlock = m_snapshot.size();
    CAutoHandle hfm(CreateFileMappingW(INVALID_HANDLE_VALUE, &sa, PAGE_READWRITE, 0, cbBlock, m_pszAppName));
    DWORD dwCreated = GetLastError();
    if (hfm.IsInvalid())
        return dwCreated;

    m_pPerfData = static_cast<BYTE*>(MapViewOfFile(hfm, FILE_MAP_WRITE, 0, 0, cbBlock));
    if (!IsOpen())
        return GetLastError();
    m_hfmPerfData = std::move(hfm);
    return dwCreated == ERROR_ALREADY_EXISTS ? ERROR_ALREADY_EXISTS : NO_ERROR;
}

void CPerfData::InitializeObject(OBJORD ObjOrd) {
    PERFMEASUREMENT pm = GetPerfMeasurement(ObjOrd);
    PERF_OBJECT_TYPE type = DescribeObject(ObjOrd);
    std::memcpy(pm.pPOT, &type, pm.cbPOT);  // objects in the block are not aligned for its 64-bit fields
    for (CTRORD CtrOrd = 0; CtrOrd < type.NumCounters; CtrOrd++)
        pm.pPCD[CtrOrd] = DescribeCounter(ObjOrd, CtrOrd);
    for (INSTID InstId = 0; IsValidInstId(ObjOrd, InstId); InstId++)
        GetPerfMeasurement(ObjOrd, InstId).pPCB->ByteLength = pm.cbPCB;
}

PERF_OBJECT_TYPE CPerfData::DescribeObject(OBJORD ObjOrd) const {
    int pii = CvtObjOrdToPerfItemIndex(ObjOrd);
    const PERFITEM& object = m_pPerfItems[pii];
    CTRORD CtrOrdDefault;
    bool fHasDefault = CvtCtrIdToPerfItemIndex(object.DefCounter, &CtrOrdDefault) != -1;

    PERF_OBJECT_TYPE type{};
    type.DefinitionLength = GetDefinitionSize(object);
    type.HeaderLength = sizeof type;
    type.ObjectNameTitleIndex = GetNameIndex(pii);
    type.ObjectHelpTitleIndex = GetHelpIndex(pii);
    type.DetailLevel = object.dwDetailLevel;
    type.NumCounters = object.NumCounters;
    type.DefaultCounter = fHasDefault ? static_cast<LONG>(CtrOrdDefault) : -1;
    type.NumInstances = object.MaxInstances;
    return type;
}

PERF_COUNTER_DEFINITION CPerfData::DescribeCounter(OBJORD ObjOrd, CTRORD CtrOrd) const {
    const PERFITEM* pCounter = CvtObjOrdCtrOrdToPerfItem(ObjOrd, CtrOrd);
    int pii = pCounter - m_pPerfItems;

    PERF_COUNTER_DEFINITION definition{};
    definition.ByteLength = sizeof definition;
    definition.CounterNameTitleIndex = GetNameIndex(pii);
    definition.CounterHelpTitleIndex = GetHelpIndex(pii);
    definition.DefaultScale = pCounter->DefaultScale;
    definition.DetailLevel = pCounter->dwDetailLevel;
    definition.CounterType = pCounter->dwCounterType;
    definition.CounterSize = COUNTER_BYTES;
    definition.CounterOffset = GetCounterOffset(CtrOrd);
    return definition;
}

PERFMEASUREMENT CPerfData::MeasureIn(BYTE* pbBlock, OBJORD ObjOrd, INSTID InstId) const {
    VERIFY(IsValidInstId(ObjOrd, InstId));
    BYTE* pb = pbBlock;
    for (OBJORD ObjOrdBefore = 0; ObjOrdBefore < ObjOrd; ObjOrdBefore++)
        pb += CvtObjOrdToPerfItem(ObjOrdBefore)->cbObject;

    // Picks one element of the array at pb, and steps over the array.
    auto locate = [&pb]<class T>(T*& pElement, DWORD& cbElement, DWORD cb, DWORD nIndex = 0,
                                 DWORD nCount = 1) {
        pElement = reinterpret_cast<T*>(pb + cb * nIndex);
        cbElement = cb;
        pb += cb * nCount;
    };

    const PERFITEM& object = *CvtObjOrdToPerfItem(ObjOrd);
    PERFMEASUREMENT pm{};
    pm.fSupportsInstances = object.HasInstances();
    pm.MaxInstances = object.MaxInstances;
    locate(pm.pPOT, pm.cbPOT, sizeof(PERF_OBJECT_TYPE));
    locate(pm.pPCD, pm.cbPCD, sizeof(PERF_COUNTER_DEFINITION) * object.NumCounters);
    if (pm.fSupportsInstances) {
        locate(pm.pPID, pm.cbPID, sizeof(PERF_INSTANCE_DEFINITION), InstId, pm.MaxInstances);
        locate(pm.pPCB, pm.cbPCB, GetCounterOffset(object.NumCounters), InstId, pm.MaxInstances);
        locate(pm.pPIN, pm.cbPIN, sizeof(WCHAR) * object.cchMaxInstName, InstId, pm.MaxInstances);
    } else {
        locate(pm.pPCB, pm.cbPCB, GetCounterOffset(object.NumCounters));
    }
    return pm;
}

INSTID CPerfData::FindFreeInstance(OBJORD ObjOrd) {
    VERIFY(IsValidObjOrd(ObjOrd));
    PERFMEASUREMENT pm = GetPerfMeasurement(ObjOrd);
    VERIFY(pm.fSupportsInstances);

    CAutoLock lock(m_optex);
    for (INSTID InstId = 0; InstId < pm.MaxInstances; InstId++) {
        if (!GetPerfMeasurement(ObjOrd, InstId).IsInUse())
            return InstId;
    }
    return NO_INSTANCE;
}

INSTID CPerfData::AddInstance(OBJID ObjId, PCWSTR pszInstName, LONG lUniqueID, OBJID ObjIdParent,
                              INSTID InstIdParent) {
    VerifyIdentity(pszInstName, lUniqueID);
    OBJORD ObjOrd = CvtObjIdToObjOrd(ObjId);

    CAutoLock lock(m_optex);
    INSTID InstId = FindFreeInstance(ObjOrd);
    if (InstId == NO_INSTANCE)
        return NO_INSTANCE;

    PCWSTR pszInstNameW = pszInstName ? pszInstName : NAME_OF_UNNAMED;
    // clang-format off
    VERIFY(lstrlenW(pszInstNameW) < (int) CvtObjOrdToPerfItem(ObjOrd)->cchMaxInstName);
    // clang-format on
    DWORD cbName = (lstrlenW(pszInstNameW) + 1) * sizeof(WCHAR);

    PERFMEASUREMENT pm = GetPerfMeasurement(ObjOrd, InstId);
    pm.pPID->ParentObjectTitleIndex = ObjIdParent;
    pm.pPID->ParentObjectInstance = InstIdParent;
    pm.pPID->UniqueID = lUniqueID;
    pm.pPID->NameOffset = pszInstName ? pm.cbPID : 0;
    pm.pPID->NameLength = pszInstName ? cbName : 0;
    std::memcpy(pm.pPIN, pszInstNameW, cbName);
    return InstId;
}

INSTID CPerfData::FindInstance(OBJID ObjId, PCWSTR pszInstName, LONG lUniqueID) {
    VerifyIdentity(pszInstName, lUniqueID);
    OBJORD ObjOrd = CvtObjIdToObjOrd(ObjId);

    CAutoLock lock(m_optex);
    for (INSTID InstId = 0; IsValidInstId(ObjOrd, InstId); InstId++) {
        PERFMEASUREMENT pm = GetPerfMeasurement(ObjOrd, InstId);
        VERIFY(pm.fSupportsInstances);
        if (pm.IsInUse() && Matches(pm, pszInstName, lUniqueID))
            return InstId;
    }
    return NO_INSTANCE;
}

INSTID CPerfData::AddOrFindInstance(BOOL fFindFirst, OBJID ObjId, PCWSTR pszInstName, OBJID ObjIdParent,
                                    INSTID InstIdParent) {
    // Held across both steps, or two processes could each add the name.
    CAutoLock lock(m_optex);
    INSTID InstId = fFindFirst ? FindInstanceByName(ObjId, pszInstName) : NO_INSTANCE;
    if (InstId != NO_INSTANCE)
        return InstId;
    return AddInstance(ObjId, pszInstName, PERF_NO_UNIQUE_ID, ObjIdParent, InstIdParent);
}

void CPerfData::RemoveInstance(OBJID ObjId, INSTID InstId) {
    CAutoLock lock(m_optex);
    PERFMEASUREMENT pm = GetPerfMeasurement(CvtObjIdToObjOrd(ObjId), InstId);
    VERIFY(pm.fSupportsInstances);
    pm.pPIN[0] = L'\0';
}

BYTE* CPerfData::GetCtr(CTRID CtrId, INSTID InstId) const {
    CTRORD CtrOrd;
    OBJORD ObjOrd = CvtCtrIdToObjOrd(CtrId, &CtrOrd);
    return reinterpret_cast<BYTE*>(GetPerfMeasurement(ObjOrd, InstId).pPCB) + GetCounterOffset(CtrOrd);
}

DWORD* CPerfData::GetCtr32(CTRID CtrId, INSTID InstId) const {
    constexpr DWORD PERF_MASK_SIZE_FLD = 0x300;
    VERIFY((CvtCtrIdToPerfItem(CtrId)->dwCounterType & PERF_MASK_SIZE_FLD) == PERF_SIZE_DWORD);
    return reinterpret_cast<DWORD*>(GetCtr(CtrId, InstId));
}
