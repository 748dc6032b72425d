#include "corvanel/eventrecord.h"

namespace {

// Reads a text and moves the view past its terminator.
std::wstring TakeText(CByteView& bytes) {
    std::wstring str = bytes.ReadText();
    bytes = bytes.From((str.size() + 1) * sizeof(WCHAR));
    return str;
}

}  // namespace

EventRecord ParseRecord(CByteView bytes) {
    EVENTLOGRECORD elr = bytes.Read<EVENTLOGRECORD>().value_or(EVENTLOGRECORD{});
    EventRecord record{elr.TimeGenerated, elr.EventID, elr.EventType, elr.EventCategory};

    CByteView names = bytes.From(sizeof elr);
    record.strSource = TakeText(names);
    record.strComputer = TakeText(names);

    CByteView strings = elr.StringOffset < sizeof elr ? CByteView() : bytes.From(elr.StringOffset);
    while (record.inserts.size() < elr.NumStrings && strings.Size() >= sizeof(WCHAR))
        record.inserts.push_back(TakeText(strings));
    return record;
}
