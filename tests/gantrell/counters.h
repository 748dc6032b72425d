// The counters as the rest of the machine meets them: in the registry, and through the DLL's exports.
#pragma once

#include <map>

#include "classlib/registry.h"
#include "gantrell/inputcounters.h"
#include "gantrell/perfregkey.h"
#include "tests/support/guardedblock.h"
#include "tests/support/keys.h"
#include "tests/support/test.h"

inline const std::wstring PERFLIB_KEY = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Perflib";
inline const std::wstring TITLES_KEY = PERFLIB_KEY + L"\\009";
inline const std::wstring PERFORMANCE_KEY = L"SYSTEM\\CurrentControlSet\\Services\\Wexhollow\\Performance";

inline CPerfRegKey MachineKey(const std::wstring& strKey) {
    CPerfRegKey key;
    Ensure(key.Open(CPerfRegKey::CREATE_OR_OPEN, HKEY_LOCAL_MACHINE, strKey) == NO_ERROR, L"open " + strKey);
    return key;
}

inline bool IsRegistered() {
    return CPerfRegKey().Open(CPerfRegKey::READ_ONLY, HKEY_LOCAL_MACHINE, PERFORMANCE_KEY) == NO_ERROR;
}

// Empty when the value is missing.
inline std::vector<BYTE> ReadValue(const std::wstring& strKey, PCWSTR pszName) {
    return ReadTestValue(MachineKey(strKey), pszName);
}

inline std::vector<std::vector<BYTE>> ReadPerflib() {
    return {ReadValue(PERFLIB_KEY, L"Last Counter"), ReadValue(PERFLIB_KEY, L"Last Help"),
            ReadValue(TITLES_KEY, L"Counter"), ReadValue(TITLES_KEY, L"Help")};
}

// The next registration then gives the two objects the indices below.
inline void SetLastIndices(DWORD dwLastCounter = 1846) {
    MachineKey(PERFLIB_KEY).SetDWORD(L"Last Counter", dwLastCounter);
    MachineKey(PERFLIB_KEY).SetDWORD(L"Last Help", dwLastCounter + 1);
}
inline constexpr DWORD INPUT_INDEX = 1848;
inline constexpr DWORD CLICKS_INDEX = 1858;

inline void InstallAndOpen() {
    SetLastIndices();
    REQUIRE(g_PerfData.Install(L"unused.dll") == NO_ERROR);
    REQUIRE(g_PerfData.OpenSharedData() == NO_ERROR);
}

struct Collected {
    DWORD dwResult = 0;
    DWORD cb = 0;
    std::vector<DWORD> objects;                       // title indices
    std::vector<PERF_INSTANCE_DEFINITION> instances;  // of all objects
    std::map<std::wstring, std::vector<DWORD>>
        counts;  // by instance name; "" for an object without instances
};

// Follows every length and offset as a reader does, and throws at one that leads astray.
inline void ParseObject(CByteView object, Collected& collected) {
    auto type = object.Read<PERF_OBJECT_TYPE>().value();
    collected.objects.push_back(type.ObjectNameTitleIndex);
    CByteView rest = object.From(type.DefinitionLength);

    auto readCounters = [&](const std::wstring& strName) {
        CByteView block = rest.Slice(0, rest.Read<DWORD>().value()).value();
        std::vector<DWORD>& counts = collected.counts[strName] = {};
        for (DWORD n = 0, nOffset = type.HeaderLength; n < type.NumCounters; n++) {
            auto definition = object.Read<PERF_COUNTER_DEFINITION>(nOffset).value();
            counts.push_back(block.Read<DWORD>(definition.CounterOffset).value());
            nOffset += definition.ByteLength;
        }
        rest = rest.From(block.Size());
    };

    if (type.NumInstances == PERF_NO_INSTANCES)
        readCounters(L"");
    for (LONG n = 0; n < type.NumInstances; n++) {
        auto instance = collected.instances.emplace_back(rest.Read<PERF_INSTANCE_DEFINITION>().value());
        CByteView name = rest.Slice(0, instance.ByteLength)
                             .value()
                             .Slice(instance.NameOffset, instance.NameLength)
                             .value();
        std::wstring strName = name.ReadText();
        Ensure(name.Size() == 0 || name.Size() == 2 * (strName.size() + 1), L"find the name's end");
        rest = rest.From(instance.ByteLength);
        readCounters(name.Size() ? strName : FormatText(L"#%d", instance.UniqueID));
    }
    Ensure(rest.Size() < 8 && object.Size() % 8 == 0, L"reach the object's end");
}

class CCounterDll {
public:
    CCounterDll() : m_hModule(LoadLibraryW(ProductPath(L"07 Gantrell.dll").c_str())) {
        Ensure(m_hModule.IsValid(), L"load the counter DLL");
    }

    DWORD Open() const { return Export<PM_OPEN_PROC>("PerfData_Open")(nullptr); }
    DWORD Close() const { return Export<PM_CLOSE_PROC>("PerfData_Close")(); }

    Collected Collect(PCWSTR pszQuery = L"Global", DWORD cbBuffer = 1024) const {
        CGuardedBlock buffer(cbBuffer);
        return CollectInto(buffer.Data(), cbBuffer, pszQuery);
    }

    Collected CollectInto(BYTE* pb, DWORD cb, std::wstring strQuery) const {
        void* pv = pb;
        DWORD nObjects = 99;
        Collected collected;
        collected.dwResult =
            Export<PM_COLLECT_PROC>("PerfData_Collect")(strQuery.data(), &pv, &cb, &nObjects);
        collected.cb = cb;
        for (CByteView rest(pb, cb); rest.Size();) {
            CByteView object = rest.Slice(0, rest.Read<DWORD>().value()).value();
            ParseObject(object, collected);
            rest = rest.From(object.Size());
        }
        Ensure(pv == pb + cb && nObjects == collected.objects.size(), L"match the outputs with the data");
        return collected;
    }

private:
    template <class Function>
    Function* Export(PCSTR pszName) const {
        void* pv = reinterpret_cast<void*>(GetProcAddress(m_hModule, pszName));
        Ensure(pv, L"find " + ToWide(pszName));
        return reinterpret_cast<Function*>(pv);
    }

    CAutoModule m_hModule;
};

using Dwords = std::vector<DWORD>;
