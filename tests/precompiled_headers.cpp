// Nothing of its own: the unit whose precompiled headers the test programs
// of the core share (tests/CMakeLists.txt).
