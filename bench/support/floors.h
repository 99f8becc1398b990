#pragma once
// The floors: what the platform itself charges for the operations a benchmark's design
// needs, each measured in the same run as the benchmark (best of a few means), so that a
// benchmark's figure can be read as a multiple of them on any machine.
#include <cstdint>
#include <string>

namespace bench {

struct Floors {
  double pingPongUs = 0;      // bare event ping-pong between two threads, one round trip
  double libraryLoadUs = 0;   // LoadLibraryA, Initialize, Terminate, FreeLibrary of a service DLL
  double threadUs = 0;        // a thread started and joined
  double comThreadUs = 0;     // the same with CoInitializeEx (multithreaded) / CoUninitialize inside
  double registryReadUs = 0;  // open the configuration key, read one value, close it
  double eventUs = 0;         // an event created, set and closed

  double WakeUpUs() const { return pingPongUs / 2; }
};

// Measures every floor. `serviceLibrary` is the full path of the service DLL whose load an
// open makes, with its Initialize and Terminate entry names and version; `registryValue`
// is the value read under HKLM\SOFTWARE\Tandemy\API\.
// `share` (1 = the full count of rounds) shortens the measurement for a benchmark that
// measures its floors again beside each of its figures.
Floors MeasureFloors(const std::string& serviceLibrary, const char* initializeEntry, const char* terminateEntry,
                     uint32_t version, const char* registryValue, double share = 1);

// LoadLibraryA + Initialize(version, 0) + Terminate(0) + FreeLibrary of one DLL, mean over `rounds`.
double LibraryLoadUs(const std::string& path, const char* initializeEntry, const char* terminateEntry,
                     uint32_t version, uint32_t rounds);

// Bare event ping-pong alone: mean microseconds per round trip over `rounds`.
double PingPongRoundTripUs(uint32_t rounds);

// An uncontended slim reader/writer lock taken exclusively and released: what the design
// pays per call for the handle-set lookup. Mean nanoseconds-scale figure in microseconds.
double LockPairUs(uint32_t rounds);
// One pointer check (IsBadCodePtr on readable memory), in microseconds.
double PointerCheckUs(uint32_t rounds);

// A short system string allocated (SysAllocStringLen of 11 characters), alone: the frees
// come after the timing. In microseconds.
double TextAllocationUs(uint32_t rounds);
// An 80-byte zero-filled record allocated from the process heap, alone, in microseconds.
double RecordAllocationUs(uint32_t rounds);

// ResetEvent of a signalled manual-reset event alone: mean microseconds over `rounds`.
double ResetEventUs(uint32_t rounds);

// Prints the floors as detail lines.
void PrintFloors(const Floors& floors);

}  // namespace bench
