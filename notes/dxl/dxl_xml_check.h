#pragma once
// The check a written file passes before it is given its name: it must be well-formed
// XML, so a file the importer would stop on is never left behind as finished.

// True when what the open file nFd holds from its current position to its end is
// well-formed XML. It is read piece by piece through a parser that keeps nothing, so a
// file of any size is checked in little memory; long runs of the base64 alphabet
// (attachments) are passed over after their start, as they cannot make XML ill-formed
// where the export writes them. The caller keeps nFd and closes it.
// Safe on any thread once PrepareXmlChecks has run.
[[nodiscard]] bool IsWellFormedXmlStream(int nFd);

// Sets up the parser's shared state; called on the main thread before a check may run
// on another one (the parser's own setup is not safe to race).
void PrepareXmlChecks();
