// What every test file includes. Assert from the test's own thread only.
#pragma once

#include <windows.h>

#include <doctest/doctest.h>

#include <string>
#include <vector>

#include "classlib/common.h"
#include "classlib/text.h"
#include "tests/support/files.h"
#include "tests/support/program.h"
#include "tests/support/wait.h"

// A test that starts programs or changes the machine. It gets a Wine prefix of its own and need not tidy up.
#define SYSTEM_TEST(name) TEST_CASE(name* doctest::test_suite("system"))

// A system test that needs a network of its own (own-port.sh in its wrapper). Where the machine allows none,
// it is skipped and test.sh says so at its start.
#define NETWORK_TEST(name) SYSTEM_TEST(name)

using namespace std::string_literals;

template <>
struct doctest::StringMaker<std::wstring> {
    static String convert(const std::wstring& str) { return ('"' + ToNarrow(str, CP_UTF8) + '"').c_str(); }
};

template <size_t N>
struct doctest::StringMaker<wchar_t[N]> : StringMaker<std::wstring> {};

template <class T>
struct doctest::StringMaker<std::vector<T>> {
    static String convert(const std::vector<T>& items) {
        String str = "{";
        for (const T& item : items)
            str += toString(item) + ", ";
        return str + "}";
    }
};

inline std::wstring Repeat(std::wstring_view piece, size_t cTimes) {
    std::wstring str;
    str.reserve(piece.size() * cTimes);
    while (cTimes-- > 0)
        str += piece;
    return str;
}

inline bool Contains(std::wstring_view text, std::wstring_view part) {
    return text.find(part) != text.npos;
}
