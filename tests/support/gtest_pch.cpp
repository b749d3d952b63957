// The translation unit that compiles the test programs' shared precompiled header
// (GoogleTest and the standard headers every test uses); it holds no code of its own.
