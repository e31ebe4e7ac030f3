// The page's half of the binding (dom.h): the DOM calls the game's code makes, as an
// Emscripten JavaScript library. The two boxes are Asyncify imports: the game's code waits in
// them until their <dialog> closes, while the page's timer goes on calling kuzmerka_tick.
//
// That tick is safe, as Emscripten 3.1.6 and 3.1.69 both do it (library_async.js): once the
// waiting call has unwound, Asyncify's state is Normal again, so a tick is an ordinary call
// that runs to its end; its frames lie below the waiting call's on the C stack, since an
// unwound function does not give its frame back; and the dialog's close, which starts the
// rewind, comes as an event of its own, with no compiled code running. Only one call may wait
// at a time, and the rule of what the window takes lets nothing but the tick in while a box is
// open; the tick opens no box.
mergeInto(LibraryManager.library, {
  // The page's own UTF-8 conversions, the same with every Emscripten version.
  $kuzmerkaPage: {
    elements: [],
    timer: 0,
    answer: new Uint8Array(0),
    text: function(pointer) {
      var end = pointer;
      while (HEAPU8[end]) ++end;
      return new TextDecoder().decode(HEAPU8.subarray(pointer, end));
    },
    raise: function(element) {
      Module['_kuzmerka_raise'](element);
    },
    // Opens a modal dialog and resolves, once it has closed, with its return value.
    showModal: function(box) {
      // A live region keeps its last words, and a screen reader may say them again when the
      // box closes, as if a turn had just been scored: only something new is said.
      document.getElementById('status').textContent = '';
      return new Promise(function(resolve) {
        box.returnValue = '';
        box.addEventListener('close', function() { resolve(box.returnValue); }, {once: true});
        box.showModal();
      });
    },
  },

  kuzmerka_dom_bind__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_bind: function(element, id, listen) {
    var node = document.getElementById(kuzmerkaPage.text(id));
    kuzmerkaPage.elements[element] = node;
    if (!node || !listen) return;
    var raise = function() { kuzmerkaPage.raise(element); };
    node.addEventListener('click', raise);
    if (listen === 2) node.addEventListener('change', raise);
  },

  // Each write below compares with what the element shows now, not with what was written
  // last: the page's state may have been changed by anyone since.
  kuzmerka_dom_hidden__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_hidden: function(element, hidden) {
    var node = kuzmerkaPage.elements[element];
    if (node.hidden !== !!hidden) node.hidden = !!hidden;
  },

  kuzmerka_dom_disabled__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_disabled: function(element, disabled) {
    var node = kuzmerkaPage.elements[element];
    if (node.disabled !== !!disabled) node.disabled = !!disabled;
  },

  kuzmerka_dom_checked__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_checked: function(element, checked) {
    var node = kuzmerkaPage.elements[element];
    if (node.checked !== !!checked) node.checked = !!checked;
  },

  kuzmerka_dom_text__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_text: function(element, text) {
    var node = kuzmerkaPage.elements[element], said = kuzmerkaPage.text(text);
    if (node.tagName !== 'INPUT') {
      if (node.textContent !== said) node.textContent = said;
      return;
    }
    // A read-only box: its value attribute for the page's source, and the value itself,
    // which a script may have set apart from it.
    if (node.getAttribute('value') !== said) node.setAttribute('value', said);
    if (node.value !== said) node.value = said;
  },

  kuzmerka_dom_outline__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_outline: function(element, colour, width) {
    var style = kuzmerkaPage.elements[element].style, border = width + 'px';
    colour = kuzmerkaPage.text(colour);
    // The style gives back rgb(r, g, b) as written, and a system colour in lower case.
    if (style.color.toLowerCase() !== colour.toLowerCase()) style.color = colour;
    if (style.getPropertyValue('--border') !== border) style.setProperty('--border', border);
  },

  kuzmerka_dom_width__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_width: function(element, pixels) {
    // In the picture's own pixels, which each layout scales to its board.
    var style = kuzmerkaPage.elements[element].style;
    if (style.getPropertyValue('--shown') !== String(pixels))
      style.setProperty('--shown', String(pixels));
  },

  kuzmerka_dom_focused__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_focused: function() {
    return kuzmerkaPage.elements.indexOf(document.activeElement);
  },

  kuzmerka_dom_focus__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_focus: function(element) {
    kuzmerkaPage.elements[element].focus();
  },

  kuzmerka_dom_announce__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_announce: function(text) {
    var region = document.getElementById('status');
    var said = kuzmerkaPage.text(text);
    // The same words again are a change too.
    if (region.textContent === said) region.textContent = '';
    region.textContent = said;
  },

  kuzmerka_dom_timer__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_timer: function(running, interval) {
    clearInterval(kuzmerkaPage.timer);
    kuzmerkaPage.timer = running ? setInterval(function() {
      Module['_kuzmerka_tick']();
    }, interval) : 0;
  },

  kuzmerka_dom_random24: function() {
    return crypto.getRandomValues(new Uint32Array(1))[0] >>> 8;
  },

  kuzmerka_dom_input_box__deps: ['$kuzmerkaPage', '$Asyncify'],
  kuzmerka_dom_input_box: function(prompt, title) {
    var box = document.getElementById('inputBox');
    var field = document.getElementById('inputText');
    document.getElementById('inputTitle').textContent = kuzmerkaPage.text(title);
    document.getElementById('inputPrompt').textContent = kuzmerkaPage.text(prompt);
    field.value = '';
    return Asyncify.handleAsync(function() {
      return kuzmerkaPage.showModal(box).then(function(how) {
        // OK and Enter answer what was typed; Zrušit and Esc answer "".
        kuzmerkaPage.answer = new TextEncoder().encode(how === 'ok' ? field.value : '');
        return kuzmerkaPage.answer.length;
      });
    });
  },

  kuzmerka_dom_answer__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_answer: function(buffer, size) {
    var bytes = kuzmerkaPage.answer.subarray(0, Math.max(0, size - 1));
    HEAPU8.set(bytes, buffer);
    HEAPU8[buffer + bytes.length] = 0;
    kuzmerkaPage.answer = new Uint8Array(0);
  },

  kuzmerka_dom_critical_box__deps: ['$kuzmerkaPage', '$Asyncify'],
  kuzmerka_dom_critical_box: function(prompt, title) {
    document.getElementById('errorTitle').textContent = kuzmerkaPage.text(title);
    document.getElementById('errorText').textContent = kuzmerkaPage.text(prompt);
    return Asyncify.handleAsync(function() {
      return kuzmerkaPage.showModal(document.getElementById('errorBox')).then(function() {
        return 0;
      });
    });
  },

  kuzmerka_dom_end__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_end: function() {
    clearInterval(kuzmerkaPage.timer);
    var root = document.documentElement;
    root.dataset.ended = '1';
    var form = document.getElementById('Form1');
    form.inert = true;
    // Inert stops the player, not a script: a click it sends would still check a radio, and
    // no one would show the game again afterwards.
    form.addEventListener('click', function(event) {
      event.preventDefault();
      event.stopImmediatePropagation();
    }, true);
    document.getElementById('ended').hidden = false;
    // Allowed for an installed app's window and a tab that a script opened or that has one
    // history entry; elsewhere the browser refuses, and the page stays, saying why.
    window.close();
  },

  kuzmerka_dom_ready: function() {
    document.getElementById('Form1').inert = false;
    document.documentElement.dataset.ready = '1';
  },
});
