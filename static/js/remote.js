// remote.js: sends the key of each tapped button to the PC as a key command
// ({"key": "VK_..."} posted to /api) and shows failures in the status line.
(function () {
  'use strict';

  var status = document.getElementById('status');
  var clearTimer = 0;

  function show(text, failed) {
    window.clearTimeout(clearTimer);
    status.textContent = text;
    status.classList.toggle('failed', Boolean(failed));
    if (text && !failed) {
      clearTimer = window.setTimeout(function () { status.textContent = ''; }, 1500);
    }
  }

  function send(key, button) {
    button.classList.add('sending');
    fetch('/api', {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ key: key }),
      cache: 'no-store'
    }).then(function (res) {
      if (res.ok) {
        show('', false);
        return;
      }
      return res.text().then(function (text) {
        show(text.trim() || res.status + ' ' + res.statusText, true);
      });
    }).catch(function () {
      show('The PC cannot be reached.', true);
    }).then(function () {
      button.classList.remove('sending');
    });
  }

  document.addEventListener('click', function (event) {
    var button = event.target.closest('button[data-key]');
    if (!button) return;
    event.preventDefault();
    send(button.getAttribute('data-key'), button);
  });
})();
