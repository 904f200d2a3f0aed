/* The installable-driver protocol between libkalkul and an I/O driver such as
   DUMMY.DRV: the entry point, the message numbers and the encoding of the
   I/O requests carried by DRV_USER. Plain C, shared by engine and driver. */
#ifndef TAVO_DRV_PROTOCOL_H
#define TAVO_DRV_PROTOCOL_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* DriverProc(driver identifier, driver handle, message, lParam1, lParam2). */
typedef int32_t (*TavoDriverProc)(uint32_t driverId, uint16_t driverHandle, uint16_t message, int32_t lParam1,
                                  int32_t lParam2);

#define TAVO_DRIVER_PROC_NAME "DriverProc"

/* ConfigureDialog(owner QWidget or NULL): runs the driver's configuration
   dialog modally; 1 after OK, 0 after Cancel, -1 when it cannot be shown. */
typedef int32_t (*TavoConfigureDialog)(void* owner);

#define TAVO_CONFIGURE_DIALOG_NAME "ConfigureDialog"

enum {
    DRV_LOAD = 0x0001,
    DRV_ENABLE = 0x0002,
    DRV_OPEN = 0x0003,
    DRV_CLOSE = 0x0004,
    DRV_DISABLE = 0x0005,
    DRV_FREE = 0x0006,
    DRV_CONFIGURE = 0x0007,
    DRV_QUERYCONFIGURE = 0x0008,
    DRV_INSTALL = 0x0009,
    DRV_REMOVE = 0x000A,
    DRV_EXITSESSION = 0x000B,
    DRV_EXITAPPLICATION = 0x000C,
    DRV_POWER = 0x000F,
    DRV_USER = 0x4000
};

/* lParam1 of DRV_EXITAPPLICATION. */
enum { DRVEA_NORMALEXIT = 1, DRVEA_ABNORMALEXIT = 2 };

/* I/O request codes (bits 8..15 of lParam1; the channel in bits 0..7, bits
   16..31 zero; the value, where one is sent, in lParam2). */
enum {
    TAVO_REQ_ANALOG_IN = 0x01,
    TAVO_REQ_ANALOG_OUT = 0x02,
    TAVO_REQ_DIGITAL_IN = 0x03,
    TAVO_REQ_DIGITAL_OUT = 0x04,
    TAVO_REQ_COUNTER_IN = 0x05,
    TAVO_REQ_RESET = 0x0F
};

static inline int32_t tavoRequest(unsigned request, unsigned channel) {
    return (int32_t)(((request & 0xFFu) << 8) | (channel & 0xFFu));
}

#ifdef __cplusplus
}
#endif

#endif
