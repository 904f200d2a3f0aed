// The I/O card behind DRV_USER: one routine per request code. This driver's
// card is a dummy that touches no hardware and answers every request with 0.
#pragma once

#include <cstdint>

namespace tavo::driver {

class IoCard {
public:
    virtual ~IoCard() = default;
    // Request 0x01: query channel `channel`.
    virtual int32_t readAnalogInput(uint8_t channel) = 0;
    // Request 0x02: set channel `channel` to `value`.
    virtual int32_t writeAnalogOutput(uint8_t channel, int32_t value) = 0;
    // Request 0x03.
    virtual int32_t readDigitalInput(uint8_t channel) = 0;
    // Request 0x04.
    virtual int32_t writeDigitalOutput(uint8_t channel, int32_t value) = 0;
    // Request 0x05.
    virtual int32_t readCounter(uint8_t channel) = 0;
    // Request 0x0F: reset the card.
    virtual int32_t resetCard() = 0;
};

class DummyCard final : public IoCard {
public:
    int32_t readAnalogInput(uint8_t) override { return 0; }
    int32_t writeAnalogOutput(uint8_t, int32_t) override { return 0; }
    int32_t readDigitalInput(uint8_t) override { return 0; }
    int32_t writeDigitalOutput(uint8_t, int32_t) override { return 0; }
    int32_t readCounter(uint8_t) override { return 0; }
    int32_t resetCard() override { return 0; }
};

}  // namespace tavo::driver
