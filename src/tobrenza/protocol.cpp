#include "tobrenza/protocol.h"

#include <algorithm>

#include "classlib/edge.h"

namespace {

std::vector<BYTE> MakeNameField(std::wstring_view name) {
    std::vector<BYTE> field(sizeof(RobotNameField));
    name.copy(reinterpret_cast<PWSTR>(field.data()), MAX_ROBOT_NAME);
    return field;
}

std::vector<BYTE> Join(CByteView first, CByteView second) {
    std::vector<BYTE> bytes(first.Size() + second.Size());
    std::copy_n(second.Data(), second.Size(), std::copy_n(first.Data(), first.Size(), bytes.begin()));
    return bytes;
}

}  // namespace

std::wstring GetRobotPipePath(const std::wstring& strServer) {
    return L"\\\\" + (strServer.empty() ? L"." : strServer) + L"\\Pipe\\Tobrenza";
}

Frame CreateMessage(DWORD dwType, DWORD dwParam, CByteView body) {
    RobotMessage header{dwType, dwParam, static_cast<DWORD>(body.Size())};
    return Join({&header, sizeof header}, body);
}

Frame CreateTextMessage(DWORD dwType, DWORD dwParam, const std::wstring& strText) {
    return CreateMessage(dwType, dwParam, {strText.c_str(), (strText.size() + 1) * sizeof(WCHAR)});
}

Frame CreateNameMessage(DWORD dwType, DWORD dwParam, std::wstring_view name, CByteView rest) {
    return CreateMessage(dwType, dwParam, Join(MakeNameField(name), rest));
}

Frame CreateRenameMessage(std::wstring_view name, std::wstring_view newName) {
    return CreateNameMessage(MT_RENAME_ROBOT, 0, name, MakeNameField(newName));
}

std::wstring ReadRobotName(CByteView body) {
    return body.Slice(0, MAX_ROBOT_NAME * sizeof(WCHAR)).value_or(body).ReadText();
}

std::span<BYTE> ReceiveState::Room() {
    if (m_cbRead < sizeof m_header)
        return std::span(reinterpret_cast<BYTE*>(&m_header), sizeof m_header).subspan(m_cbRead);
    return std::span(m_body).subspan(m_cbRead - sizeof m_header);
}

bool ReceiveState::Advance(DWORD cb) {
    m_cbRead += cb;
    if (m_cbRead != sizeof m_header)
        return true;
    return m_header.cbData <= MAX_BODY_BYTES && CatchAll([this] { m_body.resize(m_header.cbData); });
}
