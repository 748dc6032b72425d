// A bounded view of bytes from outside. Nothing is read past its end, and nothing needs to be aligned.
#pragma once

#include <windows.h>

#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

class CByteView {
public:
    CByteView() = default;
    CByteView(const void* pv, size_t cb) : m_bytes(static_cast<const BYTE*>(pv), cb) {}
    CByteView(const std::vector<BYTE>& bytes) : m_bytes(bytes) {}

    const BYTE* Data() const { return m_bytes.data(); }
    size_t Size() const { return m_bytes.size(); }

    bool Contains(size_t nOffset, size_t cb) const { return nOffset <= Size() && cb <= Size() - nOffset; }

    // The cb bytes at an offset, if they are all there.
    std::optional<CByteView> Slice(size_t nOffset, size_t cb) const {
        if (!Contains(nOffset, cb))
            return std::nullopt;
        return CByteView(Data() + nOffset, cb);
    }

    // Whatever lies from an offset on; empty when that is beyond the end.
    CByteView From(size_t nOffset) const { return Slice(nOffset, Size() - nOffset).value_or(CByteView()); }

    // A copy of the T at an offset, if all of it is there.
    template <class T>
    std::optional<T> Read(size_t nOffset = 0) const {
        if (!Contains(nOffset, sizeof(T)))
            return std::nullopt;
        T value;
        std::memcpy(&value, Data() + nOffset, sizeof value);
        return value;
    }

    // The bytes as text, up to the first NUL or else the last whole character.
    template <class Char = WCHAR>
    std::basic_string<Char> ReadText() const {
        size_t cch = 0;
        while (Read<Char>(cch * sizeof(Char)).value_or(0) != 0)
            cch++;
        std::basic_string<Char> str(cch, 0);
        if (cch)
            std::memcpy(str.data(), Data(), cch * sizeof(Char));
        return str;
    }

private:
    std::span<const BYTE> m_bytes;
};
