#include "gantrell/perftable.h"

#include "classlib/common.h"

CPerfTable::CPerfTable(PERFITEM* pPerfItems) : m_pPerfItems(pPerfItems) {
    VerifyPerfItems();
}

// An assertion shows its condition as it is written here.
// clang-format off
void CPerfTable::VerifyPerfItems() {
    int piiCrntObj = -1;
    for (int pii = 0; m_pPerfItems[pii].PerfItemType != PIT_END; pii++) {
        VERIFY(m_pPerfItems[pii].dwId != 0);
        m_nNumPerfItems++;

        if (m_pPerfItems[pii].PerfItemType == PIT_OBJECT) {
            VerifyObject(pii);
            m_nNumObjects++;
            if (piiCrntObj != -1) {
                VERIFY(m_pPerfItems[piiCrntObj].NumCounters > 0);
                m_pPerfItems[piiCrntObj].piiNextObj = pii;
            }
            piiCrntObj = pii;
            m_pPerfItems[pii].NumCounters = 0;
            m_pPerfItems[pii].piiNextObj = -1;
        } else if (m_pPerfItems[pii].PerfItemType == PIT_COUNTER) {
            VerifyCounter(pii);
            m_pPerfItems[piiCrntObj].NumCounters++;
        }
    }
    VERIFY(!((piiCrntObj != -1) && (m_pPerfItems[piiCrntObj].NumCounters < (CTRORD) 1)));
}

void CPerfTable::VerifyObject(int pii) const {
    VERIFY(CvtObjIdToPerfItemIndex( (OBJID) m_pPerfItems[pii].dwId) == pii);
    VERIFY((m_pPerfItems[pii].DefCounter == (CTRID) -1) ||
           (CvtCtrIdToPerfItemIndex(m_pPerfItems[pii].DefCounter) != -1));
    VERIFY((m_pPerfItems[pii].MaxInstances == (INSTID) PERF_NO_INSTANCES) ||
           (m_pPerfItems[pii].MaxInstances > 0));
    VerifyDetailLevel(pii);
}

void CPerfTable::VerifyCounter(int pii) const {
    VERIFY(pii != 0);
    VERIFY(CvtCtrIdToPerfItemIndex( (CTRID) m_pPerfItems[pii].dwId) == pii);
    VerifyDetailLevel(pii);
}
// clang-format on

void CPerfTable::VerifyDetailLevel(int pii) const {
    VERIFY((m_pPerfItems[pii].dwDetailLevel == PERF_DETAIL_NOVICE) ||
           (m_pPerfItems[pii].dwDetailLevel == PERF_DETAIL_ADVANCED) ||
           (m_pPerfItems[pii].dwDetailLevel == PERF_DETAIL_EXPERT) ||
           (m_pPerfItems[pii].dwDetailLevel == PERF_DETAIL_WIZARD));
}

BOOL CPerfTable::IsValidInstId(OBJORD ObjOrd, INSTID InstId) const {
    if (!IsValidObjOrd(ObjOrd))
        return FALSE;
    const PERFITEM* pObject = CvtObjOrdToPerfItem(ObjOrd);
    return InstId < (pObject->HasInstances() ? pObject->MaxInstances : 1);
}

int CPerfTable::CvtIdToPerfItemIndex(BOOL fObject, DWORD dwId) const {
    PERFITEMTYPE type = fObject ? PIT_OBJECT : PIT_COUNTER;
    for (int pii = 0; m_pPerfItems[pii].PerfItemType != PIT_END; pii++) {
        if (m_pPerfItems[pii].PerfItemType == type && m_pPerfItems[pii].dwId == dwId)
            return pii;
    }
    return -1;
}

int CPerfTable::CvtCtrIdToPerfItemIndex(CTRID CtrId, CTRORD* pCtrOrd) const {
    int piiCounter = CvtIdToPerfItemIndex(FALSE, CtrId);
    if (pCtrOrd) {
        *pCtrOrd = 0;
        for (int pii = piiCounter - 1; pii > 0 && m_pPerfItems[pii].PerfItemType == PIT_COUNTER; pii--)
            ++*pCtrOrd;
    }
    return piiCounter;
}

int CPerfTable::CvtObjOrdToPerfItemIndex(OBJORD ObjOrd) const {
    VERIFY(IsValidObjOrd(ObjOrd));
    int pii = 0;
    while (ObjOrd-- > 0)
        pii = m_pPerfItems[pii].piiNextObj;
    return pii;
}

OBJORD CPerfTable::CvtObjIdToObjOrd(OBJID ObjId) const {
    for (OBJORD ObjOrd = 0; IsValidObjOrd(ObjOrd); ObjOrd++) {
        if (CvtObjOrdToPerfItem(ObjOrd)->dwId == ObjId)
            return ObjOrd;
    }
    AssertFailed(__FILE__, __LINE__, "Object ID Not in list");
}

OBJORD CPerfTable::CvtCtrIdToObjOrd(CTRID CtrId, CTRORD* pCtrOrd) const {
    OBJORD ObjOrd = 0;
    for (int pii = CvtCtrIdToPerfItemIndex(CtrId, pCtrOrd); pii > 0; pii--)
        ObjOrd += m_pPerfItems[pii].PerfItemType == PIT_OBJECT;
    return ObjOrd;
}
