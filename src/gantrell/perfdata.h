// A process's one performance-data object: it registers a table's counters (registration.cpp), keeps them in
// a block that processes share (perfdata.cpp) and hands them to the system (collect.cpp).
//
// The block holds object after object: the type record, the counter definitions, and then either one counter
// block or three arrays with an element for each slot: instance definitions, counter blocks and names.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "gantrell/optex.h"
#include "gantrell/perftable.h"

class CPerfRegKey;

// Where one slot of an object lies in the block.
struct PERFMEASUREMENT {
    BOOL fSupportsInstances;
    DWORD MaxInstances;
    PERF_OBJECT_TYPE* pPOT;
    DWORD cbPOT;
    PERF_COUNTER_DEFINITION* pPCD;
    DWORD cbPCD;
    PERF_INSTANCE_DEFINITION* pPID;
    DWORD cbPID;
    PERF_COUNTER_BLOCK* pPCB;
    DWORD cbPCB;
    PWSTR pPIN;
    DWORD cbPIN;

    bool IsInUse() const { return pPIN[0] != L'\0'; }
    bool IsNamed() const { return pPID->UniqueID == PERF_NO_UNIQUE_ID; }

    // Ends within its buffer, whatever has been written there.
    std::wstring_view GetName() const {
        std::wstring_view buffer(pPIN, cbPIN / sizeof(WCHAR) - 1);
        return buffer.substr(0, buffer.find(L'\0'));
    }
};

class CPerfData : public CPerfTable {
public:
    CPerfData(PCWSTR pszAppName, PERFITEM* pPerfItems);
    ~CPerfData();

    // Writes what it can and returns the first error.
    DWORD Install(PCWSTR pszDllPathname);

    // ERROR_BADKEY when what is registered does not match the table.
    DWORD Uninstall();

    // NO_ERROR when it made the block and ERROR_ALREADY_EXISTS when it joined one; anything else is a
    // failure.
    DWORD OpenSharedData();
    bool IsOpen() const { return m_pPerfData.IsValid(); }

    static DWORD InstallPerfData(PCWSTR pszDllPathname) { return sm_pPerfData->Install(pszDllPathname); }
    static DWORD UninstallPerfData() { return sm_pPerfData->Uninstall(); }
    static DWORD OpenPerfData() { return sm_pPerfData->OpenSharedData(); }

    // The system's collect call, for one thread at a time. Whatever goes wrong gives an empty success.
    static DWORD CollectGuarded(PCWSTR pszValueName, void** ppvData, DWORD* pcbData, DWORD* pnObjects);

    // The rest needs an open block.
    void Lock() { m_optex.Enter(); }
    void Unlock() { m_optex.Leave(); }

    // An instance has either a name or a unique id. These give NO_INSTANCE when there is no such slot.
    INSTID AddInstance(OBJID ObjId, PCWSTR pszInstName, LONG lUniqueID = PERF_NO_UNIQUE_ID,
                       OBJID ObjIdParent = 0, INSTID InstIdParent = 0);
    INSTID FindInstance(OBJID ObjId, PCWSTR pszInstName, LONG lUniqueID);
    INSTID FindInstanceByName(OBJID ObjId, PCWSTR pszInstName) {
        return FindInstance(ObjId, pszInstName, PERF_NO_UNIQUE_ID);
    }
    INSTID AddOrFindInstance(BOOL fFindFirst, OBJID ObjId, PCWSTR pszInstName, OBJID ObjIdParent = 0,
                             INSTID InstIdParent = 0);

    // The slot's counters keep their values.
    void RemoveInstance(OBJID ObjId, INSTID InstId);

    // A counter's place in the block. They take no lock and make no system call.
    BYTE* GetCtr(CTRID CtrId, INSTID InstId = 0) const;
    DWORD* GetCtr32(CTRID CtrId, INSTID InstId = 0) const;

private:
    // How long the counter DLL keeps its host waiting for a lock that anyone can take and keep.
    static constexpr DWORD LOCK_PATIENCE_MS = 5000;

    std::wstring GetPerformanceKeyName() const;
    DWORD ReadRegistration(const CPerfRegKey& regApp);
    DWORD AppendRegStrings(HKEY hkeyPerfLib, BOOL fCounter, DWORD dwFirstIndex) const;
    static DWORD RemoveRegStrings(HKEY hkeyPerfLib, BOOL fCounter, DWORD dwLow, DWORD dwHigh);
    DWORD GetNameIndex(int pii) const { return m_dwFirstCounter + 2 * pii; }
    DWORD GetHelpIndex(int pii) const { return m_dwFirstHelp + 2 * pii; }

    DWORD MapBlock();
    void InitializeObject(OBJORD ObjOrd);
    PERF_OBJECT_TYPE DescribeObject(OBJORD ObjOrd) const;
    PERF_COUNTER_DEFINITION DescribeCounter(OBJORD ObjOrd, CTRORD CtrOrd) const;
    PERFMEASUREMENT MeasureIn(BYTE* pbBlock, OBJORD ObjOrd, INSTID InstId) const;
    PERFMEASUREMENT GetPerfMeasurement(OBJORD ObjOrd, INSTID InstId = 0) const {
        return MeasureIn(m_pPerfData, ObjOrd, InstId);
    }
    INSTID FindFreeInstance(OBJORD ObjOrd);

    // A collect reads the block once, into the snapshot, and these look only there.
    DWORD Collect(PCWSTR pszValueName, void** ppvData, DWORD* pcbData, DWORD* pnObjects);
    PERFMEASUREMENT MeasureSnapshot(OBJORD ObjOrd, INSTID InstId = 0) {
        return MeasureIn(m_snapshot.data(), ObjOrd, InstId);
    }
    void SelectObjects(PCWSTR pszValueName);
    void MarkParentObjects(OBJORD ObjOrd);
    bool HasParent(const PERF_INSTANCE_DEFINITION& instance) const;
    DWORD CountSlotsInUse(OBJORD ObjOrd, INSTID InstIdEnd);
    DWORD GetInstancesInUse(OBJORD ObjOrd);
    DWORD GetInstancePosition(OBJORD ObjOrd, INSTID InstId);
    DWORD CalcObjectOutputSize(OBJORD ObjOrd);
    void CopyObject(OBJORD ObjOrd, BYTE*& pb);
    void CopyInstance(const PERFMEASUREMENT& pm, BYTE*& pb);

    static inline CPerfData* sm_pPerfData = nullptr;

    PCWSTR m_pszAppName;
    DWORD m_dwFirstCounter = 0;
    DWORD m_dwFirstHelp = 1;
    DWORD m_dwLastCounter = 0;
    DWORD m_dwLastHelp = 1;
    COptex m_optex;
    DWORD m_dwOptexError;
    CAutoHandle m_hfmPerfData;
    CAutoClose<BYTE*, UnmapViewOfFile> m_pPerfData;
    std::vector<BYTE> m_snapshot;
};
