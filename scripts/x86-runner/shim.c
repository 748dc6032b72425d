// Preloaded into 32-bit Wine under qemu-i386. It includes no header, so that it builds without the
// 32-bit C library's development files.

extern char** environ;
extern void* dlsym(void* handle, const char* name);
extern int execve(const char* path, char* const* argv, char* const* envp);
extern char* getenv(const char* name);
extern int strcmp(const char* left, const char* right);
extern int unsetenv(const char* name);

#define RTLD_NEXT ((void*)-1)
enum { SIGILL = 4, SIGTRAP = 5, SIGBUS = 7, SIGFPE = 8, SIGSEGV = 11 };
enum { SA_SIGINFO = 4, SI_KERNEL = 128, FPE_INTDIV = 1 };
enum { INFO_CODE = 2, CONTEXT_TRAPNO = 5 + 12 };  // indexes into siginfo_t and ucontext_t

typedef void (*handler_t)(int signal, int* info, int* context);

struct action {
    handler_t handler;
    unsigned mask[32];
    int flags;
    void* restorer;
};

static handler_t wine_handlers[SIGSEGV + 1];

// The 64-bit children (sh, wineserver, ntlm_auth) cannot load this library.
__attribute__((constructor)) static void stop_preloading(void) {
    unsetenv("LD_PRELOAD");
}

// Wine starts a process by executing its 32-bit loader, which has to go through the emulator too.
int execv(const char* path, char* const* argv) {
    if (strcmp(path, "/usr/lib/wine/wine") == 0)
        path = getenv("WINE32_WRAPPER");
    return execve(path, argv, environ);
}

static int trap_number(int signal, int code) {
    switch (signal) {
    case SIGILL:
        return 6;
    case SIGTRAP:
        return code == SI_KERNEL ? 3 : 1;  // breakpoint, single step
    case SIGFPE:
        return code == FPE_INTDIV ? 0 : 16;  // integer division, x87
    default:
        return code == SI_KERNEL ? 13 : 14;  // protection fault, page fault
    }
}

// qemu leaves the trap number at -1, and Wine picks the exception code from it.
static void on_fault(int signal, int* info, int* context) {
    if (context[CONTEXT_TRAPNO] == -1)
        context[CONTEXT_TRAPNO] = trap_number(signal, info[INFO_CODE]);
    wine_handlers[signal](signal, info, context);
}

int sigaction(int signal, const struct action* action, struct action* old) {
    static __typeof__(sigaction)* next;
    if (!next)
        next = dlsym(RTLD_NEXT, "sigaction");

    int is_fault =
        signal == SIGILL || signal == SIGTRAP || signal == SIGBUS || signal == SIGFPE || signal == SIGSEGV;
    if (!is_fault || !action || !(action->flags & SA_SIGINFO))
        return next(signal, action, old);

    struct action hooked = *action;
    wine_handlers[signal] = action->handler;
    hooked.handler = on_fault;
    return next(signal, &hooked, old);
}
