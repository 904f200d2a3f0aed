// A libkalkul of another major version, only for telling the programs so:
// the whole C interface, computing nothing, and EngVersion saying 2.0.0.
#include "kalkul/kalkul.h"

extern "C" {

int16_t EngInit(int16_t) { return 0; }
int16_t EngDefineBlock(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) { return 0; }
int16_t EngSetParam(int16_t, int16_t, double) { return 0; }
int16_t EngConnect(int16_t, int16_t, int16_t, int16_t) { return 0; }
void EngStepBlock(int16_t) {}
int32_t EngStepSweeps(int32_t) { return 0; }
float EngReadValue(int16_t, int16_t) { return 0; }
void EngRelease(void) {}
void EngStart(double, int16_t) {}
int16_t EngRun(int16_t) { return 0; }
int16_t EngReadSample(int16_t, float*) { return 0; }
float EngTime(void) { return 0; }
void EngSetDriver(const char*) {}
void EngConfigureDriver(void) {}
int16_t EngFault(char*, int16_t) { return 0; }
const char* EngRefusal(void) { return ""; }
int16_t EngLateness(double*, double*) { return 0; }
int32_t EngVersion(void) { return 20000; }

}  // extern "C"
