// The translation unit that compiles the test programs' shared headers
// (see tests/CMakeLists.txt); it has nothing of its own.
