// The leak checker's suppressions for the engine's test program: fontconfig
// keeps its pattern cache for the life of the process once Qt's font database
// has matched a face for drawn text (the glyph atlases), and frees it nowhere.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
