// A table of counter objects, each followed by its counters, and the ways to name a row: by id, by ordinal
// and by index ("pii").
#pragma once

#include <windows.h>

#include <winperf.h>

using OBJID = DWORD;
using CTRID = DWORD;
using INSTID = DWORD;  // a slot of an object; 0 for an object without instances
using OBJORD = DWORD;  // a position among the objects
using CTRORD = DWORD;  // a position among one object's counters

inline constexpr INSTID NO_INSTANCE = -1;

enum PERFITEMTYPE : DWORD { PIT_END, PIT_OBJECT, PIT_COUNTER };

struct PERFITEM {
    PERFITEMTYPE PerfItemType = PIT_END;
    DWORD dwId = -1;
    PCWSTR pszName = nullptr;
    PCWSTR pszHelp = nullptr;
    DWORD dwDetailLevel = 0;

    // Objects only.
    CTRID DefCounter = 0;
    INSTID MaxInstances = 0;
    DWORD cchMaxInstName = 0;  // with the terminator

    // Objects only, and computed.
    CTRORD NumCounters = 0;
    int piiNextObj = 0;
    DWORD cbObject = 0;
    BOOL fCollectThisObj = FALSE;

    // Counters only.
    LONG DefaultScale = 0;
    DWORD dwCounterType = 0;

    bool HasInstances() const { return MaxInstances != static_cast<INSTID>(PERF_NO_INSTANCES); }
};

constexpr PERFITEM PerfObject(OBJID ObjId, PCWSTR pszName, PCWSTR pszHelp, CTRID DefCounter,
                              INSTID MaxInstances = PERF_NO_INSTANCES, DWORD cchMaxInstName = 0) {
    return {PIT_OBJECT,         ObjId,      pszName,      pszHelp,
            PERF_DETAIL_NOVICE, DefCounter, MaxInstances, cchMaxInstName};
}

constexpr PERFITEM PerfCounter(CTRID CtrId, PCWSTR pszName, PCWSTR pszHelp, DWORD dwCounterType) {
    PERFITEM item{PIT_COUNTER, CtrId, pszName, pszHelp, PERF_DETAIL_NOVICE, static_cast<CTRID>(-1)};
    item.dwCounterType = dwCounterType;
    return item;
}

class CPerfTable {
public:
    // Checks the table, which ends with a PIT_END row, and writes its computed fields.
    explicit CPerfTable(PERFITEM* pPerfItems);

    BOOL IsValidObjOrd(OBJORD ObjOrd) const { return ObjOrd < static_cast<OBJORD>(m_nNumObjects); }
    BOOL IsValidInstId(OBJORD ObjOrd, INSTID InstId) const;

    // These three give -1 for an id that is not in the table.
    int CvtIdToPerfItemIndex(BOOL fObject, DWORD dwId) const;
    int CvtObjIdToPerfItemIndex(OBJID ObjId) const { return CvtIdToPerfItemIndex(TRUE, ObjId); }
    int CvtCtrIdToPerfItemIndex(CTRID CtrId, CTRORD* pCtrOrd = nullptr) const;

    int CvtObjOrdToPerfItemIndex(OBJORD ObjOrd) const;
    OBJORD CvtObjIdToObjOrd(OBJID ObjId) const;
    OBJORD CvtCtrIdToObjOrd(CTRID CtrId, CTRORD* pCtrOrd = nullptr) const;

    PERFITEM* CvtCtrIdToPerfItem(CTRID CtrId) const { return &m_pPerfItems[CvtCtrIdToPerfItemIndex(CtrId)]; }
    PERFITEM* CvtObjIdToPerfItem(OBJID ObjId) const { return &m_pPerfItems[CvtObjIdToPerfItemIndex(ObjId)]; }
    PERFITEM* CvtObjOrdToPerfItem(OBJORD ObjOrd) const {
        return &m_pPerfItems[CvtObjOrdToPerfItemIndex(ObjOrd)];
    }
    PERFITEM* CvtObjOrdCtrOrdToPerfItem(OBJORD ObjOrd, CTRORD CtrOrd) const {
        return CvtObjOrdToPerfItem(ObjOrd) + 1 + CtrOrd;
    }

protected:
    PERFITEM* m_pPerfItems;
    int m_nNumPerfItems = 0;
    int m_nNumObjects = 0;

private:
    void VerifyPerfItems();
    void VerifyObject(int pii) const;
    void VerifyCounter(int pii) const;
    void VerifyDetailLevel(int pii) const;
};
