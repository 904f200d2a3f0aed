/* libkalkul: the engine that computes TAVO's block diagrams, stepped or in
   real time, and drives the I/O driver. Plain C; integers are 16-bit, port
   and parameter numbers 0-based, a block is named by its engine index (its
   0-based position in the calculation list).

   Sweeps: sweep k shows every block's output at t = k * step (k = 0 first).
   A stepped run computes the whole sweep at the first EngStepBlock of it; a
   real-time run computes the sweeps in its own thread against the monotonic
   clock. EngTime is the time of the last computed sweep in both.

   Parameters set after EngStart act from the next sweep on; a potentiometer's
   value (parameter 0) may be set at any time. A dead time cannot grow beyond
   what it held at the start.

   The additions: EngStepSweeps computes whole sweeps of a stepped run in one
   call. EngFault tells, once an arithmetic fault has stopped the computation
   (or EngStart could not prepare the run), what went wrong, in German,
   naming block index and type ("Block 2 (Division)"), the time and the
   inputs; it keeps its text until the next EngInit or EngStart, so it can be
   read after EngRelease too. A value beyond the range of 32-bit floats is
   such a fault (an overflow), as the program shows and records every signal
   as a float. EngRefusal gives the German reason of the last call that
   answered 0 (or left nothing done), "" after an accepted call; the text
   stays valid until the next engine call. EngLateness tells how late the
   real-time sweeps started.

   Edges and switches: an instant a source's parameter sets (a step, the
   flanks of a square wave, a sampling instant) that lies on a sweep within
   the rounding of the 32-bit parameter acts at that sweep; one between two
   sweeps splits the integration there. A switching block (limiter, dead
   zone, absolute value, sign, minimum, maximum, switch, relay) keeps its
   branch through a step and switches where its input crosses, located
   within the step. A dead time passes edges on: an edge or switch of its
   input at t0 is an edge of its output at t0 + Tt, located there in the
   same way, and between edges its output follows the input's curve to the
   integration's order, not a straight line between sweeps.

   Real time: the thread runs first-in-first-out and locks the process's
   memory where the system permits it, and runs with ordinary scheduling
   otherwise. No entry point lets an exception out.

   Versions: EngVersion gives the library's version as KALKUL_VERSION below
   gives the header's, major * 10000 + minor * 100 + patch. A new major
   version changes or drops something a caller relies on, so a program
   refuses a library of another major version than its header's; a newer
   minor version only adds.

   The driver path: a bare file name is looked for beside the engine library
   (the program folder), then in the working folder; an empty path means that
   real-time runs go without a driver (I/O inputs read 0). */
#ifndef TAVO_KALKUL_H
#define TAVO_KALKUL_H

#include <stdint.h>

#if defined(__GNUC__)
#define KALKUL_API __attribute__((visibility("default")))
#else
#define KALKUL_API
#endif

#define KALKUL_VERSION_MAJOR 1
#define KALKUL_VERSION_MINOR 1
#define KALKUL_VERSION_PATCH 0
#define KALKUL_VERSION (KALKUL_VERSION_MAJOR * 10000 + KALKUL_VERSION_MINOR * 100 + KALKUL_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/// Drops whatever was set up and reserves blockCount (1..32767) engine indices; 1 = ready.
KALKUL_API int16_t EngInit(int16_t blockCount);

/// Defines the block at index with its type code, port and parameter counts and EngineInfo; 1 = accepted.
KALKUL_API int16_t EngDefineBlock(int16_t index, int16_t typeCode, int16_t inCount, int16_t outCount, int16_t parCount,
                                  int16_t engineInfo);

/// Sets a parameter (also during a run: it acts from the next sweep on); 1 = accepted.
KALKUL_API int16_t EngSetParam(int16_t index, int16_t param, double value);

/// Wires an output to an input; each input and each output takes one wire; 1 = accepted.
KALKUL_API int16_t EngConnect(int16_t srcIndex, int16_t srcOutput, int16_t dstIndex, int16_t dstInput);

/// Steps a block; an index not above the previous call's starts (and computes) the next sweep.
KALKUL_API void EngStepBlock(int16_t index);

/// Computes `count` whole sweeps of a stepped run, as EngStepBlock for every index 0 .. blockCount - 1
/// in ascending order `count` times over would, in one call; a following EngStepBlock starts the next
/// sweep. Returns the sweeps computed: fewer when a fault stopped the computation, 0 outside a stepped run.
KALKUL_API int32_t EngStepSweeps(int32_t count);

/// The present value: port 0 of a block without outputs (voltmeter) is its input, else output port.
KALKUL_API float EngReadValue(int16_t index, int16_t port);

/// Stops a real-time run and drops all blocks.
KALKUL_API void EngRelease(void);

/// Prepares a run with the step in seconds, stepped (0) or in real time (1); sweep 0 is at t = 0.
KALKUL_API void EngStart(double step, int16_t realTime);

/// 1 starts the real-time thread (and opens the driver), 0 stops it; returns 1 while it runs, else 0.
KALKUL_API int16_t EngRun(int16_t run);

/// Takes the oldest queued sample of a plotter or scope block; non-zero when one was stored in *value.
KALKUL_API int16_t EngReadSample(int16_t index, float* value);

/// Time of the last computed sweep in seconds (in real time it follows the clock).
KALKUL_API float EngTime(void);

/// Keeps the driver file path (zero-terminated) for later real-time runs and configuration.
KALKUL_API void EngSetDriver(const char* path);

/// Opens the driver if it is not open, lets it show its configuration dialog, closes what it opened.
KALKUL_API void EngConfigureDriver(void);

/* Additions to the classic interface (EngStepSweeps above is one too). */

/// Non-zero once a fault stopped the computation; copies its UTF-8 text (at most size bytes with the zero).
KALKUL_API int16_t EngFault(char* text, int16_t size);

/// The German UTF-8 text of why the last call was refused ("" if it was accepted).
KALKUL_API const char* EngRefusal(void);

/// The library's version, major * 10000 + minor * 100 + patch (KALKUL_VERSION of the header it was built with).
KALKUL_API int32_t EngVersion(void);

/// How late the real-time thread started its sweeps against their deadlines since EngStart, in seconds:
/// the largest and the mean lateness. Non-zero when a real-time run has computed at least one sweep.
KALKUL_API int16_t EngLateness(double* largest, double* mean);

#ifdef __cplusplus
}
#endif

#endif
