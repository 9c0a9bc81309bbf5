#pragma once
// The process holds passwords (the session's copy of the user's, the
// administrator's while a dialog is open): no core file may hold them, and
// no other process of the same user may read them from its memory. So from
// its first instruction the process is not dumpable (no core, whatever the
// system's core pattern; no ptrace attach, /proc/<pid>/mem or
// process_vm_readv by a process without CAP_SYS_PTRACE) and its core size
// limit is 0, the hard one too, so that nothing it runs later raises it.
//
// A developer who needs a core configures with -DSTOLVEX_CORE_DUMPS=ON: the
// build then leaves both settings as the system gave them. Nothing at run
// time turns this off: an environment variable could be set by whatever
// starts the program. A debugger that starts the program (gdb ./stolvex)
// follows it in any build; attaching to a running copy needs root.

namespace proc {

// From the executable's earliest pre-initializer (main.cpp).
void forbidCoreDumps();

} // namespace proc
