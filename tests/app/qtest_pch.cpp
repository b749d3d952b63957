// The translation unit that compiles the shell's test programs' shared precompiled
// header (Qt Test and the window's headers); it holds no code of its own.
