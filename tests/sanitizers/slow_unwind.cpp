// Linked into the test programs that load the SQLite3 ODBC driver. The driver leaks a block that
// was allocated by a library it has unloaded before the leak check; only the slow unwinder names
// that library, so only these programs pay for it (it makes every allocation of the program
// several times dearer: a service login under it took a minute). scripts/test --sanitize leaves
// the option out of ASAN_OPTIONS, so this default applies.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SONGDA_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(SONGDA_ADDRESS_SANITIZER)
extern "C" const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
#endif
