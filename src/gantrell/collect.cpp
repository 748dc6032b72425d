// Answering the system's collect call. Everyone may write the block, so it is read once, and only counts,
// names and ids are taken from it: every length and offset that a reader will follow comes from the table.
// Nothing here allocates, because a fault abandons the collect where it stands.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "classlib/edge.h"
#include "classlib/rounding.h"
#include "gantrell/perfdata.h"

namespace {

constexpr DWORD OBJECT_ALIGNMENT = 8;

// The objects that a caller asks for: "Global", or title indices between blanks.
class CObjectQueryList {
public:
    explicit CObjectQueryList(PCWSTR pszValueName)
        : m_list(pszValueName), m_fGlobal(_wcsicmp(pszValueName, L"Global") == 0) {}

    bool IsObjectIncluded(DWORD dwTitleIndex) const {
        WCHAR szIndex[std::size(L"4294967295")];
        _ultow(dwTitleIndex, szIndex, 10);
        for (size_t nStart = 0, nEnd; nStart < m_list.size(); nStart = nEnd + 1) {
            nEnd = std::min(m_list.find(L' ', nStart), m_list.size());
            if (m_list.substr(nStart, nEnd - nStart) == szIndex)
                return true;
        }
        return m_fGlobal;
    }

private:
    std::wstring_view m_list;
    bool m_fGlobal;
};

// With the terminator; 0 for a slot that has a unique id.
DWORD GetNameSize(const PERFMEASUREMENT& pm) {
    return pm.IsNamed() ? (pm.GetName().size() + 1) * sizeof(WCHAR) : 0;
}

DWORD GetPaddedNameSize(const PERFMEASUREMENT& pm) {
    return RoundUp(GetNameSize(pm), sizeof(DWORD));
}

void PutBytes(BYTE*& pb, const void* pv, size_t cb) {
    std::memcpy(pb, pv, cb);
    pb += cb;
}

template <class Record>
void Put(BYTE*& pb, const Record& record) {
    PutBytes(pb, &record, sizeof record);
}

void PutCounterBlock(BYTE*& pb, const PERFMEASUREMENT& pm) {
    Put(pb, PERF_COUNTER_BLOCK{pm.cbPCB});
    PutBytes(pb, pm.pPCB + 1, pm.cbPCB - sizeof(PERF_COUNTER_BLOCK));
}

}  // namespace

DWORD CPerfData::CollectGuarded(PCWSTR pszValueName, void** ppvData, DWORD* pcbData, DWORD* pnObjects) {
    CPerfData& self = *sm_pPerfData;
    void* pvStart = *ppvData;
    DWORD dwResult = ERROR_SUCCESS;
    bool fLocked = false;

    bool fReturned = CatchAll([&] {
        fLocked = self.IsOpen() && self.m_optex.Enter(LOCK_PATIENCE_MS);
        if (fLocked)
            dwResult = self.Collect(pszValueName, ppvData, pcbData, pnObjects);
    });
    if (fLocked)
        CatchAll([&] { self.Unlock(); });  // it breaks if the owner's id has been overwritten meanwhile

    if (!fLocked || !fReturned) {
        *ppvData = pvStart;
        *pcbData = *pnObjects = 0;
    }
    return dwResult;
}

DWORD CPerfData::Collect(PCWSTR pszValueName, void** ppvData, DWORD* pcbData, DWORD* pnObjects) {
    std::memcpy(m_snapshot.data(), m_pPerfData, m_snapshot.size());
    SelectObjects(pszValueName);

    DWORD cbNeeded = 0;
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++) {
        if (CvtObjOrdToPerfItem(ObjOrd)->fCollectThisObj)
            cbNeeded += CalcObjectOutputSize(ObjOrd);
    }

    *pnObjects = 0;
    if (std::exchange(*pcbData, 0) < cbNeeded)
        return ERROR_MORE_DATA;

    auto pb = static_cast<BYTE*>(*ppvData);
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++) {
        if (CvtObjOrdToPerfItem(ObjOrd)->fCollectThisObj) {
            CopyObject(ObjOrd, pb);
            ++*pnObjects;
        }
    }
    *ppvData = pb;
    *pcbData = cbNeeded;
    return ERROR_SUCCESS;
}

void CPerfData::SelectObjects(PCWSTR pszValueName) {
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++)
        CvtObjOrdToPerfItem(ObjOrd)->fCollectThisObj = FALSE;

    CObjectQueryList query(pszValueName ? pszValueName : L"");
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++) {
        if (query.IsObjectIncluded(GetNameIndex(CvtObjOrdToPerfItemIndex(ObjOrd)))) {
            CvtObjOrdToPerfItem(ObjOrd)->fCollectThisObj = TRUE;
            MarkParentObjects(ObjOrd);
        }
    }
}

void CPerfData::MarkParentObjects(OBJORD ObjOrd) {
    const PERFITEM* pPerfItem = CvtObjOrdToPerfItem(ObjOrd);
    VERIFY(pPerfItem->fCollectThisObj);

    for (INSTID InstId = 0; pPerfItem->HasInstances() && InstId < pPerfItem->MaxInstances; InstId++) {
        PERFMEASUREMENT pm = MeasureSnapshot(ObjOrd, InstId);
        if (!pm.IsInUse() || !HasParent(*pm.pPID))
            continue;
        OBJID ObjIdParent = pm.pPID->ParentObjectTitleIndex;
        if (!std::exchange(CvtObjIdToPerfItem(ObjIdParent)->fCollectThisObj, TRUE))
            MarkParentObjects(CvtObjIdToObjOrd(ObjIdParent));
    }
}

// A parent that the table does not have counts as none.
bool CPerfData::HasParent(const PERF_INSTANCE_DEFINITION& instance) const {
    OBJID ObjIdParent = instance.ParentObjectTitleIndex;
    return CvtObjIdToPerfItemIndex(ObjIdParent) != -1 &&
           IsValidInstId(CvtObjIdToObjOrd(ObjIdParent), instance.ParentObjectInstance);
}

DWORD CPerfData::CountSlotsInUse(OBJORD ObjOrd, INSTID InstIdEnd) {
    DWORD nInUse = 0;
    for (INSTID InstId = 0; InstId < InstIdEnd; InstId++)
        nInUse += MeasureSnapshot(ObjOrd, InstId).IsInUse();
    return nInUse;
}

DWORD CPerfData::GetInstancesInUse(OBJORD ObjOrd) {
    PERFMEASUREMENT pm = MeasureSnapshot(ObjOrd);
    VERIFY(pm.fSupportsInstances);
    return CountSlotsInUse(ObjOrd, pm.MaxInstances);
}

DWORD CPerfData::GetInstancePosition(OBJORD ObjOrd, INSTID InstId) {
    VERIFY(IsValidInstId(ObjOrd, InstId));
    return CountSlotsInUse(ObjOrd, InstId);
}

DWORD CPerfData::CalcObjectOutputSize(OBJORD ObjOrd) {
    DWORD cb = DescribeObject(ObjOrd).DefinitionLength;
    for (INSTID InstId = 0; IsValidInstId(ObjOrd, InstId); InstId++) {
        PERFMEASUREMENT pm = MeasureSnapshot(ObjOrd, InstId);
        if (!pm.fSupportsInstances)
            cb += pm.cbPCB;
        else if (pm.IsInUse())
            cb += pm.cbPID + GetPaddedNameSize(pm) + pm.cbPCB;
    }
    return RoundUp(cb, OBJECT_ALIGNMENT);
}

void CPerfData::CopyObject(OBJORD ObjOrd, BYTE*& pb) {
    PERF_OBJECT_TYPE type = DescribeObject(ObjOrd);
    type.TotalByteLength = CalcObjectOutputSize(ObjOrd);
    if (type.NumInstances != PERF_NO_INSTANCES)
        type.NumInstances = GetInstancesInUse(ObjOrd);

    BYTE* pbEnd = pb + type.TotalByteLength;
    Put(pb, type);
    for (CTRORD CtrOrd = 0; CtrOrd < type.NumCounters; CtrOrd++)
        Put(pb, DescribeCounter(ObjOrd, CtrOrd));

    for (INSTID InstId = 0; IsValidInstId(ObjOrd, InstId); InstId++) {
        PERFMEASUREMENT pm = MeasureSnapshot(ObjOrd, InstId);
        if (!pm.fSupportsInstances)
            PutCounterBlock(pb, pm);
        else if (pm.IsInUse())
            CopyInstance(pm, pb);
    }
    pb = pbEnd;
}

void CPerfData::CopyInstance(const PERFMEASUREMENT& pm, BYTE*& pb) {
    PERF_INSTANCE_DEFINITION instance{};
    instance.ByteLength = pm.cbPID + GetPaddedNameSize(pm);
    instance.UniqueID = pm.pPID->UniqueID;
    instance.NameOffset = pm.IsNamed() ? pm.cbPID : 0;
    instance.NameLength = GetNameSize(pm);
    if (HasParent(*pm.pPID)) {
        OBJID ObjIdParent = pm.pPID->ParentObjectTitleIndex;
        instance.ParentObjectTitleIndex = GetNameIndex(CvtObjIdToPerfItemIndex(ObjIdParent));
        instance.ParentObjectInstance =
            GetInstancePosition(CvtObjIdToObjOrd(ObjIdParent), pm.pPID->ParentObjectInstance);
    }

    BYTE* pbCounters = pb + instance.ByteLength;
    Put(pb, instance);
    if (pm.IsNamed()) {
        PutBytes(pb, pm.pPIN, instance.NameLength - sizeof(WCHAR));
        Put(pb, L'\0');
    }
    pb = pbCounters;
    PutCounterBlock(pb, pm);
}
