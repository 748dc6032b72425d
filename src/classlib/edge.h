// Where exceptions and faults stop: none may pass through the system's own frames.
#pragma once

#include <windows.h>

#include <exception>

inline constexpr UINT EXIT_UNHANDLED_FAILURE = ERROR_INTERNAL_ERROR;

// The body of whatever the system calls back: a dialog procedure, a thread, a control handler, a COM method.
// An exception that nobody has taken ends the process here.
template <class Body>
auto AtSystemEdge(Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        // Unlike ExitProcess this runs no clean-up over state that the failure left half done.
        TerminateProcess(GetCurrentProcess(), EXIT_UNHANDLED_FAILURE);
        std::terminate();
    }
}

// See faultguard.S.
extern "C" BOOL CallUnderFaultGuard(void (*pfnBody)(void*), LONG (*pfnFilter)(EXCEPTION_POINTERS*, void*),
                                    void* pvContext);

// Structured exception handling, which GCC lacks: runs the body and asks the filter about each fault in it.
// Returns false when the filter answered EXCEPTION_EXECUTE_HANDLER. The body is then abandoned and its
// destructors do not run, so locks and whatever else must be released belong outside it.
template <class Body, class Filter>
bool GuardFaults(Body&& body, Filter&& filter) {
    struct Context {
        Body& body;
        Filter& filter;
        std::exception_ptr pException;
    } context{body, filter, nullptr};

    auto runBody = [](void* pv) {
        // A C++ exception cannot unwind the guard's frame, so it is carried across.
        try {
            static_cast<Context*>(pv)->body();
        } catch (...) {
            static_cast<Context*>(pv)->pException = std::current_exception();
        }
    };
    auto runFilter = [](EXCEPTION_POINTERS* pep, void* pv) -> LONG {
        return static_cast<Context*>(pv)->filter(pep);
    };

    BOOL fReturned = CallUnderFaultGuard(runBody, runFilter, &context);
    if (context.pException)
        std::rethrow_exception(context.pException);
    return fReturned;
}

// The catch-all handler: false when the body threw or faulted. GuardFaults' caution holds here too.
template <class Body>
bool CatchAll(Body&& body) noexcept {
    try {
        return GuardFaults(body, [](EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; });
    } catch (...) {
        return false;
    }
}
