// The platform the window hands the game: every service passes on to the real one, and the
// window learns when one of the cheat's boxes is open and when the input box has answered.
#pragma once

#include "platform.h"

#include <functional>
#include <string>
#include <utility>

namespace kuzmerka {

class BoxWatch : public Platform {
public:
    explicit BoxWatch(Platform& platform) : platform_(platform) { }

    // Called when the input box has returned, just before the game judges its answer.
    void onAnswered(std::function<void()> answered) { answered_ = std::move(answered); }
    // The input box or the error box is open: the window is inside their modal wait.
    bool boxOpen() const { return openBoxes_ > 0; }

    float random() override { return platform_.random(); }
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override { platform_.end(); }

private:
    Platform& platform_;
    std::function<void()> answered_;
    int openBoxes_ = 0;
};

} // namespace kuzmerka
