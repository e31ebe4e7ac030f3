// Starts the game. It stands in one module script after the game's code: the glue's factory,
// createKuzmerka, and the wasm's bytes in base64, as `wasm`. A module's names are its own, so
// no other script can call the factory; a second start by any means is refused (dom.js).
const bytes = Uint8Array.fromBase64 ? Uint8Array.fromBase64(wasm)
  : Uint8Array.from(atob(wasm), function (digit) { return digit.charCodeAt(0); });

const picture = document.querySelector('#Image1 img');

// The wasm compiles as the factory is called, so that the game is ready before the first paint;
// the factory then returns the module itself or a promise of it, as Emscripten's version has it.
new Promise(function (resolve) {
  resolve(createKuzmerka({wasmBinary: bytes}));
}).then(function () {
  // The picture comes once the game answers, so that it took no share of the link before.
  picture.srcset = picture.dataset.srcset;
  picture.src = picture.dataset.src;
}, function (error) {
  // A second start of this code, refused while the game plays on, says nothing.
  if (document.documentElement.dataset.ready) return;
  // A browser without WebAssembly.
  const said = document.getElementById('ended');
  said.textContent = 'Hru nelze spustit: ' + error;
  said.hidden = false;
});

if ('serviceWorker' in navigator) {
  addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').then(function () {
      return navigator.serviceWorker.ready;
    }).then(function (registration) {
      // The worker keeps for offline play what this page has fetched, the picture that suits
      // this screen among them, from the browser's cache: nothing comes twice.
      const keep = function () {
        if (picture.currentSrc && registration.active) {
          registration.active.postMessage({keep: [picture.currentSrc]});
        }
      };
      if (picture.complete) keep();
      else picture.addEventListener('load', keep, {once: true});
    }).catch(function () {
      // Not over plain HTTP from another host, nor from a file: the game plays all the same.
    });
  });
}
