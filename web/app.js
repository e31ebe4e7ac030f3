// Starts the game's code, and keeps the site for offline play once the page has loaded. A
// module: the game's factory is its import, not a global; a second start by any script that
// imports it too is refused (dom.js).
import createKuzmerka from './kuzmerka.js';

createKuzmerka().catch(function (error) {
  // A browser without WebAssembly, or a site folder missing a file.
  var said = document.getElementById('ended');
  said.textContent = 'Hru nelze spustit: ' + error;
  said.hidden = false;
});

if ('serviceWorker' in navigator) {
  addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function () {
      // Not over plain HTTP from another host, nor from a file: the game plays all the same.
    });
  });
}
