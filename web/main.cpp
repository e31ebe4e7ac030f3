// Kuzmerka in a browser: the game's code starts when the page has loaded it, and the page
// calls in for every event of its elements and every tick of its timer.
#include "form1web.h"
#include "webplatform.h"

#include <emscripten.h>

#include <optional>

namespace {

kuzmerka::web::WebPlatform platform;
std::optional<kuzmerka::web::Form1Web> form;

} // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void kuzmerka_raise(int element)
{
    if (form)
        form->raise(element);
}

EMSCRIPTEN_KEEPALIVE void kuzmerka_tick()
{
    if (form)
        form->tick();
}
}

int main()
{
    form.emplace(platform, KUZMERKA_CONTACT_ADDRESS);
    form->start();
    return 0;
}
