/*
 * Drives the copier program through its dialog as a user would: pick a file, press OK, answer the
 * box and read the fields. Copier bundles these steps, and Choose has to come before Copy, as OK
 * is disabled until a file is chosen.
 */
#include "ostravin/resource.h"
#include "tests/ostravin/noise.h"
#include "tests/support/test.h"

namespace {

constexpr WCHAR PROMPT[] = L"Select file to copy";

struct Copier {
    CProgram program{ProductPath(L"Ostravin.exe"), L"", L"C:\\"};
    // Initialised from program, so it must stay declared after it.
    CWindow dialog = program.Dialog(L"Ostravin");

    void Choose(const std::wstring& strPath) const {
        dialog.Press(IDC_BROWSE);
        program.PickFile(PROMPT, strPath);
        // Waits until the dialog shows the path, so that the next press concerns the new file.
        dialog.WaitForText(IDC_PATH, strPath);
    }

    std::wstring Copy() const {
        dialog.Press(IDOK);
        return program.AnswerBox().strText;
    }
};

}  // namespace

SYSTEM_TEST("the copier copies the chosen file, but not its own copy") {
    const std::vector<BYTE> CONTENTS = MakeNoise(1'234'567);
    WriteWholeFile(L"C:\\Survey.dat", CONTENTS);
    Copier copier;
    const CWindow& dialog = copier.dialog;
    CHECK(dialog.Text(IDC_FILE_SIZE) == L"0");
    CHECK(!dialog.IsEnabled(IDOK));

    copier.Choose(L"C:\\Survey.dat");
    CHECK(copier.Copy() == L"File Copy Successful");
    CHECK(dialog.Text(IDC_FILE_SIZE) == L"1234567");
    dialog.Screenshot(L"ostravin");

    // Source and target are now the same file. The copy must fail and leave the contents as they
    // were.
    copier.Choose(L"C:\\Ostravin.cpy");
    CHECK(copier.Copy() == L"File Copy Failed");
    CHECK((ReadWholeFile(L"C:\\Ostravin.cpy") == CONTENTS));

    dialog.Press(IDC_BROWSE);
    // Closing the picker without a choice disables OK, but the old path stays on show.
    copier.program.Dialog(PROMPT).Close();
    CHECK(Eventually([&] { return !dialog.IsEnabled(IDOK); }));
    CHECK(dialog.Text(IDC_PATH) == L"C:\\Ostravin.cpy");

    dialog.Close();
    CHECK(copier.program.WaitForExit() == 0);
}

SYSTEM_TEST("the copier shows a size above 4 GB in full") {
    // One byte at the far end: the host stores nothing for the rest.
    CAutoFile hFile(CreateFileW(L"C:\\huge.bin", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD cb;
    // One byte written at 4'999'999'999 makes the size 5'000'000'000. Cut to 32 bits it would show
    // as 705032704.
    REQUIRE(SetFilePointerEx(hFile, {.QuadPart = 4'999'999'999}, nullptr, FILE_BEGIN));
    REQUIRE(WriteFile(hFile, "x", 1, &cb, nullptr));
    // The handle shares nothing, so the copier could not open the file while it is held.
    hFile.Close();

    Copier copier;
    copier.Choose(L"C:\\huge.bin");
    CHECK(copier.dialog.WaitForText(IDC_FILE_SIZE, L"5000000000") == L"5000000000");
}
