// The services the game asks of the browser: crypto.getRandomValues, modal <dialog>s, and the
// end of the game.
#pragma once

#include "platform.h"

namespace kuzmerka::web {

class WebPlatform : public Platform {
public:
    float random() override;
    std::string inputBox(const std::string& prompt, const std::string& title) override;
    void criticalBox(const std::string& prompt, const std::string& title) override;
    void end() override;
};

} // namespace kuzmerka::web
