// BOOL CallUnderFaultGuard(pfnBody, pfnFilter, pvContext): what another compiler would make of
//
//     __try { pfnBody(pvContext); return TRUE; }
//     __except (pfnFilter(GetExceptionInformation(), pvContext)) { return FALSE; }

        .text

#ifdef __x86_64__

// The frame is described by unwind data, and the C run time's handler does the rest.
        .globl  CallUnderFaultGuard
        .seh_proc CallUnderFaultGuard
CallUnderFaultGuard:
        sub     $56, %rsp
        .seh_stackalloc 56
        .seh_endprologue
        mov     %rdx, 32(%rsp)          // pfnFilter
        mov     %r8, 40(%rsp)           // pvContext
        mov     %rcx, %rax
        mov     %r8, %rcx
.Ltry:
        call    *%rax
        nop                             // keeps the return address inside the guarded range
.Lreturned:
        mov     $1, %eax
        add     $56, %rsp
        ret
.Labandoned:
        xor     %eax, %eax
        add     $56, %rsp
        ret
        .seh_handler __C_specific_handler, @except
        .seh_handlerdata
        .long   1                       // one scope: its range, its filter, where it lands
        .rva    .Ltry, .Lreturned, .Lfilter, .Labandoned
        .text
        .seh_endproc

.Lfilter:                               // (EXCEPTION_POINTERS*, the frame above)
        mov     32(%rdx), %rax
        mov     40(%rdx), %rdx
        jmp     *%rax

#else

// The frame links a registration record into the thread's handler chain.
#define RECORD 20                       /* the record lies this far below the frame pointer */

        .globl  _CallUnderFaultGuard
_CallUnderFaultGuard:
        push    %ebp
        mov     %esp, %ebp
        push    %ebx
        push    %esi
        push    %edi
        push    $.Lhandler
        push    %fs:0
        mov     %esp, %fs:0
        push    16(%ebp)                // pvContext
        call    *8(%ebp)                // pfnBody
        mov     $1, %eax
.Lleave:
        lea     -RECORD(%ebp), %esp
        pop     %fs:0
        add     $4, %esp
        pop     %edi
        pop     %esi
        pop     %ebx
        pop     %ebp
        ret

.Lhandler:                              // (EXCEPTION_RECORD*, registration record, CONTEXT*, dispatcher)
        push    %ebp
        mov     %esp, %ebp
        mov     8(%ebp), %eax
        testl   $6, 4(%eax)             // EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND
        jnz     .Lsearch
        push    16(%ebp)
        push    %eax
        mov     %esp, %eax              // those two make an EXCEPTION_POINTERS
        mov     12(%ebp), %ecx
        push    RECORD+16(%ecx)         // pvContext
        push    %eax
        cld                             // the fault may have hit a backward copy
        call    *RECORD+12(%ecx)        // pfnFilter
        test    %eax, %eax
        jz      .Lsearch
        jg      .Labandon
        xor     %eax, %eax              // ExceptionContinueExecution
        leave
        ret
.Lsearch:
        mov     $1, %eax                // ExceptionContinueSearch
        leave
        ret
.Labandon:
        push    %ebp                    // RtlUnwind preserves no register
        push    $0
        push    8(%ebp)
        push    $.Lunwound
        push    12(%ebp)
        call    _RtlUnwind@16
.Lunwound:
        pop     %ebp
        mov     12(%ebp), %ebp
        add     $RECORD, %ebp
        xor     %eax, %eax
        jmp     .Lleave

#endif
