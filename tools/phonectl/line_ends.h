#pragma once
// The line ends phonectl writes: a Windows program's stdout and stderr turn every "\n"
// into CR LF, which is right on Windows and wrong for a Linux shell, where a script
// reading phonectl's output under Wine would find "82\r" instead of "82". Under Wine the
// two streams are therefore switched to binary mode, so lines end in LF alone; on
// Windows they keep CR LF.
//
// Typical usage (first thing in main):
//   UseTheHostsLineEnds();

namespace phonectl {

// Whether the program runs under Wine (its ntdll exports wine_get_version).
bool RunsUnderWine();

// LF line ends on stdout and stderr under Wine; nothing changes on Windows.
void UseTheHostsLineEnds();

}  // namespace phonectl
