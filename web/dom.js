// The page's half of the binding (dom.h): the DOM calls the game's code makes, as an
// Emscripten JavaScript library. The two boxes are Asyncify imports: the game's code waits in
// them until their <dialog> is left, by whichever way, while the page's timer goes on calling
// kuzmerka_tick.
//
// That tick is safe, as Emscripten 3.1.6 and 3.1.69 both do it (library_async.js): once the
// waiting call has unwound, Asyncify's state is Normal again, so a tick is an ordinary call
// that runs to its end; its frames lie below the waiting call's on the C stack, since an
// unwound function does not give its frame back; and the way out of the box, which starts the
// rewind, comes as an event of its own, with no compiled code running. Only one call may wait
// at a time, and the rule of what the window takes lets nothing but the tick in while a box is
// open; the tick opens no box.
mergeInto(LibraryManager.library, {
  // The page's own UTF-8 conversions, the same with every Emscripten version.
  $kuzmerkaPage: {
    elements: [],
    timer: 0,
    // The last answer's UTF-8, null for none: an object's values other than functions and
    // plain data do not survive every Emscripten version's writing of the library.
    answer: null,
    text: function(pointer) {
      var end = pointer;
      while (HEAPU8[end]) ++end;
      return new TextDecoder().decode(HEAPU8.subarray(pointer, end));
    },
    boxes: {},
    failed: false,
    // One game a page, whoever calls the factory again, or loads the glue once more: a mark
    // on the window that no script can take back.
    claim: function() {
      if (Object.getOwnPropertyDescriptor(window, 'kuzmerkaPlays')) {
        throw new Error('Kuzmerka už na této stránce hraje.');
      }
      Object.defineProperty(window, 'kuzmerkaPlays', {value: true});
      Module['onAbort'] = function() { kuzmerkaPage.fail(); };
    },
    // Calls into the game's code; an error that escapes it ends the game with a way to start
    // again, never a page that looks live and does nothing.
    call: function(name, argument) {
      if (kuzmerkaPage.failed) return;
      try {
        Module[name](argument);
      } catch (error) {
        kuzmerkaPage.fail();
        throw error;
      }
    },
    raise: function(element) {
      kuzmerkaPage.call('_kuzmerka_raise', element);
    },
    // No input reaches the form any more. Inert stops the player, not a script: a click it
    // sends would still check a radio, and no one would show the game again afterwards.
    halt: function() {
      clearInterval(kuzmerkaPage.timer);
      var form = document.getElementById('Form1');
      form.inert = true;
      form.addEventListener('click', function(event) {
        event.preventDefault();
        event.stopImmediatePropagation();
      }, true);
    },
    fail: function() {
      if (kuzmerkaPage.failed) return;
      kuzmerkaPage.failed = true;
      kuzmerkaPage.halt();
      document.querySelectorAll('dialog[open]').forEach(function(box) { box.close(); });
      document.getElementById('failed').hidden = false;
      document.getElementById('reload').focus();
    },
    // The box of that id, put back on the page if a script took it away.
    box: function(id) {
      var box = kuzmerkaPage.boxes[id];
      if (!box.isConnected) (document.body || document.documentElement).appendChild(box);
      return box;
    },
    // Opens a modal box and resolves with "ok" once it closes by the player's OK (its OK
    // button, Enter in the field, the form's default action), or with "" for any other way
    // out: Zrušit, Esc, a script's close(), the box removed from the page or unable to open,
    // the page hidden or frozen. The game waits in the box, so every exit must lead back.
    showModal: function(box) {
      // A live region keeps its last words, and a screen reader may say them again when the
      // box closes, as if a turn had just been scored: only something new is said.
      document.getElementById('status').textContent = '';
      return new Promise(function(resolve) {
        var submitted = null, left = false;
        var ok = box.querySelector('button[value=ok]');
        var removed = new MutationObserver(function() {
          if (!box.isConnected) leave('');
        });
        function submit(event) { submitted = event; }
        function closed() {
          // Read once the submit has run its course: a submit a script cancelled is no OK.
          var byOk = submitted && !submitted.defaultPrevented
              && (submitted.submitter === null || submitted.submitter === ok);
          leave(byOk ? 'ok' : '');
        }
        function hidden() { leave(''); }
        // Orca 48 puts its caret on the text of an alert as it appears, which takes the focus
        // off the box's control to none: in the box's first second it comes back. Later a
        // screen reader's caret may go over the text, and the focus with it, as the player reads.
        var opened = Date.now();
        function strayed(event) {
          var had = event.target;
          if (event.relatedTarget || Date.now() - opened > 1000) return;
          setTimeout(function () {
            var now = document.activeElement;
            if (!left && box.open && had.isConnected && box.contains(had)
                && (!now || now === document.body)) had.focus();
          });
        }
        function leave(how) {
          if (left) return;
          left = true;
          removed.disconnect();
          box.removeEventListener('focusout', strayed);
          box.removeEventListener('submit', submit);
          box.removeEventListener('close', closed);
          removeEventListener('pagehide', hidden);
          document.removeEventListener('freeze', hidden);
          if (box.open) box.close();
          kuzmerkaPage.box(box.id);
          if (!kuzmerkaPage.failed) resolve(how);
        }
        box.addEventListener('focusout', strayed);
        box.addEventListener('submit', submit);
        box.addEventListener('close', closed);
        addEventListener('pagehide', hidden);
        document.addEventListener('freeze', hidden);
        removed.observe(document, {childList: true, subtree: true});
        try {
          // Opened by a script beforehand, the box cannot open as modal: it is closed again.
          box.showModal();
        } catch (error) {
          leave('');
        }
      });
    },
    // Waits in a box, as the desktop's modal boxes do: fill(box) writes it, and the game is
    // given answer(how). Once only: the import is called again as the game's code rewinds.
    wait: function(id, fill, answer) {
      return Asyncify.handleSleep(function(wakeUp) {
        var box = kuzmerkaPage.box(id);
        fill(box);
        kuzmerkaPage.showModal(box).then(function(how) {
          try {
            wakeUp(answer(how));
          } catch (error) {
            kuzmerkaPage.fail();
            throw error;
          }
        });
      });
    },
  },
  $kuzmerkaPage__postset: 'kuzmerkaPage.claim();',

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
      kuzmerkaPage.call('_kuzmerka_tick');
    }, interval) : 0;
  },

  kuzmerka_dom_random24: function() {
    return crypto.getRandomValues(new Uint32Array(1))[0] >>> 8;
  },

  kuzmerka_dom_input_box__deps: ['$kuzmerkaPage', '$Asyncify'],
  kuzmerka_dom_input_box: function(prompt, title, limit) {
    var field;
    return kuzmerkaPage.wait('inputBox', function(box) {
      field = box.querySelector('#inputText');
      box.querySelector('#inputTitle').textContent = kuzmerkaPage.text(title);
      box.querySelector('#inputPrompt').textContent = kuzmerkaPage.text(prompt);
      field.value = '';
    }, function(how) {
      var answer = how === 'ok' ? field.value : '';
      // The field's maxlength stops typing and pasting, not a script: cut as the desktop
      // fields count, in UTF-16 units, and never between the halves of a pair.
      var length = Math.min(answer.length, limit);
      var last = length ? answer.charCodeAt(length - 1) : 0;
      if (last >= 0xD800 && last <= 0xDBFF) --length;
      if (length < answer.length) field.value = answer = answer.slice(0, length);
      kuzmerkaPage.answer = new TextEncoder().encode(answer);
      return kuzmerkaPage.answer.length;
    });
  },

  kuzmerka_dom_answer__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_answer: function(buffer, size) {
    var answer = kuzmerkaPage.answer || new Uint8Array(0);
    var bytes = answer.subarray(0, Math.max(0, size - 1));
    HEAPU8.set(bytes, buffer);
    HEAPU8[buffer + bytes.length] = 0;
    kuzmerkaPage.answer = null;
  },

  kuzmerka_dom_critical_box__deps: ['$kuzmerkaPage', '$Asyncify'],
  kuzmerka_dom_critical_box: function(prompt, title) {
    return kuzmerkaPage.wait('errorBox', function(box) {
      box.querySelector('#errorTitle').textContent = kuzmerkaPage.text(title);
      box.querySelector('#errorText').textContent = kuzmerkaPage.text(prompt);
    }, function() { return 0; });
  },

  kuzmerka_dom_end__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_end: function() {
    kuzmerkaPage.halt();
    document.documentElement.dataset.ended = '1';
    document.getElementById('ended').hidden = false;
    // Allowed for an installed app's window and a tab that a script opened or that has one
    // history entry; elsewhere the browser refuses, and the page stays, saying why.
    window.close();
  },

  kuzmerka_dom_ready__deps: ['$kuzmerkaPage'],
  kuzmerka_dom_ready: function() {
    // Kept, so that a box a script took off the page can be put back.
    kuzmerkaPage.boxes.inputBox = document.getElementById('inputBox');
    kuzmerkaPage.boxes.errorBox = document.getElementById('errorBox');
    document.documentElement.dataset.ready = '1';
  },
});
