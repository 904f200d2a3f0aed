/* What the recording test driver exports besides DriverProc. */
#ifndef TAVO_TEST_DRIVER_API_H
#define TAVO_TEST_DRIVER_API_H

#include <stdint.h>

/* Gives tests the log record and the pointer types they need to call the driver's helpers after
   looking them up by name; default visibility keeps those symbols findable even when the library
   hides others. */
#define TEST_DRIVER_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TestDriverMessage {
    uint32_t driverId;
    uint16_t driverHandle;
    uint16_t message;
    int32_t lParam1;
    int32_t lParam2;
} TestDriverMessage;

typedef void (*TestDriverResetFn)(void);
typedef int (*TestDriverLogSizeFn)(void);
typedef int (*TestDriverLogEntryFn)(int, TestDriverMessage*);
typedef void (*TestDriverSetAnswerFn)(uint16_t, int32_t);
typedef void (*TestDriverSetInputFn)(int32_t, int32_t);

#ifdef __cplusplus
}
#endif

#endif
