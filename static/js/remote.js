// remote.js: the control page's behaviour. Each button with a data-key sends
// that key to the PC as a key command ({"key": "VK_..."} posted to /api);
// the tab bar switches views; the text box types as it goes and shows what
// it could not send; the Keys view's further keys open and close; the talk
// timer counts on the phone. The status line names the PC the page talks to,
// or, while something fails, the failure.
//
// Key commands go out one at a time, in order. Each has a time-out; while
// one is out, taps wait briefly behind it, but a tap that has waited too
// long is dropped rather than sent late, and repeats of a held key are
// skipped. A command that gets no answer shows the failure banner and drops
// what waits; from then on the page asks the server for a static file every
// few seconds (never an empty key command, which would press the previous
// key again) and clears the banner once it answers.
(function () {
  'use strict';

  var COMMAND_TIMEOUT_MS = 2000;
  var STALE_MS = 700; // a tap waiting longer than this is not sent
  var FIRST_REPEAT_MS = 400;
  var REPEAT_MS = 125; // 8 per second
  var PROBE_MS = 3000;
  var PROBE_URL = '/static/manifest.json';
  var FLASH_MS = 220;
  var UNREACHABLE =
    'Cannot reach the PC. Is Tavrelin running, and is this phone on the same network?';
  var ENTER = 'VK_ENTER';
  var BACKSPACE = 'VK_BACKSPACE';
  var SPACE = 'VK_SPACE';

  var DROPPED_MS = 4000; // how long the text box's note on dropped characters shows
  var DROPPED_MAX = 12; // characters listed in it at most

  var banner = document.getElementById('banner');
  var announcer = document.getElementById('announce');

  // The PC is the server this page came from.
  document.getElementById('where').textContent = 'Keys go to the PC at ' + window.location.host;

  // ---- Failure banner (in the status line) and announcements.

  var bannerKind = ''; // '', 'server' (an answer with an error) or 'unreachable'

  function showBanner(kind, text) {
    bannerKind = kind;
    if (banner.textContent !== text) banner.textContent = text;
  }

  function clearBanner() {
    if (!bannerKind) return;
    var wasUnreachable = bannerKind === 'unreachable';
    bannerKind = '';
    banner.textContent = '';
    if (wasUnreachable) announce('The PC answers again.');
  }

  function announce(text) {
    announcer.textContent = '';
    window.setTimeout(function () {
      announcer.textContent = text;
    }, 50);
  }

  // ---- Requests with a time-out.

  function timedFetch(url, init) {
    var controller = new AbortController();
    var timer = window.setTimeout(function () {
      controller.abort();
    }, COMMAND_TIMEOUT_MS);
    init.signal = controller.signal;
    init.cache = 'no-store';
    return fetch(url, init).then(
      function (res) {
        window.clearTimeout(timer);
        return res;
      },
      function (err) {
        window.clearTimeout(timer);
        throw err;
      }
    );
  }

  // ---- Key commands.

  var inFlight = null; // the command that is out, or null
  var waiting = []; // commands behind it: {key, button, queued}
  var unreachable = false;

  function flash(button, name) {
    if (!button) return;
    button.classList.remove('sent', 'failed');
    // Restart the flash when the same key is tapped again quickly.
    void button.offsetWidth;
    button.classList.add(name);
    window.clearTimeout(button.flashTimer);
    button.flashTimer = window.setTimeout(function () {
      button.classList.remove(name);
    }, FLASH_MS);
  }

  function busy() {
    return inFlight !== null || waiting.length > 0 || unreachable;
  }

  // send queues a key command. A repeat is skipped while anything is out.
  function send(key, button, repeat) {
    if (repeat && busy()) return;
    waiting.push({ key: key, button: button, queued: Date.now() });
    if (unreachable) {
      probeNow();
      return;
    }
    pump();
  }

  function dropWaiting() {
    waiting.forEach(function (cmd) {
      flash(cmd.button, 'failed');
    });
    waiting = [];
  }

  function pump() {
    if (inFlight || unreachable) return;
    var now = Date.now();
    while (waiting.length && now - waiting[0].queued > STALE_MS) {
      flash(waiting.shift().button, 'failed');
    }
    if (!waiting.length) return;
    var cmd = waiting.shift();
    inFlight = cmd;
    timedFetch('/api', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ key: cmd.key })
    })
      .then(
        function (res) {
          if (res.ok) {
            flash(cmd.button, 'sent');
            clearBanner();
            return;
          }
          return res.text().then(function (text) {
            flash(cmd.button, 'failed');
            showBanner('server', text.trim() || res.status + ' ' + res.statusText);
          });
        },
        function () {
          flash(cmd.button, 'failed');
          dropWaiting();
          goUnreachable();
        }
      )
      .then(function () {
        inFlight = null;
        pump();
      });
  }

  // ---- Checking the server while it cannot be reached.

  var probeTimer = 0;
  var probing = false;

  function goUnreachable() {
    unreachable = true;
    showBanner('unreachable', UNREACHABLE);
    scheduleProbe();
  }

  function scheduleProbe() {
    window.clearTimeout(probeTimer);
    probeTimer = window.setTimeout(probeNow, PROBE_MS);
  }

  function probeNow() {
    if (probing) return;
    window.clearTimeout(probeTimer);
    probing = true;
    timedFetch(PROBE_URL, { method: 'GET' }).then(
      function () {
        // Any answer at all means the server is back.
        probing = false;
        unreachable = false;
        clearBanner();
        pump();
      },
      function () {
        probing = false;
        dropWaiting();
        scheduleProbe();
      }
    );
  }

  // ---- Buttons: pressed state, vibration, hold-to-repeat.

  function vibrate() {
    if (!navigator.vibrate) return;
    var activation = navigator.userActivation;
    if (activation && !activation.hasBeenActive) return;
    try {
      navigator.vibrate(12);
    } catch (e) {
      // Vibration is a nicety; a browser that refuses it loses nothing.
    }
  }

  var held = null; // {button, pointerId, delay, interval}

  function stopHold() {
    if (!held) return;
    window.clearTimeout(held.delay);
    window.clearInterval(held.interval);
    held = null;
  }

  // release ends a press: on pointer-up or cancel anywhere in the key, and
  // when the pointer leaves the key itself (not merely one of its parts).
  function release(event) {
    var button = event.target.closest && event.target.closest('.key');
    if (!button) return;
    if (event.type === 'pointerleave' && event.target !== button) return;
    button.classList.remove('pressed');
    if (held && held.button === button && event.pointerId === held.pointerId) stopHold();
  }

  document.addEventListener('pointerdown', function (event) {
    if (event.button !== 0 && event.pointerType === 'mouse') return;
    var button = event.target.closest('.key');
    if (!button) return;
    // A finger is captured by what it touched; release it, so that
    // sliding off the key ends the press.
    if (button.hasPointerCapture && button.hasPointerCapture(event.pointerId)) {
      button.releasePointerCapture(event.pointerId);
    }
    button.classList.add('pressed');
    vibrate();
    if (button.hasAttribute('data-hold')) {
      stopHold();
      var key = button.getAttribute('data-key');
      send(key, button, false);
      held = { button: button, pointerId: event.pointerId };
      held.delay = window.setTimeout(function () {
        held.interval = window.setInterval(function () {
          send(key, button, true);
        }, REPEAT_MS);
        send(key, button, true);
      }, FIRST_REPEAT_MS);
    }
  });

  ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
    document.addEventListener(type, release, true);
  });
  // A finger that slides off a held key ends the hold even where the
  // browser keeps the pointer captured by the key (so no pointerleave comes).
  document.addEventListener('pointermove', function (event) {
    if (!held || event.pointerId !== held.pointerId) return;
    var r = held.button.getBoundingClientRect();
    if (event.clientX < r.left || event.clientX > r.right || event.clientY < r.top || event.clientY > r.bottom) {
      held.button.classList.remove('pressed');
      stopHold();
    }
  });
  window.addEventListener('blur', stopHold);
  document.addEventListener('visibilitychange', stopHold);

  document.addEventListener('click', function (event) {
    var button = event.target.closest('button[data-key]');
    if (!button) return;
    event.preventDefault();
    // A hold key sends on pointer-down; only a click from the keyboard
    // (detail 0) is left for it here.
    if (button.hasAttribute('data-hold') && event.detail > 0) return;
    if (event.detail === 0) vibrate();
    send(button.getAttribute('data-key'), button, false);
  });

  // No long-press menu on the controls.
  document.addEventListener('contextmenu', function (event) {
    if (event.target.closest('button')) event.preventDefault();
  });

  // ---- Views and the tab bar.

  var tabs = Array.prototype.slice.call(document.querySelectorAll('.tab'));

  function showView(tab, focus) {
    tabs.forEach(function (t) {
      var on = t === tab;
      t.setAttribute('aria-selected', on ? 'true' : 'false');
      t.tabIndex = on ? 0 : -1;
      document.getElementById(t.getAttribute('aria-controls')).hidden = !on;
    });
    if (focus) tab.focus();
    store('view', tab.id);
  }

  tabs.forEach(function (tab, i) {
    tab.addEventListener('click', function () {
      showView(tab, false);
    });
    tab.addEventListener('keydown', function (event) {
      var step = { ArrowRight: 1, ArrowLeft: -1 }[event.key];
      if (!step) return;
      event.preventDefault();
      var next = tabs[(i + step + tabs.length) % tabs.length];
      showView(next, true);
      // A focus moved from a key handler shows its ring in every browser
      // (WebKit does not count it as the keyboard's).
      next.classList.add('key-focus');
    });
    tab.addEventListener('blur', function () {
      tab.classList.remove('key-focus');
    });
  });

  function stored(name) {
    try {
      return window.localStorage.getItem(name);
    } catch (e) {
      return null;
    }
  }

  function store(name, value) {
    try {
      window.localStorage.setItem(name, value);
    } catch (e) {
      // Private browsing: not remembered, nothing else lost.
    }
  }

  var saved = document.getElementById(stored('view') || '');
  showView(tabs.indexOf(saved) >= 0 ? saved : tabs[0], false);

  // ---- The Keys view's further keys: closed until opened, remembered.

  var moreToggle = document.getElementById('more-toggle');
  var moreKeys = document.getElementById(moreToggle.getAttribute('aria-controls'));

  function showMore(open) {
    moreToggle.setAttribute('aria-expanded', open ? 'true' : 'false');
    moreKeys.hidden = !open;
  }

  moreToggle.addEventListener('click', function () {
    var open = moreKeys.hidden;
    showMore(open);
    store('more-keys', open ? 'open' : 'closed');
  });
  showMore(stored('more-keys') === 'open');

  // ---- The text box: each character typed is sent as its key.

  var box = document.getElementById('typing');
  var charKeys = { ' ': SPACE };
  // The Keys view labels its letter, digit and punctuation keys with the
  // character they type; that is the map from characters to keys.
  Array.prototype.forEach.call(
    document.querySelectorAll('#view-keys button[data-key]'),
    function (button) {
      var label = button.textContent.trim();
      if (label.length === 1 && !(label.toLowerCase() in charKeys)) {
        charKeys[label.toLowerCase()] = button.getAttribute('data-key');
      }
    }
  );

  // The note beside the box: the characters it could not send and the
  // capitals it sent as small letters, for a few seconds after the last.
  var dropped = document.getElementById('typing-dropped');
  var droppedTimer = 0;
  var notSent = [];
  var madeSmall = [];

  function addOnce(list, ch) {
    if (list.indexOf(ch) < 0 && list.length < DROPPED_MAX) list.push(ch);
  }

  function showDropped(refused, capitals) {
    refused.forEach(function (ch) {
      addOnce(notSent, ch === ' ' ? 'space' : ch);
    });
    capitals.forEach(function (ch) {
      addOnce(madeSmall, ch);
    });
    var parts = [];
    if (notSent.length) parts.push('Not sent: ' + notSent.join(' '));
    if (madeSmall.length) parts.push('Capitals arrive as small letters: ' + madeSmall.join(' '));
    dropped.textContent = parts.join('. ');
    window.clearTimeout(droppedTimer);
    droppedTimer = window.setTimeout(function () {
      notSent = [];
      madeSmall = [];
      dropped.textContent = '';
    }, DROPPED_MS);
  }

  // typed holds what the box showed last, one entry per character, and
  // whether that character was sent (so Backspace removes only sent ones).
  var typed = [];

  box.addEventListener('input', function () {
    var now = Array.from(box.value);
    var same = 0;
    while (same < typed.length && same < now.length && typed[same].ch === now[same]) same++;
    while (typed.length > same) {
      if (typed.pop().sent) send(BACKSPACE, null, false);
    }
    var refused = [];
    var capitals = [];
    now.slice(same).forEach(function (ch) {
      var key = charKeys[ch.toLowerCase()];
      if (key) send(key, null, false);
      else refused.push(ch);
      if (key && ch !== ch.toLowerCase()) capitals.push(ch);
      typed.push({ ch: ch, sent: Boolean(key) });
    });
    if (refused.length || capitals.length) showDropped(refused, capitals);
  });

  box.addEventListener('keydown', function (event) {
    if (event.key === 'Enter') {
      event.preventDefault();
      send(ENTER, null, false);
      box.value = '';
      typed = [];
    } else if (event.key === 'Backspace' && box.value === '') {
      send(BACKSPACE, null, false);
    }
  });

  // ---- The talk timer.

  var clock = document.getElementById('clock');
  var toggle = document.getElementById('timer-toggle');
  var reset = document.getElementById('timer-reset');
  var startShow = document.querySelector('#view-presentation .show button');
  var elapsed = 0; // milliseconds counted before the current run
  var runningSince = 0; // when the current run began, or 0
  var tick = 0;

  function showTime() {
    var ms = elapsed + (runningSince ? Date.now() - runningSince : 0);
    var s = Math.floor(ms / 1000);
    var h = Math.floor(s / 3600);
    var m = Math.floor((s % 3600) / 60);
    var sec = s % 60;
    var text = (h ? h + ':' + (m < 10 ? '0' : '') : '') + m + ':' + (sec < 10 ? '0' : '') + sec;
    if (clock.textContent !== text) clock.textContent = text;
  }

  function setRunning(on) {
    if (on === Boolean(runningSince)) return;
    if (on) {
      runningSince = Date.now();
      tick = window.setInterval(showTime, 250);
    } else {
      elapsed += Date.now() - runningSince;
      runningSince = 0;
      window.clearInterval(tick);
    }
    toggle.textContent = on ? 'Pause timer' : 'Start timer';
    showTime();
  }

  toggle.addEventListener('click', function () {
    setRunning(!runningSince);
  });
  reset.addEventListener('click', function () {
    elapsed = 0;
    if (runningSince) runningSince = Date.now();
    showTime();
  });
  // Starting the show starts a timer that has not run yet.
  startShow.addEventListener('click', function () {
    if (!runningSince && elapsed === 0) setRunning(true);
  });
})();
