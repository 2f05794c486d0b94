// Under the leak checker of the test build: fontconfig keeps a block of its
// system configuration unfreed once the installed faces have been listed
// (the start-up builds the font list); that is the library's own, not the
// engine's. Linked into every test program.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
