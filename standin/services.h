// The service control manager. Wine's own creates, configures, starts and controls services; the stand-in
// adds dependencies, failure actions, security and the database lock. What it knows of a service lies in that
// service's registry key, and so goes when the service goes.
#pragma once

#include <optional>

#include "classlib/registry.h"
#include "standin/descriptor.h"
#include "standin/standin.h"

STANDIN decltype(OpenSCManagerW) Standin_OpenSCManagerW;
STANDIN decltype(OpenServiceW) Standin_OpenServiceW;
STANDIN decltype(CloseServiceHandle) Standin_CloseServiceHandle;

// A service's security, for GetSecurityInfo and its kin: no program asks for it directly. Each takes only a
// handle that the stand-in has opened, and returns a Win32 error code.
DWORD ReadServiceSecurity(SC_HANDLE hService, SECURITY_INFORMATION si, Descriptor& descriptor);
DWORD WriteServiceSecurity(SC_HANDLE hService, SECURITY_INFORMATION si, PSECURITY_DESCRIPTOR psd);

inline constexpr WCHAR SERVICES_KEY[] = L"SYSTEM\\CurrentControlSet\\Services\\";
inline constexpr WCHAR DEPENDENCIES_VALUE[] = L"Stand-in dependencies";
inline constexpr WCHAR FAILURE_ACTIONS_VALUE[] = L"Stand-in failure actions";

// The name of the service behind a handle that has these rights; otherwise nothing, with the last error set.
std::optional<std::wstring> UseService(SC_HANDLE hService, DWORD dwAccess);

// The same test for a handle to the manager.
bool UseManager(SC_HANDLE hSCM, DWORD dwAccess);

// The rights that the caller gets for a request; nothing, with the last error set, when it is refused.
std::optional<DWORD> GrantServiceAccess(const std::wstring& strService, DWORD dwDesiredAccess);

// Empty when the value is not there.
std::vector<BYTE> LoadServiceValue(const std::wstring& strService, PCWSTR pszValue);
BOOL StoreServiceValue(const std::wstring& strService, PCWSTR pszValue, CByteView data);

// Does nothing for a null list.
BOOL StoreDependencies(const std::wstring& strService, PCWSTR pszDependencies);
