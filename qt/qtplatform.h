// The platform services on Qt: a random number, the cheat dialog's input and message boxes,
// and the end of the program.
#pragma once

#include "platform.h"

#include <cstdint>
#include <functional>

class QWidget;

namespace kuzmerka {

class QtPlatform : public Platform {
public:
    QtPlatform() = default;

    // The window the boxes belong to, and what ending the program does to it.
    void attach(QWidget* dialogParent, std::function<void()> onEnd);

    float random() override;
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override;

private:
    QWidget* dialogParent_ = nullptr;
    std::function<void()> onEnd_;
};

// A number in [0, 1) built from 24 random bits, so it can never be 1.
float unitFromBits(std::uint32_t bits);

} // namespace kuzmerka
