// Starts the game's code, and keeps the site for offline play once the page has loaded.
'use strict';

createKuzmerka().catch(function (error) {
  var status = document.getElementById('status');
  status.textContent = 'Hru nelze spustit: ' + error;
});

if ('serviceWorker' in navigator) {
  addEventListener('load', function () {
    navigator.serviceWorker.register('sw.js').catch(function () {
      // Not over plain HTTP from another host, nor from a file: the game plays all the same.
    });
  });
}
