// Sanitizer defaults for a program that runs a Java VM; link ambrel_engine_jni_sanitizer_defaults
// into it. Options given in ASAN_OPTIONS / LSAN_OPTIONS still win.
//
// SIGSEGV stays with ASan (handle_segv=1): the VM installs its own handler over ASan's, takes the
// faults it causes on purpose (null checks in compiled code, safepoint polls) and passes every
// other fault on to ASan, which then reports a crash in native code with its stack as usual.
//
// The leak checker cannot see the Java heap, so native memory that only Java objects point to
// looks lost. Suppressed by the VM's own allocation functions, never by module: a module rule
// would also hide leaks of native methods that Java calls, whose stacks run through libjvm.
// Full unwinding is needed for those functions to appear: zlib, which the VM's jar reader calls,
// has no frame pointers.

extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

__attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:os::malloc\n"                     // the VM's own allocator
           "leak:os::strdup\n"                     // and its string copies
           "leak:Java_java_util_zip_Inflater_\n";  // inflater state owned by Java Inflaters
}

}  // extern "C"
